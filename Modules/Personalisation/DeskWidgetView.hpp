#pragma once
// The widget gallery's content under the title bar "桌面组件": a scrolling column of the six widget
// previews (small clock and small photo side by side, then the middle and big clock and photo), each
// with its name below, and the "设置教程" button in the bar.

#include <memory>

#include "Categories/SortSuperView.hpp"
#include "Personalisation/WidgetBigTimeV.hpp"
#include "Personalisation/WidgetMiddleTimeV.hpp"
#include "Personalisation/WidgetSmallTimeV.hpp"
#include "UIKit/UIScrollView.hpp"

class DeskWidgetView;
using DeskWidgetViewPtr = std::shared_ptr<DeskWidgetView>;

class DeskWidgetView : public SortSuperView {
public:
    static constexpr const char* kTitle = "桌面组件";
    static constexpr CGFloat kContentHeight = 1306;

    static DeskWidgetViewPtr initWithFrame(const CGRect& frame);
    using SortSuperView::SortSuperView;

    UIButtonPtr tutorialBtn;
    UIScrollViewPtr widgetScrollView;
    UIViewPtr widgetContentV;
    UIButtonPtr smallTimeWidgetBtn;
    UIButtonPtr middleTimeWidgetBtn;
    UIButtonPtr bigTimeWidgetBtn;
    UIButtonPtr smallImgWidgetBtn;
    UIButtonPtr middleImgWidgetBtn;
    UIButtonPtr bigImgWidgetBtn;
    WidgetSmallTimeVPtr widgetSmallView;
    WidgetMiddleTimeVPtr widgetMiddleView;
    WidgetBigTimeVPtr widgetBigView;
    UILabelPtr smallTimeWidgetLab;
    UILabelPtr middleTimeWidgetLab;
    UILabelPtr bigTimeWidgetLab;
    UILabelPtr smallImgWidgetLab;
    UILabelPtr middleImgWidgetLab;
    UILabelPtr bigImgWidgetLab;
    // The side margin of the rows.
    float btnLeftOrRight = 0;

    void createDeskWidgetView();
    void createNavView();
    void createWidgetView();
    void createSmallWidgetBtn();
    void createMiddleWidgetBtn();
    void createBigWidgetBtn();

    // The six preview buttons in the order of the widget types 0 to 5.
    std::vector<UIButtonPtr> widgetBtns() const;

private:
    UIButtonPtr addClockButton(const UIViewPtr& clock);
    UIButtonPtr addPhotoButton(const char* pictureName, CGFloat cornerRadius);
    // A name label under the preview, as wide as it.
    UILabelPtr addNameLabel(const UIButtonPtr& preview, const char* text);
};
