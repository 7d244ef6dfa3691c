/*
 * Builds the middle clock's preview from one reading of the time, so that date, time and weekday
 * row agree. createBackgroundAndDate comes first because the time label is constrained to
 * yearMonthDayLab.
 */
#include "Personalisation/WidgetMiddleTimeV.hpp"

#include "Common/NSDateCategoryDate.hpp"
#include "Foundation/WeakSelf.hpp"
#include "UIKit/LayoutConstraints.hpp"

WidgetMiddleTimeVPtr WidgetMiddleTimeV::initWithFrame(const CGRect& frame) {
    auto view = std::make_shared<WidgetMiddleTimeV>(frame);
    // Runs once make_shared has finished: sharedOf(this) needs an existing owner.
    view->createWidgetMiddleView();
    return view;
}

void WidgetMiddleTimeV::createWidgetMiddleView() {
    static const Metrics metrics{20, "widget_middletime_bg", 13, 10.6, 11, {100, 21.3}, 13.5, 14, 24, 13.5};
    auto self = sharedOf(this);
    const NSDate now = NSDate::date();
    createBackgroundAndDate(metrics, now);

    hourMinuteSecondLab = timeLabel(69.5, NSDateCategoryDate::hourMinuteSecondStringFromConvertDate(now));
    addSubview(hourMinuteSecondLab);
    makeConstraints(hourMinuteSecondLab, [&](ConstraintMaker& make) {
        make.left().right().equalTo(self);
        // No offset here: the label's own height sets the space around the digits.
        make.top().equalTo(yearMonthDayLab, LayoutAttribute::Bottom);
    });

    createWeekRow(metrics, now);
}
