#pragma once
// One month of the current year drawn as a calendar in one of three styles: the month's name, the
// weekday row (Sunday first) and the days under their weekdays; style 3 adds white grid lines.

#include <memory>
#include <string>

#include "Foundation/NSDate.hpp"
#include "UIKit/UIView.hpp"

class CalendarPaperDateView;
using CalendarPaperDateViewPtr = std::shared_ptr<CalendarPaperDateView>;

class CalendarPaperDateView : public UIView {
public:
    static constexpr CGFloat kWidth = 205.5;
    static constexpr CGFloat kHeight = 262;
    // The display face of style 1 (mapped in the fonts' configuration), the named fonts of styles 2
    // and 3; a name no installed face answers leaves the label's default font.
    static constexpr const char* kStyleOneFontName = "AiNiXiangShengMing-Regular";
    static constexpr const char* kStyleTwoFontName = "Regular";
    static constexpr const char* kStyleThreeFontName = "zihunn162hao-yuanqilaolaoti";

    // Draws today's month.
    static CalendarPaperDateViewPtr initWithFrame(const CGRect& frame, NSInteger calendarPaperIndex);
    CalendarPaperDateView(const CGRect& frame, NSInteger calendarPaperIndex);

    NSInteger calendarPaperIndex = 1;
    // 1 to 12; the year is always the current one.
    NSInteger monthInt = 1;
    // Style 2's inner panel.
    UIViewPtr contentV;
    // The month title drawn last, for its bottom edge.
    UIViewPtr monthTitleLab;

    // Left (YES) goes one month back, right one on; January and December wrap within the year.
    void changeMonthWithLeft(bool left);
    // Redraws the calendar for the month of date.
    void createDateViewUIWithDate(const NSDate& date);

    // The side of a day cell: (calendar width − 16) / 7.
    static CGFloat cellSide(CGFloat width) { return float((width - 16) / 7); }
    // Rows of days a month needs: its first row holds days 1 to 8 − first weekday.
    static long rowsOfDays(long daysInMonth, long firstWeekday);
    // The 0-based row of day d.
    static long rowOfDay(long day, long firstWeekday);
};
