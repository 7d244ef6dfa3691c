#pragma once
// The month-calendar wallpaper maker; for now a titled empty screen.

#include <memory>
#include <string>

#include "Common/TitledScreenViewController.hpp"
#include "Foundation/CGGeometry.hpp"

class CalendarPaperViewController;
using CalendarPaperViewControllerPtr = std::shared_ptr<CalendarPaperViewController>;

class CalendarPaperViewController : public TitledScreenViewController {
public:
    static constexpr const char* kTitle = "日历壁纸";

    CalendarPaperViewController() = default;
    // Which of the three calendar styles (1 to 3) the screen makes.
    NSInteger calendarPaperIndex = 0;

    std::string screenTitle() const override;
};
