#include "Categories/CouplesGroupViewController.hpp"

std::string CouplesGroupViewController::screenTitle() const {
    return kTitle;
}
