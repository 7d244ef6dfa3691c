/*
 * Lays out one month by hand as labels on a seven-column grid of square cells. initWithFrame draws
 * today's month; changeMonthWithLeft moves monthInt, clears the view and draws again through
 * createDateViewUIWithDate. That method only adds subviews, so whoever calls it on a drawn view
 * has to remove the old ones first. Positions below the title are measured from the title's bottom
 * edge, and the row arithmetic sits in two static helpers.
 */
#include "Creation/CalendarPaperDateView.hpp"

#include "Common/NSDateCategoryDate.hpp"
#include "Common/UILabelCustomLabInit.hpp"
#include "UIKit/UIColor.hpp"

namespace {

UIColorPtr textColorOf(NSInteger style) {
    return style == 1 ? UIColor::blackColor() : UIColor::whiteColor();
}

// Every style other than 1 and 2 gets the third font, whereas the grid lines are drawn for exactly
// 3.
std::string fontOf(NSInteger style) {
    if (style == 1) return CalendarPaperDateView::kStyleOneFontName;
    if (style == 2) return CalendarPaperDateView::kStyleTwoFontName;
    return CalendarPaperDateView::kStyleThreeFontName;
}

}  // namespace

CalendarPaperDateViewPtr CalendarPaperDateView::initWithFrame(const CGRect& frame,
                                                              NSInteger calendarPaperIndex) {
    auto view = std::make_shared<CalendarPaperDateView>(frame, calendarPaperIndex);
    view->createDateViewUIWithDate(NSDate::date());
    return view;
}

// Starts monthInt at today's month, so the first arrow tap steps from the month initWithFrame
// draws. The constructor itself draws nothing.
CalendarPaperDateView::CalendarPaperDateView(const CGRect& frame, NSInteger style)
    : UIView(frame), calendarPaperIndex(style) {
    monthInt = NSDateCategoryDate::monthIntFromConvertDate(NSDate::date());
}

// The last day's row index plus one. A 31-day month starting on Saturday (7) puts day 31 in row 1
// + 29 / 7 = 5, so it needs 6 rows.
long CalendarPaperDateView::rowsOfDays(long daysInMonth, long firstWeekday) {
    return rowOfDay(daysInMonth, firstWeekday) + 1;
}

// Weekdays count from Sunday as 1. For a month starting on Wednesday (4), firstRow is 4: days 1 to
// 4 are in row 0, days 5 to 11 in row 1, and day 12 gives 1 + 7 / 7 = 2.
long CalendarPaperDateView::rowOfDay(long day, long firstWeekday) {
    const long firstRow = 8 - firstWeekday;
    return day <= firstRow ? 0 : 1 + (day - firstRow - 1) / 7;
}

void CalendarPaperDateView::changeMonthWithLeft(bool left) {
    // Going right from December gives 13, which becomes 1, and left from January gives 0, which
    // becomes 12; the date is then built from today, so the year does not move.
    monthInt += left ? -1 : 1;
    if (monthInt == 0) monthInt = 12;
    if (monthInt == 13) monthInt = 1;
    // Iterates over a copy, because removing a subview changes the list being walked.
    for (const auto& subview : std::vector<UIViewPtr>(subviews())) subview->removeFromSuperview();
    if (auto first = NSDateCategoryDate::getDateFromMonth(monthInt, NSDate::date()))
        createDateViewUIWithDate(*first);
}

void CalendarPaperDateView::createDateViewUIWithDate(const NSDate& date) {
    const CGFloat width = bounds().size.width;
    // Leaves 8 points free on each side: a width of 205.5 gives cells of about 27.07.
    const CGFloat w = cellSide(width);
    const NSInteger style = calendarPaperIndex;
    const UIColorPtr textColor = textColorOf(style);
    const std::string fontName = fontOf(style);

    setClipsToBounds(true);
    layer()->setCornerRadius(13.3);
    if (style == 1) {
        setBackgroundColor(UIColor::colorWithRed(244 / 255.0, 245 / 255.0, 253 / 255.0, 0.3));
    } else if (style == 2) {
        setBackgroundColor(UIColor::colorWithWhite(0, 0.1));
        // The panel is added before the labels so that it lies behind them. The labels are
        // children of this view, not of the panel, and share its coordinates.
        contentV = std::make_shared<UIView>(CGRectInset(bounds(), 8, 8));
        contentV->setBackgroundColor(UIColor::colorWithWhite(0, 0.1));
        contentV->layer()->setCornerRadius(13.3);
        contentV->setClipsToBounds(true);
        addSubview(contentV);
    } else {
        setBackgroundColor(UIColor::colorWithWhite(0, 0.2));
    }

    auto title = UILabelCustomLabInit::InitLabContainBoldWithBGColor(
        nullptr, textColor, "", 15, true, NSDateCategoryDate::monthStringFromConvertDate(date, style == 1),
        NSTextAlignment::Center);
    // The title's height depends on its font, so it is measured here, and the rest of the layout
    // hangs from the resulting bottom edge.
    title->setFrame(CGRectMake(0, 18, width, title->sizeThatFits(CGSizeMake(width, 1000)).height));
    addSubview(title);
    monthTitleLab = title;
    const CGFloat base = CGRectGetMaxY(title->frame());

    static const char* const kEnglish[] = {"SU", "MO", "TU", "WE", "TH", "FR", "SA"};
    static const char* const kChinese[] = {"周日", "周一", "周二", "周三", "周四", "周五", "周六"};
    for (int c = 0; c < 7; ++c) {
        auto lab = UILabelCustomLabInit::InitLabWithBGColor(
            "", textColor, fontName, 12, style == 1 ? kEnglish[c] : kChinese[c], NSTextAlignment::Center);
        lab->setFrame(CGRectMake(8 + c * w, base + 14, w, w));
        addSubview(lab);
    }

    const long days = NSDateCategoryDate::getCalendarMonthDaysWithDate(date);
    const auto first = NSDateCategoryDate::getMonthFirstDateWith(
        NSDateCategoryDate::yearMonthDayStringFromConvertDate(date));
    // Without a first date the month is laid out as if it began on Sunday, with seven days in the
    // first row.
    const long firstWeekday = first ? NSDateCategoryDate::integerGetCalculateWeek(*first) : 1;
    const UIColorPtr dayColor = textColor->colorWithAlphaComponent(0.7);
    for (long d = 1; d <= days; ++d) {
        // The column comes from the day's own weekday and the row from the first day's. Both must
        // count Sunday as 1, or days would land in the wrong row.
        const long column = NSDateCategoryDate::getWeekFromDay(d, date) - 1;
        const long row = rowOfDay(d, firstWeekday);
        auto lab = UILabelCustomLabInit::InitLabWithBGColor("", dayColor, fontName, 13, std::to_string(d),
                                                            NSTextAlignment::Center);
        // The extra w skips the weekday row. In a month starting on Wednesday, day 5 has column 0
        // and row 1, so it sits at x = 8, y = base + 14 + 2w.
        lab->setFrame(CGRectMake(8 + column * w, base + 14 + w + row * w, w, w));
        addSubview(lab);
    }

    if (style != 3) return;
    const long rows = rowsOfDays(days, firstWeekday) + 1;  // the weekday row too
    // Closing n rows takes n + 1 lines, hence the inclusive bound.
    for (long j = 0; j <= rows; ++j) {
        auto line = std::make_shared<UIView>(
            CGRectMake(8, base + 14 + j * w, width - 16, (j == 0 || j == 1 || j == 7) ? 1.5 : 0.5));
        line->setBackgroundColor(UIColor::whiteColor());
        addSubview(line);
    }
    const CGFloat top = base + 14;
    const CGFloat bottom = base + 14 + rows * w;
    for (int j = 0; j <= 7; ++j) {
        const CGFloat thickness = (j == 0 || j == 7) ? 1.5 : 0.5;
        // Subtracting the thickness puts each line's right edge on the column boundary: the first
        // spans 6.5 to 8, and the last ends at 8 + 7w, where the horizontal lines end too.
        auto line = std::make_shared<UIView>(CGRectMake(8 - thickness + j * w, top, thickness, bottom - top));
        line->setBackgroundColor(UIColor::whiteColor());
        addSubview(line);
    }
}
