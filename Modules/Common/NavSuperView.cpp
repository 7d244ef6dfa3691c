/*
 * Builds a navigation strip with a back button and a centred title, placed by constraints. Each
 * piece joins its parent before its constraints are made, since they refer to that parent. The
 * view must already be owned by a shared pointer, because shared_from_this is called first; a
 * constructor therefore cannot call this.
 */
#include "Common/NavSuperView.hpp"

#include "Common/ScreenMetrics.hpp"
#include "Common/UILabelCustomLabInit.hpp"
#include "Graphics/UIImage.hpp"
#include "UIKit/LayoutConstraints.hpp"
#include "UIKit/UIScreen.hpp"

void NavSuperView::createSuperNavView() {
    auto self = shared_from_this();

    navSuperNavView = std::make_shared<UIView>();
    addSubview(navSuperNavView);
    // With the strip's height of 44, its lower edge lies at 88 on tall screens and at 64 on
    // others.
    const CGFloat top = isTallScreen() ? 44 : 20;
    makeConstraints(navSuperNavView, [&](ConstraintMaker& make) {
        make.left().right().equalTo(self);
        make.top().equalTo(self).offset(top);
        make.height().equalTo(44);
    });

    navSuperBackBtn = UIButton::buttonWithType(UIButtonType::Custom);
    auto backImage = UIImage::imageNamed("blackback_img");
    navSuperBackBtn->setImage(backImage, UIControlStateNormal);
    navSuperNavView->addSubview(navSuperBackBtn);
    // Without the image the button still measures 24 by 20; a 12 by 20 image gives 36 by 40.
    const CGSize imageSize = backImage ? backImage->size() : CGSizeZero;
    makeConstraints(navSuperBackBtn, [&](ConstraintMaker& make) {
        make.left().equalTo(navSuperNavView);
        make.centerY().equalTo(navSuperNavView);
        make.size().equalTo(CGSizeMake(imageSize.width + 24, imageSize.height + 20));
    });

    navSuperNavLab = UILabelCustomLabInit::InitLabContainBoldWithBGColor(
        UIColor::clearColor(), UIColor::colorWithRed(38 / 255.0, 36 / 255.0, 58 / 255.0, 1), "", 18, true,
        "分类", NSTextAlignment::Center);
    navSuperNavView->addSubview(navSuperNavLab);
    // Spanning the whole strip centres the title on the screen, not on the space beside the
    // button.
    makeConstraints(navSuperNavLab, [&](ConstraintMaker& make) {
        make.left().right().equalTo(navSuperNavView);
        make.centerY().equalTo(navSuperNavView);
    });
}
