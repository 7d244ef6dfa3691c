#include "MineShare/MyCollectView.hpp"

#include <algorithm>

#include "Common/UILabelCustomLabInit.hpp"
#include "UIKit/UIScreen.hpp"

MyCollectView::MyCollectView(const CGRect& frame) : UIView(frame) {}

MyCollectViewPtr MyCollectView::initWithFrame(const CGRect& frame) {
    auto view = std::make_shared<MyCollectView>(frame);
    view->createTopNavView();
    return view;
}

CGFloat MyCollectView::barHeight() {
    // Kept in single precision, as the layout is.
    return float(UIScreen::mainScreen().bounds().size.width * 44 / 375);
}

void MyCollectView::createTopNavView() {
    const CGFloat width = bounds().size.width;
    const CGFloat height = barHeight();
    topSearchOrBackView = std::make_shared<UIView>(CGRectMake(0, 0, width, height));
    addSubview(topSearchOrBackView);

    backBtn = UIButton::buttonWithType(UIButtonType::Custom);
    auto back = UIImage::imageNamed("blackback_img");
    backBtn->setImage(back, UIControlStateNormal);
    const CGSize backSize = back ? back->size() : CGSizeZero;
    const CGSize size{backSize.width + 24, backSize.height + 20};
    backBtn->setFrame(CGRectMake(12, (height - size.height) / 2, size.width, size.height));
    topSearchOrBackView->addSubview(backBtn);

    // Centred on the bar, but never over the back button.
    titleLab = UILabelCustomLabInit::InitLabWithBGColor(
        "", UIColor::colorWithRed(38 / 255.0, 36 / 255.0, 58 / 255.0, 1), "", 17, kTitle,
        NSTextAlignment::Center);
    titleLab->sizeToFit();
    CGRect title = titleLab->frame();
    const CGFloat minX = CGRectGetMaxX(backBtn->frame()) + 10;
    title.size.width = std::min(title.size.width, width - minX);
    title.origin.x = std::clamp((width - title.size.width) / 2, minX, width - title.size.width);
    title.origin.y = CGRectGetMidY(backBtn->frame()) - title.size.height / 2;
    titleLab->setFrame(title);
    topSearchOrBackView->addSubview(titleLab);
}
