#include "Categories/PaperSortViewController.hpp"

std::string PaperSortViewController::screenTitle() const {
    return kTitle;
}
