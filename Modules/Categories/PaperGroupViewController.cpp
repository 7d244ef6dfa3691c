#include "Categories/PaperGroupViewController.hpp"

std::string PaperGroupViewController::screenTitle() const {
    return groupTitleStr;
}
