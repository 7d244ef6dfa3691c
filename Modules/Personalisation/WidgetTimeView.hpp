#pragma once
// What the three clock-widget previews share: the background picture under everything, the date pill
// and the row of the seven weekdays with today's in full white. Each preview is drawn once, from the
// moment it is built, and never changes; its size comes from the button that holds it.

#include <memory>

#include "Foundation/CGGeometry.hpp"
#include "Foundation/NSDate.hpp"
#include "UIKit/UIImageView.hpp"
#include "UIKit/UILabel.hpp"
#include "UIKit/UIView.hpp"

class WidgetTimeView;
using WidgetTimeViewPtr = std::shared_ptr<WidgetTimeView>;

class WidgetTimeView : public UIView {
public:
    // The digital display face of the time.
    static constexpr const char* kTimeFontName = "Technology-BoldItalic";

    using UIView::UIView;

    UIImageViewPtr bgIV;
    UILabelPtr yearMonthDayLab;
    UIViewPtr weekV;

protected:
    // The values that differ between the three previews.
    struct Metrics {
        CGFloat cornerRadius;
        const char* backgroundName;
        CGFloat dateFontSize;
        CGFloat pillCornerRadius;
        CGFloat pillTop;
        CGSize pillSize;
        CGFloat weekBottomInset;
        CGFloat weekFontSize;
        CGFloat firstWeekX;
        CGFloat weekGap;
    };

    // The rounded mask, the background and the date pill, in that order.
    void createBackgroundAndDate(const Metrics& metrics, const NSDate& date);
    // The weekday row; added after the time labels, so it lies above them.
    void createWeekRow(const Metrics& metrics, const NSDate& date);
    // A white label in the time face at the size (the label keeps the default font when the face is
    // not installed).
    static UILabelPtr timeLabel(CGFloat fontSize, const std::string& text);
};
