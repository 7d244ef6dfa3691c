#include "Search/SearchResultViewController.hpp"

std::string SearchResultViewController::screenTitle() const {
    return searchStr;
}
