#include "Categories/LiveGroupViewController.hpp"

std::string LiveGroupViewController::screenTitle() const {
    return kTitle;
}
