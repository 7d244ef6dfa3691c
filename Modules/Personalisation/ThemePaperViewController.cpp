#include "Personalisation/ThemePaperViewController.hpp"

std::string ThemePaperViewController::screenTitle() const {
    return kTitle;
}
