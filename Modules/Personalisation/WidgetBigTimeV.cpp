/*
 * Builds the big clock's preview for the moment it is created: a single NSDate feeds the date, the
 * time and the weekday row, so they cannot disagree across a second's change. The time label hangs
 * from yearMonthDayLab, so createBackgroundAndDate has to run before it.
 */
#include "Personalisation/WidgetBigTimeV.hpp"

#include "Common/NSDateCategoryDate.hpp"
#include "Foundation/WeakSelf.hpp"
#include "UIKit/LayoutConstraints.hpp"

WidgetBigTimeVPtr WidgetBigTimeV::initWithFrame(const CGRect& frame) {
    auto view = std::make_shared<WidgetBigTimeV>(frame);
    // Kept out of the constructor because sharedOf(this) needs a shared_ptr that already owns the
    // view.
    view->createWidgetBigTimeView();
    return view;
}

void WidgetBigTimeV::createWidgetBigTimeView() {
    static const Metrics metrics{35, "widget_bigtime_bg", 18.3, 15, 35, {141, 30}, 50, 14.4, 24, 13.5};
    auto self = sharedOf(this);
    const NSDate now = NSDate::date();
    createBackgroundAndDate(metrics, now);

    hourMinuteSecondLab = timeLabel(78.3, NSDateCategoryDate::hourMinuteSecondStringFromConvertDate(now));
    addSubview(hourMinuteSecondLab);
    makeConstraints(hourMinuteSecondLab, [&](ConstraintMaker& make) {
        make.left().right().equalTo(self);
        make.top().equalTo(yearMonthDayLab, LayoutAttribute::Bottom).offset(30);
    });

    createWeekRow(metrics, now);
}
