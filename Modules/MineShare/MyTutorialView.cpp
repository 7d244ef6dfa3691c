#include "MineShare/MyTutorialView.hpp"

#include <algorithm>
#include <string>

#include "Common/UILabelCustomLabInit.hpp"
#include "UIKit/UIImageView.hpp"
#include "UIKit/UIScreen.hpp"

namespace {
// The bar's height scales with the screen width; it is kept in single precision as the layout is.
CGFloat barHeight() {
    return float(UIScreen::mainScreen().bounds().size.width * 44 / 375);
}
}  // namespace

MyTutorialView::MyTutorialView(const CGRect& frame) : UIView(frame) {}

MyTutorialViewPtr MyTutorialView::initWithFrame(const CGRect& frame) {
    auto view = std::make_shared<MyTutorialView>(frame);
    view->createTopNavView();
    view->createTutorialUI();
    return view;
}

void MyTutorialView::createTopNavView() {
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

void MyTutorialView::createTutorialUI() {
    const CGFloat top = barHeight();
    const CGFloat width = float(bounds().size.width);
    settingSV = std::make_shared<UIScrollView>(CGRectMake(0, top, width, bounds().size.height - top));
    settingSV->contentInsetAdjustmentBehavior = UIScrollViewContentInsetAdjustmentBehavior::Never;
    addSubview(settingSV);

    auto first = UIImage::imageNamed("dodoradadUetting1");
    const CGFloat pictureHeight =
        first && first->size().width > 0 ? float(width * (first->size().height / first->size().width)) : 0;
    CGFloat y = 0;
    for (int i = 1; i <= kPictureCount; ++i) {
        auto picture =
            std::make_shared<UIImageView>(UIImage::imageNamed("dodoradadUetting" + std::to_string(i)));
        picture->setContentMode(UIViewContentMode::ScaleToFill);
        picture->setFrame(CGRectMake(0, y, width, pictureHeight));
        settingSV->addSubview(picture);
        y += pictureHeight;
    }
    settingSV->setContentSize({0, kPictureCount * pictureHeight});
}
