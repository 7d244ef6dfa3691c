/*
 * Builds one of two result cards inside a dimmed full-size cover and takes the whole view off its
 * superview when a timer or a button closes it. Each create method works from top to bottom:
 * cover, card, picture, text, buttons, ad container, with frames derived from the one placed
 * before. The card is then scaled to the screen, and the button actions and the close timer come
 * last. A later ad height changes only the card's bounds and centre, so the scale set earlier
 * stays in force. The timers hold the view weakly, so it has to be owned by a shared_ptr.
 */
#include "Detail/CollectSuccessView.hpp"

#include "Common/ToolMgr.hpp"
#include "Common/UIButtonCustomBtn.hpp"
#include "Common/UILabelCustomLabInit.hpp"
#include "Common/UIViewScreenFit.hpp"
#include "Foundation/WeakSelf.hpp"
#include "Graphics/UIFont.hpp"
#include "UIKit/CAGradientLayer.hpp"

namespace {

// Takes channels from 0 to 255 and divides them down to 0 to 1, so 51 becomes 0.2; alpha is fixed
// at 1.
UIColorPtr rgb(double r, double g, double b) {
    return UIColor::colorWithRed(r / 255.0, g / 255.0, b / 255.0, 1);
}

// A picture that did not load counts as zero by zero, so the frames derived from it collapse
// instead of dereferencing null.
CGSize imageSize(const UIImagePtr& image) {
    return image ? image->size() : CGSizeZero;
}

// The height of 1e6 stands for no limit: the text wraps at the given width and reports the height
// it needs.
CGFloat fittedHeight(const UILabelPtr& label, CGFloat width) {
    return label->sizeThatFits({width, 1e6}).height;
}

}  // namespace

void CollectSuccessView::makeCover() {
    successCoverView = std::make_shared<UIView>(bounds());
    successCoverView->setBackgroundColor(UIColor::colorWithWhite(0, 0.2));
    addSubview(successCoverView);
}

// The weak capture keeps a pending timer from holding the view alive; if the view has gone by
// then, the block does nothing.
void CollectSuccessView::closeAfter(double seconds) {
    auto weak = weakOf(this);
    closeTimers_.push_back(NSTimer::scheduledTimer(seconds, /*repeats=*/false, [weak](NSTimer&) {
        if (auto self = weak.lock()) self->tapCloseBtnAction();
    }));
}

// Stops timers that are still waiting, for example after the user closed the card by hand before
// the delay ran out.
CollectSuccessView::~CollectSuccessView() {
    for (const auto& timer : closeTimers_) timer->invalidate();
}

void CollectSuccessView::tapCloseBtnAction() {
    // Removal can drop the last outside reference, so this local one keeps the object alive until
    // the method returns. A timer still pending on a view held elsewhere comes through here again
    // and repeats both steps.
    auto keep = shared_from_this();
    setHidden(true);
    removeFromSuperview();
}

// Reads successViewWidth and isCollectSuccess while building, so both must be set before the call;
// changing isCollectSuccess later alters neither picture nor text.
void CollectSuccessView::createCollectOrDownSuccessView() {
    makeCover();
    const CGFloat width = cardWidth();
    const CGSize size = bounds().size;
    contentView = std::make_shared<UIView>(CGRectMake(
        (size.width - width) / 2, (size.height - kResultCardHeight) / 2, width, kResultCardHeight));
    contentView->setBackgroundColor(rgb(52, 45, 58));
    contentView->layer()->setCornerRadius(5);
    // Clipping stays off because the picture reaches outside the card: at the default width of 295
    // it runs from x -12 to 307 and starts 66.5 above the top edge.
    contentView->setClipsToBounds(false);
    successCoverView->addSubview(contentView);

    // The picture stands out above the card.
    topIV = std::make_shared<UIImageView>(
        UIImage::imageNamed(isCollectSuccess ? "collect_success_img" : "down_success_img"));
    topIV->setFrame(CGRectMake(-12, -66.5, width + 24, imageSize(topIV->image()).height));
    contentView->addSubview(topIV);

    closeBtn = UIButton::buttonWithType(UIButtonType::Custom);
    const UIImagePtr closeImage = UIImage::imageNamed("setting_close_img");
    closeBtn->setImage(closeImage, UIControlStateNormal);
    const CGSize closeSize = imageSize(closeImage);
    // The touch area is 32 larger than the image each way and ends flush with the card's right
    // edge: a 20-point image on a 295 card gives x 243 and width 52.
    closeBtn->setFrame(
        CGRectMake(width - closeSize.width - 32, 0, closeSize.width + 32, closeSize.height + 32));
    contentView->addSubview(closeBtn);

    alertLab = UILabelCustomLabInit::InitLabWithBGColor("", UIColor::whiteColor(), "", 18,
                                                        isCollectSuccess ? "收藏成功" : "下载成功",
                                                        NSTextAlignment::Center);
    alertLab->setFrame(
        CGRectMake(0, CGRectGetMaxY(topIV->frame()) + 6, width, fittedHeight(alertLab, width)));
    contentView->addSubview(alertLab);

    successBtn = UIButtonCustomBtn::BtnInitWithBGName("", "我知道了", UIColor::whiteColor(), "", 16, nullptr);
    successBtn->setFrame(CGRectMake((width - 200) / 2, CGRectGetMaxY(alertLab->frame()) + 6, 200, 44));
    successBtn->layer()->setCornerRadius(5);
    successBtn->setClipsToBounds(true);
    // Index 0 puts the gradient beneath the title, and the clipping above rounds its corners with
    // the button's.
    successBtn->layer()->insertSublayerAtIndex(
        ToolMgr::setGradualChangingColor(CGRectMake(0, 0, 200, 44), rgb(213, 127, 248), rgb(101, 116, 254),
                                         CGPointMake(1, 0.5), CGPointMake(0, 0.5)),
        0);
    contentView->addSubview(successBtn);

    adFeedContainView = std::make_shared<UIView>();
    const CGFloat adTop = CGRectGetMaxY(successBtn->frame()) + 6;
    // The container takes what is left down to 8 above the card's bottom. With adTop at 190 that
    // is 239.5 - 8 - 190 = 41.5; a taller picture or text could make it negative, so it stops at
    // 0.
    adFeedContainView->setFrame(
        CGRectMake(8, adTop, width - 16, std::max<CGFloat>(0, kResultCardHeight - 8 - adTop)));
    contentView->addSubview(adFeedContainView);
    fitToScreen();

    // The buttons live inside this view, so their actions never outlive it.
    closeBtn->addTarget(
        this, [this](UIControl&) { tapCloseBtnAction(); }, UIControlEventTouchUpInside);
    successBtn->addTarget(
        this, [this](UIControl&) { tapSuccessBtnAction(); }, UIControlEventTouchUpInside);
    closeAfter(kCloseDelay);
}

// With needDelay false no timer is started, which leaves the closing time to the caller. This card
// is built at kDefaultWidth whatever successViewWidth says.
void CollectSuccessView::createCollectViewUIWithNeedDelay(bool needDelay) {
    makeCover();
    const CGFloat width = kDefaultWidth;
    const CGSize size = bounds().size;
    contentView = std::make_shared<UIView>(CGRectMake(
        (size.width - width) / 2, (size.height - kCollectCardHeight) / 2, width, kCollectCardHeight));
    contentView->setBackgroundColor(rgb(51, 45, 57));
    contentView->layer()->setCornerRadius(9);
    contentView->setClipsToBounds(false);
    successCoverView->addSubview(contentView);

    topIV = std::make_shared<UIImageView>(UIImage::imageNamed("collect_success_topimg2"));
    const CGSize topSize = imageSize(topIV->image());
    topIV->setFrame(CGRectMake((width - topSize.width) / 2, -13.5, topSize.width, topSize.height));
    contentView->addSubview(topIV);

    collectLab = UILabelCustomLabInit::InitLabContainBoldWithBGColor(
        UIColor::clearColor(), UIColor::whiteColor(), "", 14, true, "收藏成功", NSTextAlignment::Center);
    collectLab->setFrame(
        CGRectMake(0, CGRectGetMaxY(topIV->frame()) + 14, width, fittedHeight(collectLab, width)));
    contentView->addSubview(collectLab);

    closeBtn = UIButton::buttonWithType(UIButtonType::Custom);
    const UIImagePtr closeImage = UIImage::imageNamed("collect_success_close");
    closeBtn->setImage(closeImage, UIControlStateNormal);
    const CGSize closeSize = imageSize(closeImage);
    closeBtn->setFrame(
        CGRectMake(width - closeSize.width - 16, 0, closeSize.width + 16, closeSize.height + 13));
    contentView->addSubview(closeBtn);

    adFeedContainView = std::make_shared<UIView>();
    const CGFloat adTop = CGRectGetMaxY(collectLab->frame()) + 10;
    // Same rule as on the result card, with margins of 10 at the sides and 12 at the bottom, and
    // never less than 0 high.
    adFeedContainView->setFrame(
        CGRectMake(10, adTop, width - 20, std::max<CGFloat>(0, kCollectCardHeight - 12 - adTop)));
    contentView->addSubview(adFeedContainView);
    fitToScreen();

    closeBtn->addTarget(
        this, [this](UIControl&) { tapCloseBtnAction(); }, UIControlEventTouchUpInside);
    if (needDelay) closeAfter(kCloseDelay);
}

void CollectSuccessView::createCollectViewUIWithCollectLabText(const std::string& text, int hiddenTime) {
    // Passing false matters: with the standard timer running too, a hiddenTime above 2 would be
    // cut short at 2 seconds.
    createCollectViewUIWithNeedDelay(false);
    // Only the text changes; the label keeps the frame measured for the standard wording, and the
    // ad container below keeps its place.
    collectLab->setText(text);
    closeBtn->setHidden(true);
    closeAfter(hiddenTime);
}

// Must run after topIV has its frame, since the union of card and picture decides how much room is
// needed.
void CollectSuccessView::fitToScreen() {
    // The picture standing out above the card counts as part of it.
    UIViewScreenFit::fitCardToScreen(*contentView, CGRectUnion(contentView->bounds(), topIV->frame()));
}

void CollectSuccessView::updateContentHeight(CGFloat height) {
    // An ad height that arrives before a card has been built is ignored.
    if (!contentView || !successCoverView) return;
    // Bounds and centre, so that a card scaled down to fit the screen keeps its scale.
    const CGRect frame = contentView->frame();
    const CGFloat scale = contentView->transform().a;
    const CGFloat coverHeight = successCoverView->bounds().size.height;
    contentView->setBounds(CGRectMake(0, 0, cardWidth(), height));
    // The frame is the scaled one, so half the scaled width leads from its left edge to the
    // centre. A 295 card at scale 0.8 with its edge at 42 gives 42 + 118 = 160, and the left edge
    // stays where it was.
    contentView->setCenter(CGPointMake(frame.origin.x + cardWidth() * scale / 2, coverHeight / 2));
}

void CollectSuccessView::getCollectSuccessFeedAdUpdateContentFrameWithAdHeight(float adHeight) {
    // An ad 100 high makes the card 181 high, before any scaling.
    updateContentHeight(adHeight + 73 + 8);
}

void CollectSuccessView::getFeedAdUpdateContentFrameWithAdHeight(float adHeight) {
    // Here the ad's height comes on top of the full result card: an ad 100 high gives 347.5.
    updateContentHeight(adHeight + 239.5 + 8);
}
