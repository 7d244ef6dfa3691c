#include "Search/SearchViewController.hpp"

std::string SearchViewController::screenTitle() const {
    return kTitle;
}
