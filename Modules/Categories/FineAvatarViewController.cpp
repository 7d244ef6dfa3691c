#include "Categories/FineAvatarViewController.hpp"

std::string FineAvatarViewController::screenTitle() const {
    return isStaticSort ? kStaticTitle : kTitle;
}
