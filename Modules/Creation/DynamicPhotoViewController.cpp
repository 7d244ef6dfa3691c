#include "Creation/DynamicPhotoViewController.hpp"

std::string DynamicPhotoViewController::screenTitle() const {
    return kTitle;
}
