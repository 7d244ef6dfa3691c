/*
 * Builds the photo import view in two steps, the top bar and then the content, and later fits a
 * picked photo into the photo area. Sizes of the photo area and the lower button scale with the
 * screen width against a base of 375, while their positions come from the view's own bounds. The
 * photo's image view lives inside the album button and is found again by its tag, so no separate
 * field holds it.
 */
#include "Creation/TempleDesMakeCView.hpp"

#include "Common/ScreenMetrics.hpp"
#include "Common/UIButtonCustomBtn.hpp"
#include "Common/UIColorHex.hpp"
#include "Graphics/UIFont.hpp"
#include "Graphics/UIImage.hpp"
#include "UIKit/UIColor.hpp"
#include "UIKit/UILabel.hpp"
#include "UIKit/UIScreen.hpp"

namespace {


// Maps 0-255 components to 0-1, so 225 becomes about 0.88. The divisor must stay a floating-point
// number, since integer division would give 0 for everything below 255.
UIColorPtr rgb(int r, int g, int b) {
    return UIColor::colorWithRed(r / 255.0, g / 255.0, b / 255.0, 1);
}

}  // namespace

TempleDesMakeCView::TempleDesMakeCView(const CGRect& frame) : UIView(frame) {}

void TempleDesMakeCView::configUIInTempleDesMakeV() {
    topNavView();
    createContentUI();
}

void TempleDesMakeCView::topNavView() {
    const CGFloat width = bounds().size.width;
    topNavV = std::make_shared<UIView>(CGRectMake(0, isTallScreen() ? 44 : 20, width, 50));
    addSubview(topNavV);

    backBtn = UIButton::buttonWithType(UIButtonType::Custom);
    auto image = UIImage::imageNamed("blackback_img");
    backBtn->setImage(image, UIControlStateNormal);
    const CGSize size = image ? image->size() : CGSizeZero;
    // The button is 10 larger than its image each way and centred in the bar of 50: an image 20
    // high gives a height of 30 at y = 10. Without an image it is 10 by 10.
    backBtn->setFrame(CGRectMake(12, (50 - size.height - 10) / 2, size.width + 10, size.height + 10));
    topNavV->addSubview(backBtn);

    auto title = std::make_shared<UILabel>(CGRectMake(0, 0, width, 50));
    title->setText("导入照片");
    title->setTextColor(rgb(38, 36, 58));
    title->setFont(UIFont::systemFontOfSize(17));
    title->setTextAlignment(NSTextAlignment::Center);
    // The label spans the whole bar, back button included, so it must not take touches.
    title->setUserInteractionEnabled(false);
    topNavV->addSubview(title);
    topNavV->bringSubviewToFront(backBtn);
}

void TempleDesMakeCView::createContentUI() {
    const CGFloat S = UIScreen::mainScreen().bounds().size.width;
    // At a screen width of 375 this is 215 by 382; at 414 it is about 237 by 422.
    const CGSize area = CGSizeMake(S * 215 / 375, S * 382 / 375);
    const CGSize size = bounds().size;
    selectAlbumBtn = UIButton::buttonWithType(UIButtonType::Custom);
    selectAlbumBtn->setBackgroundColor(rgb(225, 225, 225));
    selectAlbumBtn->layer()->setCornerRadius(11);
    selectAlbumBtn->setClipsToBounds(true);
    selectAlbumBtn->setImage(UIImage::imageNamed("selectAlbumBtnBg"), UIControlStateNormal);
    selectAlbumBtn->setFrame(
        CGRectMake((size.width - area.width) / 2, (size.height - area.height) / 2, area.width, area.height));
    // Starts as an empty frame at the area's centre, so nothing shows until a photo is set.
    auto photo = std::make_shared<UIImageView>(CGRectMake(area.width / 2, area.height / 2, 0, 0));
    photo->tag = kPhotoTag;
    photo->setUserInteractionEnabled(false);
    selectAlbumBtn->addSubview(photo);
    addSubview(selectAlbumBtn);

    const CGFloat B = S * 45 / 375;
    nowMakeBtn =
        UIButtonCustomBtn::BtnInitWithBGName("", "制作Live Photo", UIColor::whiteColor(), "", 18, nullptr);
    // Only the height scales. With S = 375, B is 45, so in a view 812 high on a tall screen the
    // top is 812 - 52 - 45 = 715.
    nowMakeBtn->setFrame(
        CGRectMake((size.width - 300) / 2, size.height - (isTallScreen() ? 52 : 18) - B, 300, B));
    auto gradient = UIColorHex::setGradualThreeChangingColor(CGRectMake(0, 0, 300, B), rgb(254, 46, 141),
                                                             rgb(254, 46, 141), rgb(255, 178, 57),
                                                             CGPointMake(0, 0), CGPointMake(1, 1), {0, 0, 1});
    // Index 0 puts the gradient beneath the button's other layers; on top it would cover the
    // title.
    nowMakeBtn->layer()->insertSublayerAtIndex(gradient, 0);
    nowMakeBtn->layer()->setCornerRadius(B / 2);
    nowMakeBtn->setClipsToBounds(true);
    addSubview(nowMakeBtn);
}

// Null until createContentUI has made the album button.
UIImageViewPtr TempleDesMakeCView::photoView() const {
    return selectAlbumBtn ? std::dynamic_pointer_cast<UIImageView>(selectAlbumBtn->viewWithTag(kPhotoTag))
                          : nullptr;
}

// Scales by width alone. In an area of 215 by 382, a 1000 by 2000 photo becomes 430 high at y =
// -24, losing 24 at top and bottom; a square one is 215 high at y = 83.5. A null or empty image
// leaves the previous photo in place, and the size check also prevents a division by zero.
void TempleDesMakeCView::setTempleDesSelectAlbumImg(const UIImagePtr& image) {
    auto photo = photoView();
    if (!photo || !image) return;
    const CGSize area = selectAlbumBtn->bounds().size;
    const CGSize size = image->size();
    if (size.width <= 0 || size.height <= 0) return;
    const CGFloat height = size.height * area.width / size.width;
    photo->setImage(image);
    photo->setFrame(CGRectMake(0, (area.height - height) / 2, area.width, height));
}
