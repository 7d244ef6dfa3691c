#include "Personalisation/FontViewController.hpp"

std::string FontViewController::screenTitle() const {
    return kTitle;
}
