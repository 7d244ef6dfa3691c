/*
 * Lays the bar out by hand: the back button first, then the title in the room the button leaves.
 * Either out pointer may be null when the caller does not need that view.
 */
#include "MineShare/MineTopBar.hpp"

#include <algorithm>

#include "Common/UILabelCustomLabInit.hpp"
#include "UIKit/UIScreen.hpp"

CGFloat MineTopBar::height() {
    return float(UIScreen::mainScreen().bounds().size.width * 44 / 375);
}

UIViewPtr MineTopBar::make(CGFloat width, const std::string& title, UIButtonPtr* backBtn,
                           UILabelPtr* titleLab) {
    const CGFloat barHeight = height();
    auto bar = std::make_shared<UIView>(CGRectMake(0, 0, width, barHeight));

    auto back = UIButton::buttonWithType(UIButtonType::Custom);
    auto image = UIImage::imageNamed("blackback_img");
    back->setImage(image, UIControlStateNormal);
    const CGSize imageSize = image ? image->size() : CGSizeZero;
    // The picture gets 12 pt on each side and 10 above and below; without a picture the button is
    // still 24 × 20.
    const CGSize size{imageSize.width + 24, imageSize.height + 20};
    back->setFrame(CGRectMake(12, (barHeight - size.height) / 2, size.width, size.height));
    bar->addSubview(back);

    // Centred on the bar, but never over the back button.
    auto label = UILabelCustomLabInit::InitLabWithBGColor(
        "", UIColor::colorWithRed(38 / 255.0, 36 / 255.0, 58 / 255.0, 1), "", 17, title,
        NSTextAlignment::Center);
    label->sizeToFit();
    CGRect frame = label->frame();
    const CGFloat minX = CGRectGetMaxX(back->frame()) + 10;
    // Capping the width first keeps the upper bound of the clamp from falling below minX. With
    // width 375 and minX 70, a 100 pt title sits at 137.5, a 280 pt one moves from 47.5 to 70, and
    // a 400 pt one is cut to 305 at 70.
    frame.size.width = std::min(frame.size.width, width - minX);
    frame.origin.x = std::clamp((width - frame.size.width) / 2, minX, width - frame.size.width);
    frame.origin.y = CGRectGetMidY(back->frame()) - frame.size.height / 2;
    label->setFrame(frame);
    bar->addSubview(label);

    if (backBtn) *backBtn = back;
    if (titleLab) *titleLab = label;
    return bar;
}
