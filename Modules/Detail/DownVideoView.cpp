/*
 * Builds a dimmed full-screen prompt with a centred card and answers its two buttons. Construction
 * lays out the card's texts and main button from top to bottom, each placed under the measured
 * bottom of the one before, so the creation order matters. Both buttons hide the view and take it
 * off its superview; the unlock button then also calls the owner's block, which has to be set
 * before the tap.
 */
#include "Detail/DownVideoView.hpp"

#include <cmath>

#include "Common/QVAnalysisMgr.hpp"
#include "Common/ToolMgr.hpp"
#include "Common/UIButtonCustomBtn.hpp"
#include "Common/UILabelCustomLabInit.hpp"
#include "Common/UIViewScreenFit.hpp"
#include "Graphics/UIFont.hpp"
#include "UIKit/CAGradientLayer.hpp"
#include "UIKit/CAKeyframeAnimation.hpp"
#include "UIKit/NSAttributedString.hpp"

namespace {

UIColorPtr rgb(double r, double g, double b) {
    return UIColor::colorWithRed(r / 255.0, g / 255.0, b / 255.0, 1);
}

// A null image counts as zero size: without a top picture the headline starts at y 16.5.
CGSize imageSize(const UIImagePtr& image) {
    return image ? image->size() : CGSizeZero;
}

}  // namespace

// Both tap handlers call shared_from_this, so the view must be owned by a shared_ptr, as
// make_shared arranges here.
DownVideoViewPtr DownVideoView::initWithFrame(const CGRect& frame, bool isSetting) {
    return std::make_shared<DownVideoView>(frame, isSetting);
}

DownVideoView::DownVideoView(const CGRect& frame, bool setting) : UIView(frame), isSetting(setting) {
    QVAnalysisMgr::qvUmengClickEvent(kEventId, "解锁弹框展示次数");
    createPopViewUI();
}

void DownVideoView::createPopViewUI() {
    const CGSize size = bounds().size;
    coverV = std::make_shared<UIView>(CGRectMake(0, 0, size.width, size.height));
    coverV->setBackgroundColor(UIColor::colorWithWhite(0, 0.4));
    addSubview(coverV);

    // Centres the card: in a 375 by 667 view its origin is (32, 153.5).
    popContentV = std::make_shared<UIView>(
        CGRectMake((size.width - kCardWidth) / 2, (size.height - kCardHeight) / 2, kCardWidth, kCardHeight));
    popContentV->setBackgroundColor(UIColor::whiteColor());
    popContentV->layer()->setCornerRadius(15);
    popContentV->setClipsToBounds(true);
    coverV->addSubview(popContentV);

    topIV = std::make_shared<UIImageView>(UIImage::imageNamed("pop_top_img"));
    topIV->setFrame(CGRectMake(0, 0, kCardWidth, imageSize(topIV->image()).height));
    popContentV->addSubview(topIV);

    // "观看视频" dark, "永久解锁!" blue.
    auto headline = std::make_shared<NSMutableAttributedString>("观看视频永久解锁!");
    NSAttributes font;
    font.font = UIFont::systemFontOfSize(20);
    // Ranges count characters, not bytes: 9 in all, split below into 4 and 5. A changed text needs
    // all three ranges changed.
    headline->addAttributes(font, NSMakeRange(0, 9));
    NSAttributes dark;
    dark.foregroundColor = rgb(12, 18, 32);
    headline->addAttributes(dark, NSMakeRange(0, 4));
    NSAttributes blue;
    blue.foregroundColor = rgb(97, 132, 253);
    headline->addAttributes(blue, NSMakeRange(4, 5));
    alertLab = std::make_shared<UILabel>();
    alertLab->setTextAlignment(NSTextAlignment::Center);
    alertLab->setAttributedText(headline);
    // The height is measured only after the text is set, and the 1e6 limit leaves it practically
    // unbounded.
    const CGFloat headlineHeight = alertLab->sizeThatFits({kCardWidth, 1e6}).height;
    alertLab->setFrame(CGRectMake(0, CGRectGetMaxY(topIV->frame()) + 16.5, kCardWidth, headlineHeight));
    popContentV->addSubview(alertLab);

    alertLab2 = UILabelCustomLabInit::InitLabWithBGColor("", rgb(97, 132, 253), "", 16,
                                                         "开发不易，鼓励一下吧", NSTextAlignment::Center);
    const CGFloat secondHeight = alertLab2->sizeThatFits({kCardWidth, 1e6}).height;
    alertLab2->setFrame(CGRectMake(0, CGRectGetMaxY(alertLab->frame()) + 4, kCardWidth, secondHeight));
    popContentV->addSubview(alertLab2);

    watchVideoBtn =
        UIButtonCustomBtn::BtnInitWithBGName("", "立即解锁", UIColor::whiteColor(), "", 16, nullptr);
    watchVideoBtn->setFrame(
        CGRectMake((kCardWidth - 275) / 2, CGRectGetMaxY(alertLab2->frame()) + 18.5, 275, 50));
    // Index 0 puts the gradient beneath the button's other layers, so it does not cover the title.
    watchVideoBtn->layer()->insertSublayerAtIndex(
        ToolMgr::setGradualChangingColor(CGRectMake(0, 0, 275, 50), rgb(90, 139, 255), rgb(166, 77, 217),
                                         CGPointMake(0.12, 0.57), CGPointMake(0.75, 0.57)),
        0);
    // Half of the 50 point height gives round ends, and the clipping cuts the gradient to that
    // shape.
    watchVideoBtn->layer()->setCornerRadius(25);
    watchVideoBtn->setClipsToBounds(true);
    // The buttons live inside this view, so their actions never outlive it.
    watchVideoBtn->addTarget(
        this, [this](UIControl&) { tapSeeVideoBtn(); }, UIControlEventTouchUpInside);
    popContentV->addSubview(watchVideoBtn);

    cancelBtn = UIButton::buttonWithType(UIButtonType::Custom);
    const UIImagePtr closeImage = UIImage::imageNamed("unlock_close_img");
    cancelBtn->setImage(closeImage, UIControlStateNormal);
    const CGSize closeSize = imageSize(closeImage);
    // The extra 30 points widen the touch area to the left and below, while the right edge stays
    // on the card's: a 20 point image gives x 261 and width 50.
    cancelBtn->setFrame(
        CGRectMake(kCardWidth - closeSize.width - 30, 0, closeSize.width + 30, closeSize.height + 30));
    cancelBtn->addTarget(
        this, [this](UIControl&) { tapCloseView(); }, UIControlEventTouchUpInside);
    popContentV->addSubview(cancelBtn);
    UIViewScreenFit::fitCardToScreen(*popContentV);
}

void DownVideoView::tapCloseView() {
    QVAnalysisMgr::qvUmengClickEvent(kEventId, "点击关闭按钮次数");
    // Holds the view until the handler returns, since the removal may drop the last other
    // reference.
    auto keep = shared_from_this();
    setHidden(true);
    removeFromSuperview();
}

void DownVideoView::tapSeeVideoBtn() {
    QVAnalysisMgr::qvUmengClickEvent(kEventId, "点击观看广告按钮次数");
    // The owner may hold no reference; the block still runs after the prompt has left the screen.
    auto keep = shared_from_this();
    setHidden(true);
    removeFromSuperview();
    if (tapSeeVideoBtnActionBlock) tapSeeVideoBtnActionBlock(true);
}

// Grows the button to 1.1 in one second and back in the next, without end. The constructor does
// not start it, and the fixed key makes a second call replace the running pulse.
void DownVideoView::addBtnScaleAnimation() {
    auto pulse = CAKeyframeAnimation::animationWithKeyPath("transform.scale");
    pulse->values = {1.0, 1.1};
    pulse->duration = 1;
    pulse->autoreverses = true;
    pulse->repeatCount = HUGE_VALF;
    watchVideoBtn->layer()->addAnimation(pulse, "changeBtnSize");
}
