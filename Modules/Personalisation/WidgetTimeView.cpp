/*
 * Builds the shared layers of a clock preview in two passes, so that other views can go between
 * them: createBackgroundAndDate first, createWeekRow later. Both take the same metrics and date
 * and keep only the resulting views. Places come from constraints, so the view needs no size yet
 * when they run.
 */
#include "Personalisation/WidgetTimeView.hpp"

#include <array>

#include "Common/NSDateCategoryDate.hpp"
#include "Common/UILabelCustomLabInit.hpp"
#include "Foundation/WeakSelf.hpp"
#include "Graphics/UIFont.hpp"
#include "Graphics/UIImage.hpp"
#include "UIKit/LayoutConstraints.hpp"

void WidgetTimeView::createBackgroundAndDate(const Metrics& metrics, const NSDate& date) {
    auto self = sharedOf(this);
    layer()->setCornerRadius(metrics.cornerRadius);
    // The mask makes the corner radius cut the subviews too; without it the square corners of the
    // background would show.
    layer()->setMasksToBounds(true);

    bgIV = std::make_shared<UIImageView>(UIImage::imageNamed(metrics.backgroundName));
    bgIV->setContentMode(UIViewContentMode::ScaleAspectFill);
    // Aspect fill enlarges the picture until it covers the view, so its overhang has to be
    // clipped.
    bgIV->setClipsToBounds(true);
    addSubview(bgIV);
    makeConstraints(bgIV, [&](ConstraintMaker& make) { make.edges().equalTo(self); });

    yearMonthDayLab = UILabelCustomLabInit::InitLabWithBGColor(
        "", UIColor::whiteColor(), "", metrics.dateFontSize,
        NSDateCategoryDate::yearMonthDayStringFromConvertDate(date), NSTextAlignment::Center);
    yearMonthDayLab->setBackgroundColor(UIColor::colorWithWhite(1, 0.3));
    yearMonthDayLab->layer()->setCornerRadius(metrics.pillCornerRadius);
    yearMonthDayLab->layer()->setMasksToBounds(true);
    addSubview(yearMonthDayLab);
    makeConstraints(yearMonthDayLab, [&](ConstraintMaker& make) {
        make.top().equalTo(self).offset(metrics.pillTop);
        make.centerX().equalTo(self);
        make.size().equalTo(metrics.pillSize);
    });
}

void WidgetTimeView::createWeekRow(const Metrics& metrics, const NSDate& date) {
    auto self = sharedOf(this);
    weekV = std::make_shared<UIView>();
    addSubview(weekV);
    makeConstraints(weekV, [&](ConstraintMaker& make) {
        make.left().right().equalTo(self);
        make.height().equalTo(20);
        make.bottom().equalTo(self).offset(-metrics.weekBottomInset);
    });

    static const std::array<const char*, 7> names = {"周日", "周一", "周二", "周三", "周四", "周五", "周六"};
    const long weekday = NSDateCategoryDate::integerGetCalculateWeek(date);
    float x = float(metrics.firstWeekX);
    for (std::size_t i = 0; i < names.size(); ++i) {
        // The weekday number counts from 1 for Sunday, the array from 0: a 4 matches i = 3, "周三".
        // A number outside 1 to 7 leaves all the names dimmed.
        const bool today = weekday == long(i) + 1;
        auto label = UILabelCustomLabInit::InitLabWithBGColor(
            "", today ? UIColor::whiteColor() : UIColor::colorWithWhite(1, 0.5), "", metrics.weekFontSize,
            names[i], NSTextAlignment::Center);
        label->sizeToFit();
        // The fitted size serves twice, as the label's fixed size and as the step to the next one.
        // With a first x of 10, a width of 20 and a gap of 5, the second label starts at 35.
        const CGSize fitted = label->bounds().size;
        weekV->addSubview(label);
        const CGFloat left = x;
        makeConstraints(label, [&](ConstraintMaker& make) {
            make.bottom().equalTo(weekV);
            make.left().equalTo(weekV).offset(left);
            make.size().equalTo(fitted);
        });
        x = float(x + fitted.width + metrics.weekGap);
    }
}

UILabelPtr WidgetTimeView::timeLabel(CGFloat fontSize, const std::string& text) {
    return UILabelCustomLabInit::InitLabWithBGColor("", UIColor::whiteColor(), kTimeFontName, fontSize, text,
                                                    NSTextAlignment::Center);
}
