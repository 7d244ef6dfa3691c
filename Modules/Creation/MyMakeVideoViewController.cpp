#include "Creation/MyMakeVideoViewController.hpp"

std::string MyMakeVideoViewController::screenTitle() const {
    return kTitle;
}
