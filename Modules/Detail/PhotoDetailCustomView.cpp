/*
 * Dresses the cover of a locked item: a background picture, a visible button and a tap target with
 * the same frame lying over it. createSecretViewWithIsShow drives it: it builds the subviews on
 * its first call, strips the former variant's look, applies the new one, starts its animation and
 * stores the button size and bottom gaps. layoutButtons turns those stored numbers into frames, so
 * a later resize through layoutSubviews keeps the current variant's placement. Until that first
 * call the view is just a dark background.
 */
#include "Detail/PhotoDetailCustomView.hpp"

#include <cmath>

#include "Common/ScreenMetrics.hpp"
#include "Common/ToolMgr.hpp"
#include "Common/UIButtonCustomBtn.hpp"
#include "Common/UIColorHex.hpp"
#include "UIKit/CABasicAnimation.hpp"
#include "UIKit/CAKeyframeAnimation.hpp"
#include "UIKit/UIScreen.hpp"

namespace {

// Takes channels from 0 to 255 and scales them to 0 to 1; the colour is opaque.
UIColorPtr rgb(double r, double g, double b) {
    return UIColor::colorWithRed(r / 255.0, g / 255.0, b / 255.0, 1);
}

struct Variant {
    CGFloat bottomGap;      // narrow screens and screens under 812 tall
    CGFloat tallBottomGap;  // at least 375 wide and 812 tall
};
// Indexed by the variant number, so an index must pass the 0 to 2 check before it is used here.
// Within each pair the tall gap is 34 larger, such as 53.5 and 87.5.
constexpr Variant kVariants[3] = {{53.5, 87.5}, {60.5, 94.5}, {20, 54}};

}  // namespace

// The index goes into the picture name as it is, so 1 gives "secret_bg_img1", while
// createSecretViewWithIsShow counts from 0 and adds 1 for the same picture.
UIImageViewPtr PhotoDetailCustomView::showPrleviewSecretViewWithIndex(NSInteger index) {
    auto cover = std::make_shared<UIImageView>();
    cover->setImage(UIImage::imageNamed("secret_bg_img" + std::to_string(index)));
    return cover;
}

PhotoDetailCustomView::PhotoDetailCustomView(const CGRect& frame) : UIView(frame) {
    setBackgroundColor(UIColorHex::colorWithHexString("161922"));
}

void PhotoDetailCustomView::buildSubviews() {
    secretCovertV = std::make_shared<UIView>(bounds());
    secretCovertV->setBackgroundColor(UIColor::whiteColor());
    addSubview(secretCovertV);

    topIV = std::make_shared<UIImageView>();
    topIV->setContentMode(UIViewContentMode::ScaleAspectFill);
    topIV->setClipsToBounds(true);
    secretCovertV->addSubview(topIV);

    dodoRadaduBtn =
        UIButtonCustomBtn::BtnInitWithBGName("", "观看视频解锁", UIColor::whiteColor(), "", 18, nullptr);
    dodoRadaduBtn->layer()->setCornerRadius(26);
    addSubview(dodoRadaduBtn);

    // Added after the visible button, so it lies above it and receives the touches. The pulse runs
    // on the visible button alone, so the tap target keeps its size.
    responseEventBtn = UIButton::buttonWithType(UIButtonType::Custom);
    responseEventBtn->layer()->setCornerRadius(26);
    responseEventBtn->setClipsToBounds(true);
    addSubview(responseEventBtn);

    shinneIV = std::make_shared<UIImageView>(UIImage::imageNamed("secret_shinne_img"));
    const CGFloat streakHeight = shinneIV->image() ? shinneIV->image()->size().height : 0;
    shinneIV->setFrame(CGRectMake(0, 0, 50, streakHeight));
    responseEventBtn->addSubview(shinneIV);
}

void PhotoDetailCustomView::createSecretViewWithIsShow(bool, NSInteger index) {
    secretIndex = static_cast<int>(index);
    if (!secretCovertV) buildSubviews();

    // Stopped before the range check, so an index such as 5 still ends what an earlier variant
    // started. Both layers are cleared because variant 0 animates the streak and the others the
    // button.
    shinneIV->layer()->removeAllAnimations();
    dodoRadaduBtn->layer()->removeAllAnimations();
    if (index < 0 || index > 2) return;

    // A rebuild starts the button's look afresh, so no earlier variant's picture or corner shows through.
    if (gradientLayer) {
        gradientLayer->removeFromSuperlayer();
        gradientLayer.reset();
    }
    dodoRadaduBtn->setBackgroundImage(nullptr, UIControlStateNormal);
    dodoRadaduBtn->layer()->setCornerRadius(26);

    topIV->setImage(UIImage::imageNamed("secret_bg_img" + std::to_string(index + 1)));
    shinneIV->setHidden(index != 0);
    switch (index) {
        case 0:
            buttonSize_ = {293.5, 59};
            gradientLayer =
                ToolMgr::setGradualChangingColor(CGRectMake(0, 0, 293.5, 59), rgb(18, 129, 223),
                                                 rgb(167, 15, 255), CGPointMake(0, 0), CGPointMake(1, 1));
            dodoRadaduBtn->layer()->insertSublayerAtIndex(gradientLayer, 0);
            // Half of the height 59, which gives fully round ends. This gradient has no corner of
            // its own and relies on the button's clipping set after the switch.
            dodoRadaduBtn->layer()->setCornerRadius(29.5);
            break;
        case 1:
            buttonSize_ = {263, 52};
            gradientLayer =
                ToolMgr::setGradualChangingColor(CGRectMake(0, 0, 263, 50), rgb(182, 81, 253),
                                                 rgb(109, 42, 242), CGPointMake(0.5, 0), CGPointMake(0.5, 1));
            gradientLayer->setCornerRadius(26);
            gradientLayer->setMasksToBounds(true);
            dodoRadaduBtn->layer()->insertSublayerAtIndex(gradientLayer, 0);
            break;
        default: {
            const UIImagePtr background = UIImage::imageNamed("secret3_btn_bg");
            dodoRadaduBtn->setBackgroundImage(background, UIControlStateNormal);
            // Without the picture the size is zero, and layoutButtons then gives the tap target no
            // area either.
            buttonSize_ = background ? background->size() : CGSizeZero;
            break;
        }
    }
    dodoRadaduBtn->setClipsToBounds(true);
    if (index == 0)
        addPositionKeyFrameAnimationWithBtnSize({263, 50});
    else
        addPulse();
    bottomGap_ = kVariants[index].bottomGap;
    tallBottomGap_ = kVariants[index].tallBottomGap;
    // A change of variant alters the stored size and gaps but not the bounds, so the frames are
    // set here without waiting for a layout pass.
    layoutButtons();
}

void PhotoDetailCustomView::addPulse() {
    auto pulse = CAKeyframeAnimation::animationWithKeyPath("transform.scale");
    // One second up to 1.1 and one second back, repeated without end.
    pulse->values = {1.0, 1.1};
    pulse->duration = 1;
    pulse->autoreverses = true;
    pulse->repeatCount = HUGE_VALF;
    dodoRadaduBtn->layer()->addAnimation(pulse, kPulseKey);
}

void PhotoDetailCustomView::addPositionKeyFrameAnimationWithBtnSize(const CGSize& size) {
    const CGSize streak = shinneIV->bounds().size;
    auto sweep = CABasicAnimation::animationWithKeyPath("position");
    sweep->removedOnCompletion = false;
    // The position is the streak's centre, hence the half widths: with a width of 263 and a streak
    // 50 wide it runs from 25 to 238, and the streak stays inside that width.
    sweep->fromValue = CGPointMake(streak.width / 2, streak.height / 2);
    sweep->toValue = CGPointMake(size.width - streak.width / 2, streak.height / 2);
    sweep->duration = 4;
    sweep->repeatCount = HUGE_VALF;
    shinneIV->layer()->addAnimation(sweep, kStreakKey);
}

void PhotoDetailCustomView::layoutSubviews() {
    UIView::layoutSubviews();
    if (!secretCovertV) return;
    secretCovertV->setFrame(bounds());
    topIV->setFrame(secretCovertV->bounds());
    layoutButtons();
}

void PhotoDetailCustomView::layoutButtons() {
    if (!dodoRadaduBtn) return;
    const CGSize size = bounds().size;
    // Variant 0 in a tall view of 375 by 812 gets x = (375 - 293.5) / 2 = 40.75 and y = 812 - 87.5
    // - 59 = 665.5.
    const CGFloat gap = isTallScreen() ? tallBottomGap_ : bottomGap_;
    const CGRect frame =
        CGRectMake((size.width - buttonSize_.width) / 2, size.height - gap - buttonSize_.height,
                   buttonSize_.width, buttonSize_.height);
    dodoRadaduBtn->setFrame(frame);
    responseEventBtn->setFrame(frame);
}
