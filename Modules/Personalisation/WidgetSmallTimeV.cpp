/*
 * Builds the small clock's preview from one reading of the time, with hour and minute as separate
 * labels. createBackgroundAndDate runs first and the minute is placed relative to the hour, so the
 * order of the steps matters.
 */
#include "Personalisation/WidgetSmallTimeV.hpp"

#include "Common/NSDateCategoryDate.hpp"
#include "Foundation/WeakSelf.hpp"
#include "UIKit/LayoutConstraints.hpp"

WidgetSmallTimeVPtr WidgetSmallTimeV::initWithFrame(const CGRect& frame) {
    auto view = std::make_shared<WidgetSmallTimeV>(frame);
    view->createWidgetSmallTimeView();
    return view;
}

void WidgetSmallTimeV::createWidgetSmallTimeView() {
    static const Metrics metrics{27, "widget_smalltime_bg", 10, 7.8, 8, {74, 15.7}, 11.5, 7, 5, 5};
    auto self = sharedOf(this);
    const NSDate now = NSDate::date();
    createBackgroundAndDate(metrics, now);

    hourLab = timeLabel(67, NSDateCategoryDate::hourStringFromConvertDate(now) + ":");
    // Sizes the label to its text so that the bounds read next hold the text's measure; the
    // constraints then add 10 points of width.
    hourLab->sizeToFit();
    const CGSize hourSize = hourLab->bounds().size;
    addSubview(hourLab);
    makeConstraints(hourLab, [&](ConstraintMaker& make) {
        make.left().equalTo(self).offset(10.5);
        make.centerY().equalTo(self);
        make.size().equalTo(CGSizeMake(hourSize.width + 10, hourSize.height));
    });

    minuteLab = timeLabel(67, NSDateCategoryDate::minuteStringFromConvertDate(now));
    minuteLab->sizeToFit();
    const CGSize minuteSize = minuteLab->bounds().size;
    addSubview(minuteLab);
    makeConstraints(minuteLab, [&](ConstraintMaker& make) {
        // The two overlap a little: the hour's label is wider than its text.
        make.left().equalTo(hourLab, LayoutAttribute::Right).offset(-6);
        make.centerY().equalTo(hourLab);
        make.size().equalTo(CGSizeMake(minuteSize.width + 10, minuteSize.height));
    });

    createWeekRow(metrics, now);
}
