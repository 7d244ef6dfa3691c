#include "Personalisation/DeskWidgetViewController.hpp"

std::string DeskWidgetViewController::screenTitle() const {
    return kTitle;
}
