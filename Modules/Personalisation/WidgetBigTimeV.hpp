#pragma once
// The big clock widget's preview: the time as "HH:mm:ss" in the digital face under the date pill,
// and the weekday row.

#include <memory>

#include "Personalisation/WidgetTimeView.hpp"

class WidgetBigTimeV;
using WidgetBigTimeVPtr = std::shared_ptr<WidgetBigTimeV>;

class WidgetBigTimeV : public WidgetTimeView {
public:
    // init and initWithFrame: the preview of this moment.
    static WidgetBigTimeVPtr init() { return initWithFrame(CGRectZero); }
    static WidgetBigTimeVPtr initWithFrame(const CGRect& frame);
    using WidgetTimeView::WidgetTimeView;

    UILabelPtr hourMinuteSecondLab;

    void createWidgetBigTimeView();
};
