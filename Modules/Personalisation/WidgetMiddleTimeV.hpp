#pragma once
// The middle clock widget's preview: the time as "HH:mm:ss" in the digital face under the date pill,
// and the weekday row.

#include <memory>

#include "Personalisation/WidgetTimeView.hpp"

class WidgetMiddleTimeV;
using WidgetMiddleTimeVPtr = std::shared_ptr<WidgetMiddleTimeV>;

class WidgetMiddleTimeV : public WidgetTimeView {
public:
    // init and initWithFrame: the preview of this moment.
    static WidgetMiddleTimeVPtr init() { return initWithFrame(CGRectZero); }
    static WidgetMiddleTimeVPtr initWithFrame(const CGRect& frame);
    using WidgetTimeView::WidgetTimeView;

    UILabelPtr hourMinuteSecondLab;

    void createWidgetMiddleView();
};
