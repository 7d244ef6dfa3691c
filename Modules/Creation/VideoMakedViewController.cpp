#include "Creation/VideoMakedViewController.hpp"

std::string VideoMakedViewController::screenTitle() const {
    return kTitle;
}
