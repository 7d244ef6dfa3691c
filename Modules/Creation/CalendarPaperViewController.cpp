#include "Creation/CalendarPaperViewController.hpp"

std::string CalendarPaperViewController::screenTitle() const {
    return kTitle;
}
