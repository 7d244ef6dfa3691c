#include "Creation/RotatePhotoViewController.hpp"

std::string RotatePhotoViewController::screenTitle() const {
    return kTitle;
}
