#include "Creation/FlashingPhotoViewController.hpp"

std::string FlashingPhotoViewController::screenTitle() const {
    return kTitle;
}
