/*
 * Lays out a title bar and a vertically scrolling column of widget previews, each a button with a
 * name label below it. initWithFrame constructs the object and then runs the build steps, whose
 * order matters: the bar, then the scroll view and the side margin, then the small, middle and big
 * rows, because each later row hangs from a button of the row above. The private helpers create
 * the views and add them to the content, while their callers supply the missing size and position.
 * Taps are left to the owner, which reaches the buttons through widgetBtns.
 */
#include "Personalisation/DeskWidgetView.hpp"

#include "Common/ScreenMetrics.hpp"
#include "Common/UIButtonCustomBtn.hpp"
#include "Common/UILabelCustomLabInit.hpp"
#include "Foundation/WeakSelf.hpp"
#include "UIKit/LayoutConstraints.hpp"

namespace {

UIColorPtr rgb(int red, int green, int blue) {
    return UIColor::colorWithRed(red / 255.0, green / 255.0, blue / 255.0, 1);
}

}  // namespace

// Returns a view that is already built. A DeskWidgetView constructed directly has null view
// pointers until createDeskWidgetView has run.
DeskWidgetViewPtr DeskWidgetView::initWithFrame(const CGRect& frame) {
    auto view = std::make_shared<DeskWidgetView>(frame);
    view->createDeskWidgetView();
    return view;
}

void DeskWidgetView::createDeskWidgetView() {
    createNavView();
    createWidgetView();
}

void DeskWidgetView::createNavView() {
    // Has to come first: navLab and navView are used right after it.
    createTopView();
    navLab->setText(kTitle);

    tutorialBtn = UIButtonCustomBtn::BtnInitWithBGName("", "设置教程", rgb(101, 100, 105), "", 15, nullptr);
    // The label is fitted before its bounds are read, because the button's size is derived from
    // them: a title of 60 by 18 points gives a button of 88 by 18.
    tutorialBtn->titleLabel()->sizeToFit();
    const CGSize title = tutorialBtn->titleLabel()->bounds().size;
    navView->addSubview(tutorialBtn);
    makeConstraints(tutorialBtn, [&](ConstraintMaker& make) {
        make.right().equalTo(navView);
        make.centerY().equalTo(navLab);
        make.size().equalTo(CGSizeMake(title.width + 28, title.height));
    });
}

void DeskWidgetView::createWidgetView() {
    const CGFloat V = bounds().size.width;
    const CGFloat top = isTallScreen() ? 88 : 64;
    widgetScrollView = std::make_shared<UIScrollView>(CGRectMake(0, top, V, bounds().size.height - top));
    // A content width of 0 leaves nothing to scroll sideways. The height is a constant that has to
    // follow the rows: 18 + 145, four gaps of 35, heights of 157, 157, 325 and 325, and 4 above
    // the last name put that name at 1271, which leaves 35 points of the 1306.
    widgetScrollView->setContentSize(CGSizeMake(0, kContentHeight));
    addSubview(widgetScrollView);
    widgetContentV = std::make_shared<UIView>(CGRectMake(0, 0, V, kContentHeight));
    widgetScrollView->addSubview(widgetContentV);
    // Set before the rows are built, since they all read it. At a width of 375 it is 85 / 3 - 5,
    // about 23.3, which leaves about 38.3 between the two 145-point tiles. It turns negative below
    // a width of 305.
    btnLeftOrRight = float((V - 290) / 3 - 5);

    createSmallWidgetBtn();
    createMiddleWidgetBtn();
    createBigWidgetBtn();
}

// The clock is pinned to the button's edges, so the caller sizes both by constraining the button
// alone.
UIButtonPtr DeskWidgetView::addClockButton(const UIViewPtr& clock) {
    auto button = UIButton::buttonWithType(UIButtonType::Custom);
    widgetContentV->addSubview(button);
    // Touches have to pass through the clock to reach the button that covers the same area.
    clock->setUserInteractionEnabled(false);
    button->addSubview(clock);
    makeConstraints(clock, [&](ConstraintMaker& make) { make.edges().equalTo(button); });
    return button;
}

UIButtonPtr DeskWidgetView::addPhotoButton(const char* pictureName, CGFloat cornerRadius) {
    auto button = UIButton::buttonWithType(UIButtonType::Custom);
    button->setBackgroundImage(UIImage::imageNamed(pictureName), UIControlStateNormal);
    button->setContentMode(UIViewContentMode::ScaleAspectFill);
    button->imageView()->setContentMode(UIViewContentMode::ScaleAspectFill);
    button->imageView()->setClipsToBounds(true);
    button->layer()->setCornerRadius(cornerRadius);
    // The corner radius cuts the picture only because the layer masks its content.
    button->layer()->setMasksToBounds(true);
    widgetContentV->addSubview(button);
    return button;
}

// Fixes just the left and right edges; the caller must add a vertical constraint to place the
// label.
UILabelPtr DeskWidgetView::addNameLabel(const UIButtonPtr& preview, const char* text) {
    auto label =
        UILabelCustomLabInit::InitLabWithBGColor("", rgb(22, 25, 34), "", 13, text, NSTextAlignment::Center);
    widgetContentV->addSubview(label);
    makeConstraints(label, [&](ConstraintMaker& make) { make.left().right().equalTo(preview); });
    return label;
}

void DeskWidgetView::createSmallWidgetBtn() {
    const CGFloat m = btnLeftOrRight;
    widgetSmallView = WidgetSmallTimeV::init();
    smallTimeWidgetBtn = addClockButton(widgetSmallView);
    makeConstraints(smallTimeWidgetBtn, [&](ConstraintMaker& make) {
        make.size().equalTo(CGSizeMake(145, 145));
        make.top().equalTo(widgetContentV).offset(18);
        make.left().equalTo(widgetContentV).offset(m);
    });
    smallImgWidgetBtn = addPhotoButton("widget_smallimg_bg", 27);
    makeConstraints(smallImgWidgetBtn, [&](ConstraintMaker& make) {
        make.size().equalTo(CGSizeMake(145, 145));
        make.centerY().equalTo(smallTimeWidgetBtn);
        // The negative offset moves the right edge inwards, mirroring the left tile's margin.
        make.right().equalTo(widgetContentV).offset(-m);
    });

    smallTimeWidgetLab = addNameLabel(smallTimeWidgetBtn, "时钟小组件");
    makeConstraints(smallTimeWidgetLab, [&](ConstraintMaker& make) {
        make.top().equalTo(smallTimeWidgetBtn, LayoutAttribute::Bottom).offset(4);
    });
    smallImgWidgetLab = addNameLabel(smallImgWidgetBtn, "照片小组件");
    // Tied to the other name instead of to its own preview, so both names stay on one line.
    makeConstraints(smallImgWidgetLab,
                    [&](ConstraintMaker& make) { make.centerY().equalTo(smallTimeWidgetLab); });
}

void DeskWidgetView::createMiddleWidgetBtn() {
    const CGFloat V = bounds().size.width;
    // The same margin on both sides makes the outer edges line up with the small tiles: at a width
    // of 375 the row is about 328.3 wide.
    const CGSize size = CGSizeMake(V - 2 * btnLeftOrRight, 157);
    widgetMiddleView = WidgetMiddleTimeV::init();
    middleTimeWidgetBtn = addClockButton(widgetMiddleView);
    makeConstraints(middleTimeWidgetBtn, [&](ConstraintMaker& make) {
        make.size().equalTo(size);
        make.centerX().equalTo(widgetContentV);
        // The 35 points run from the preview's bottom, not from its name. The name starts 4 below
        // the preview, so it has 31 points before the next row begins.
        make.top().equalTo(smallTimeWidgetBtn, LayoutAttribute::Bottom).offset(35);
    });
    middleTimeWidgetLab = addNameLabel(middleTimeWidgetBtn, "时钟中组件");
    makeConstraints(middleTimeWidgetLab, [&](ConstraintMaker& make) {
        make.top().equalTo(middleTimeWidgetBtn, LayoutAttribute::Bottom).offset(4);
    });

    middleImgWidgetBtn = addPhotoButton("widget_middleimg_bg", 30);
    makeConstraints(middleImgWidgetBtn, [&](ConstraintMaker& make) {
        make.size().equalTo(size);
        make.top().equalTo(middleTimeWidgetBtn, LayoutAttribute::Bottom).offset(35);
        make.centerX().equalTo(middleTimeWidgetBtn);
    });
    middleImgWidgetLab = addNameLabel(middleImgWidgetBtn, "照片中组件");
    makeConstraints(middleImgWidgetLab, [&](ConstraintMaker& make) {
        make.top().equalTo(middleImgWidgetBtn, LayoutAttribute::Bottom).offset(4);
    });
}

void DeskWidgetView::createBigWidgetBtn() {
    const CGFloat V = bounds().size.width;
    const CGSize size = CGSizeMake(V - 2 * btnLeftOrRight, 325);
    widgetBigView = WidgetBigTimeV::init();
    bigTimeWidgetBtn = addClockButton(widgetBigView);
    makeConstraints(bigTimeWidgetBtn, [&](ConstraintMaker& make) {
        make.size().equalTo(size);
        make.centerX().equalTo(widgetContentV);
        // Hangs from the middle photo, so createMiddleWidgetBtn must have run before this.
        make.top().equalTo(middleImgWidgetBtn, LayoutAttribute::Bottom).offset(35);
    });
    bigTimeWidgetLab = addNameLabel(bigTimeWidgetBtn, "时钟大组件");
    makeConstraints(bigTimeWidgetLab, [&](ConstraintMaker& make) {
        make.top().equalTo(bigTimeWidgetBtn, LayoutAttribute::Bottom).offset(4);
    });

    bigImgWidgetBtn = addPhotoButton("widget_bigimg_bg", 35);
    makeConstraints(bigImgWidgetBtn, [&](ConstraintMaker& make) {
        make.size().equalTo(size);
        make.top().equalTo(bigTimeWidgetBtn, LayoutAttribute::Bottom).offset(35);
        make.centerX().equalTo(bigTimeWidgetBtn);
    });
    bigImgWidgetLab = addNameLabel(bigImgWidgetBtn, "照片大组件");
    makeConstraints(bigImgWidgetLab, [&](ConstraintMaker& make) {
        make.top().equalTo(bigImgWidgetBtn, LayoutAttribute::Bottom).offset(4);
    });
}

// Clocks first, then photos, each from small to big. This is not the order on screen, and callers
// use the position as the widget type, so index 3 is the small photo.
std::vector<UIButtonPtr> DeskWidgetView::widgetBtns() const {
    return {smallTimeWidgetBtn, middleTimeWidgetBtn, bigTimeWidgetBtn,
            smallImgWidgetBtn,  middleImgWidgetBtn,  bigImgWidgetBtn};
}
