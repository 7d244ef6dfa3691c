#pragma once
// The small clock widget's preview: the hour ("09:") and the minute ("05") side by side in the
// digital face, over the date pill and the weekday row.

#include <memory>

#include "Personalisation/WidgetTimeView.hpp"

class WidgetSmallTimeV;
using WidgetSmallTimeVPtr = std::shared_ptr<WidgetSmallTimeV>;

class WidgetSmallTimeV : public WidgetTimeView {
public:
    // init and initWithFrame: the preview of this moment.
    static WidgetSmallTimeVPtr init() { return initWithFrame(CGRectZero); }
    static WidgetSmallTimeVPtr initWithFrame(const CGRect& frame);
    using WidgetTimeView::WidgetTimeView;

    UILabelPtr hourLab;
    UILabelPtr minuteLab;

    void createWidgetSmallTimeView();
};
