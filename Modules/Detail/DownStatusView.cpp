/*
 * Shows the result of a download or save either as a short toast or as a pop-up card with an album
 * link, a tutorial and four share targets. Two factories create the object first and build its
 * contents afterwards, because the toast's timer needs a view that a shared_ptr already owns. The
 * toast leaves by its timer; the card leaves by its close button, or a fixed delay after another
 * button has been tapped. All of these end in hidenView. The share buttons send an image composed
 * by a hidden helper view that only the card has.
 */
#include "Detail/DownStatusView.hpp"

#include "Common/UIButtonCustomBtn.hpp"
#include "Common/UIColorHex.hpp"
#include "Common/UILabelCustomLabInit.hpp"
#include "Common/UIViewScreenFit.hpp"
#include "Foundation/DispatchQueue.hpp"
#include "Foundation/WeakSelf.hpp"
#include "MineShare/MyTutorialViewController.hpp"
#include "MineShare/ShareMgr.hpp"
#include "UIKit/CAGradientLayer.hpp"
#include "UIKit/UIApplication.hpp"

namespace {

// Channels run from 0 to 255; alpha is passed on as it is, from 0 to 1.
UIColorPtr rgb(double r, double g, double b, double alpha = 1) {
    return UIColor::colorWithRed(r / 255.0, g / 255.0, b / 255.0, alpha);
}

// A picture that failed to load counts as zero by zero, so what follows it moves up instead of
// reading a null image.
CGSize imageSize(const UIImagePtr& image) {
    return image ? image->size() : CGSizeZero;
}

// Lets the text wrap at the given width and returns the height it then needs; 1e6 acts as no
// limit.
CGFloat fittedHeight(const UILabelPtr& label, CGFloat width) {
    return label->sizeThatFits({width, 1e6}).height;
}

// Unlimited both ways, so the text is measured without wrapping; used where a frame has to hug its
// text.
CGSize fittedSize(const UILabelPtr& label) {
    return label->sizeThatFits({1e6, 1e6});
}

UIButtonPtr titleButton(const std::string& title, CGFloat fontSize, const UIColorPtr& color) {
    return UIButtonCustomBtn::BtnInitWithBGName("", title, color, "", fontSize, nullptr);
}

}  // namespace

// Builds nothing: each factory sets the values its contents depend on and then fills the view.
DownStatusView::DownStatusView(const CGRect& frame) : UIView(frame) {}

// A toast released early still has a timer waiting; the card never starts one, hence the check.
DownStatusView::~DownStatusView() {
    if (hideTimer_) hideTimer_->invalidate();
}

// Compares whole strings, so a longer message that merely contains one of these texts does not
// count as a failure.
bool DownStatusView::isFailureText(const std::string& text) {
    return text == "下载失败" || text == "保存失败";
}

// --- Toast --------------------------------------------------------------------------------------------

DownStatusViewPtr DownStatusView::initDownStatusInSuccessWithFrame(const CGRect& frame, bool status,
                                                                   int hiddenTime,
                                                                   const std::string& statusLabText) {
    auto view = std::make_shared<DownStatusView>(frame);
    view->hiddenViewTime = hiddenTime;
    // A failure text overrides the flag: status true with "保存失败" still gives the failure icon.
    // Status false gives it with any text.
    view->statusSuccess = status && !isFailureText(statusLabText);
    view->setBackgroundColor(UIColor::clearColor());
    // Must follow the line that sets statusSuccess, since the icon is chosen while building; in
    // the same way the timer reads hiddenViewTime when it starts.
    view->createDownFinish();
    view->createScheduleTimer();
    // Replaces the wording the label was built and measured with; its frame stays as it was.
    view->statusLab->setText(statusLabText);
    return view;
}

void DownStatusView::createDownFinish() {
    const CGSize size = bounds().size;
    coverV = std::make_shared<UIView>(CGRectMake(
        (size.width - kToastWidth) / 2, (size.height - kToastHeight) / 2, kToastWidth, kToastHeight));
    coverV->setBackgroundColor(UIColor::colorWithWhite(0, 0.7));
    coverV->layer()->setCornerRadius(3);
    coverV->setClipsToBounds(true);
    addSubview(coverV);

    statusIV = std::make_shared<UIImageView>(
        UIImage::imageNamed(statusSuccess ? kSuccessIconName : kFailureIconName));
    const CGSize icon = imageSize(statusIV->image());
    // The icon's middle lies 8 above the toast's middle to leave room for the text: an icon 30
    // high starts 23 above the middle and ends 7 below it.
    const CGFloat iconCentreY = kToastHeight / 2 - 8;
    statusIV->setFrame(
        CGRectMake((kToastWidth - icon.width) / 2, iconCentreY - icon.height / 2, icon.width, icon.height));
    coverV->addSubview(statusIV);

    // This wording only gives the label a height to measure; the factory puts the real text in
    // afterwards.
    statusLab = UILabelCustomLabInit::InitLabWithBGColor("", UIColor::whiteColor(), "", 12, "下载成功",
                                                         NSTextAlignment::Center);
    statusLab->setFrame(CGRectMake(0, CGRectGetMaxY(statusIV->frame()) + 11, kToastWidth,
                                   fittedHeight(statusLab, kToastWidth)));
    coverV->addSubview(statusLab);
}

// The timer runs once and holds the view weakly, so a toast that its host drops early is not kept
// alive by it.
void DownStatusView::createScheduleTimer() {
    auto weak = weakOf(this);
    hideTimer_ = NSTimer::scheduledTimer(hiddenViewTime, /*repeats=*/false, [weak](NSTimer&) {
        if (auto self = weak.lock()) self->hidenView();
    });
}

void DownStatusView::hidenView() {
    // Stopped and cleared, so that closing by another way leaves no timer behind and a second call
    // finds nothing to stop. On the card it is null from the start.
    if (hideTimer_) {
        hideTimer_->invalidate();
        hideTimer_.reset();
    }
    // Neither change animates, so the view goes at once.
    auto keep = shared_from_this();
    setHidden(true);
    removeFromSuperview();
}

// --- Pop-up -------------------------------------------------------------------------------------------

DownStatusViewPtr DownStatusView::initDownStatusCombainWithFrame(const CGRect& frame,
                                                                 const UIViewControllerPtr& rootVC,
                                                                 const std::string& shareImgStr) {
    auto view = std::make_shared<DownStatusView>(frame);
    view->rootVC = rootVC;
    view->createDownFinishCombainShare();
    // Never shown: it only composes the share image.
    view->shareV = ShareCustomizeView::initWithFrameShareImgStr(view->bounds(), shareImgStr);
    view->shareV->setHidden(true);
    // It has to exist before a share button is tapped, since the share actions take their image
    // from it at that moment.
    view->addSubview(view->shareV);
    return view;
}

// Places the card's contents in one downward chain, each frame starting from the bottom of an
// earlier one. Moving or resizing an element therefore shifts everything below it.
void DownStatusView::createDownFinishCombainShare() {
    const CGSize size = bounds().size;
    coverV = std::make_shared<UIView>(CGRectMake(0, 0, size.width, size.height));
    coverV->setBackgroundColor(UIColor::colorWithWhite(0, 0.3));
    addSubview(coverV);

    // The card is a sibling above the cover, not its child, so the cover can change without
    // touching the card.
    statusContentV = std::make_shared<UIView>(
        CGRectMake((size.width - kCardWidth) / 2, (size.height - kCardHeight) / 2, kCardWidth, kCardHeight));
    // White at the bottom, pink at the top.
    auto gradient =
        UIColorHex::setGradualChangingColor(CGRectMake(0, 0, kCardWidth, kCardHeight), UIColor::whiteColor(),
                                            rgb(255, 225, 240), CGPointMake(0.5, 1), CGPointMake(0.5, 0));
    // Index 0 keeps the gradient behind all the controls, and clipping to bounds cuts it to the
    // rounded corners.
    statusContentV->layer()->insertSublayerAtIndex(gradient, 0);
    statusContentV->layer()->setCornerRadius(15);
    statusContentV->setClipsToBounds(true);
    addSubview(statusContentV);

    closeBtn = UIButton::buttonWithType(UIButtonType::Custom);
    const UIImagePtr closeImage = UIImage::imageNamed(kCloseImageName);
    closeBtn->setImage(closeImage, UIControlStateNormal);
    const CGSize closeSize = imageSize(closeImage);
    // The image gets 32 extra points each way as touch area, ending flush with the card's right
    // edge. Its height also counts in the chain: a 20-point image puts topIV at y 52.
    closeBtn->setFrame(
        CGRectMake(kCardWidth - closeSize.width - 32, 0, closeSize.width + 32, closeSize.height + 32));
    statusContentV->addSubview(closeBtn);

    topIV = std::make_shared<UIImageView>(UIImage::imageNamed(kTopImageName));
    const CGSize topSize = imageSize(topIV->image());
    topIV->setFrame(CGRectMake((kCardWidth - topSize.width) / 2, CGRectGetMaxY(closeBtn->frame()),
                               topSize.width, topSize.height));
    statusContentV->addSubview(topIV);

    topLab = UILabelCustomLabInit::InitLabWithBGColor("", rgb(5, 5, 13), "", 18, kTitleText,
                                                      NSTextAlignment::Center);
    topLab->setFrame(
        CGRectMake(0, CGRectGetMaxY(topIV->frame()) + 12, kCardWidth, fittedHeight(topLab, kCardWidth)));
    statusContentV->addSubview(topLab);

    jumpToAlbumBtn = titleButton(kJumpToAlbumText, 18, rgb(254, 46, 141));
    const CGSize jumpSize = fittedSize(jumpToAlbumBtn->titleLabel());
    // The frame is exactly as large as the title, because the underline below takes its width and
    // position from it.
    jumpToAlbumBtn->setFrame(
        CGRectMake(95, CGRectGetMaxY(topLab->frame()) + 30, jumpSize.width, jumpSize.height));
    statusContentV->addSubview(jumpToAlbumBtn);

    jumpToAlbumLineIV = std::make_shared<UIImageView>();
    jumpToAlbumLineIV->setBackgroundColor(rgb(254, 46, 141));
    const CGRect jump = jumpToAlbumBtn->frame();
    // This underline lies in the card, so it uses the card's coordinates: 1 high, starting 2 above
    // the button's bottom.
    jumpToAlbumLineIV->setFrame(CGRectMake(jump.origin.x, CGRectGetMaxY(jump) - 2, jump.size.width, 1));
    statusContentV->addSubview(jumpToAlbumLineIV);

    setTutorialBtn = titleButton(kSetTutorialText, 12, rgb(153, 153, 153));
    const CGSize tutorialSize = fittedSize(setTutorialBtn->titleLabel());
    // The smaller text stands 10 to the right and shares the larger one's bottom edge: if that
    // edge is at 200 and this text is 15 high, y is 185.
    setTutorialBtn->setFrame(CGRectMake(CGRectGetMaxX(jump) + 10, CGRectGetMaxY(jump) - tutorialSize.height,
                                        tutorialSize.width, tutorialSize.height));
    setTutorialLineIV = std::make_shared<UIImageView>();
    setTutorialLineIV->setBackgroundColor(rgb(153, 153, 153));
    // Unlike the first underline this one is a child of its button, so it starts at x 0 and counts
    // from the button's own height.
    setTutorialLineIV->setFrame(CGRectMake(0, tutorialSize.height - 2, tutorialSize.width, 1));
    setTutorialBtn->addSubview(setTutorialLineIV);
    statusContentV->addSubview(setTutorialBtn);

    lineIV = std::make_shared<UIImageView>();
    lineIV->setBackgroundColor(rgb(95, 54, 117, 0.2));
    lineIV->setFrame(CGRectMake(0, CGRectGetMaxY(jump) + 22, kCardWidth, 1));
    statusContentV->addSubview(lineIV);

    bottomLab = UILabelCustomLabInit::InitLabWithBGColor("", rgb(68, 72, 84), "", 15, kShareInviteText,
                                                         NSTextAlignment::Center);
    bottomLab->setFrame(
        CGRectMake(0, CGRectGetMaxY(lineIV->frame()) + 21, kCardWidth, fittedHeight(bottomLab, kCardWidth)));
    statusContentV->addSubview(bottomLab);

    // Four 50-point targets 27.4 apart, the Moments one ending 13.7 left of the card's centre.
    const CGFloat rowY = CGRectGetMaxY(bottomLab->frame()) + 18;
    // Measured from the card's centre, the four targets start at -141.1, -63.7, 13.7 and 91.1. The
    // last ends at 141.1, so the row of 4 x 50 + 3 x 27.4 = 282.2 is centred.
    const CGFloat momentsX = kCardWidth / 2 - 13.7 - 50;
    auto target = [&](const char* imageName, CGFloat x) {
        auto button = UIButton::buttonWithType(UIButtonType::Custom);
        button->setBackgroundImage(UIImage::imageNamed(imageName), UIControlStateNormal);
        button->setFrame(CGRectMake(x, rowY, 50, 50));
        return button;
    };
    // Reads the button's frame, so the target must be placed first. The caption is centred under
    // it and may be wider than its 50 points.
    auto caption = [&](const char* text, const UIButtonPtr& button) {
        auto label = UILabelCustomLabInit::InitLabWithBGColor("", rgb(51, 51, 51), "", 12, text,
                                                              NSTextAlignment::Center);
        const CGSize fitted = fittedSize(label);
        label->setFrame(CGRectMake(CGRectGetMidX(button->frame()) - fitted.width / 2,
                                   CGRectGetMaxY(button->frame()) + 5, fitted.width, fitted.height));
        return label;
    };
    wechatBtn = target("share_wechat_img", momentsX - 27.4 - 50);
    wechatCircleFriendBtn = target("share_wechat_circlefriend", momentsX);
    qqBtn = target("share_qq_img", momentsX + 50 + 27.4);
    qqCircleFriendBtn = target("share_qq_circlefriend", momentsX + 2 * (50 + 27.4));
    wechatLab = caption("微信", wechatBtn);
    wechatCircleFriendLab = caption("朋友圈", wechatCircleFriendBtn);
    qqLab = caption("QQ", qqBtn);
    qqCircleFriendLab = caption("QQ空间", qqCircleFriendBtn);
    for (auto [button, label] :
         {std::pair{wechatBtn, wechatLab}, std::pair{wechatCircleFriendBtn, wechatCircleFriendLab},
          std::pair{qqBtn, qqLab}, std::pair{qqCircleFriendBtn, qqCircleFriendLab}}) {
        statusContentV->addSubview(button);
        statusContentV->addSubview(label);
    }
    // Comes after all frames are set: the card is scaled as a whole, and the positions inside it
    // keep their unscaled values.
    UIViewScreenFit::fitCardToScreen(*statusContentV);

    // The buttons live inside this view, so their actions never outlive it.
    closeBtn->addTarget(
        this, [this](UIControl&) { tapCloseBtnAction(); }, UIControlEventTouchUpInside);
    bind(jumpToAlbumBtn, &DownStatusView::tapJumpToAlbumBtnAction);
    bind(setTutorialBtn, &DownStatusView::tapSetTutorialBtnAction);
    bind(wechatBtn, &DownStatusView::tapWechatBtnAction);
    bind(wechatCircleFriendBtn, &DownStatusView::tapWechatCircleFriendBtnAction);
    bind(qqBtn, &DownStatusView::tapQqBtnAction);
    bind(qqCircleFriendBtn, &DownStatusView::tapQqCircleFriendBtnAction);
}

// Gives a button its action together with the delayed close, so the action methods need not close
// anything themselves.
void DownStatusView::bind(const UIButtonPtr& button, void (DownStatusView::*action)()) {
    button->addTarget(
        this, [this, action](UIControl&) { actThenClose(action); }, UIControlEventTouchUpInside);
}

void DownStatusView::actThenClose(void (DownStatusView::*action)()) {
    auto weak = weakOf(this);
    // Scheduled before the action runs, so the delay counts from the tap even if composing an
    // image takes a while. The view closes whatever the action achieves, and after two taps the
    // earlier schedule closes it.
    DispatchQueue::main()->after(kCloseDelay, [weak] {
        if (auto self = weak.lock()) self->hidenView();
    });
    (this->*action)();
}

void DownStatusView::tapCloseBtnAction() {
    hidenView();
}

void DownStatusView::tapJumpToAlbumBtnAction() {
    auto& application = UIApplication::sharedApplication();
    // Where the system cannot open the address nothing happens here, and the result of opening is
    // ignored; the delayed close follows in both cases.
    if (application.canOpenURL(kPhotosURL)) application.openURL(kPhotosURL, {}, [](bool) {});
}

void DownStatusView::tapSetTutorialBtnAction() {
    // The controller is held weakly, so the pop-up does not keep its host screen alive; once that
    // is gone, the tap presents nothing.
    auto presenter = rootVC.lock();
    if (!presenter) return;
    auto tutorial = std::make_shared<MyTutorialViewController>();
    tutorial->modalPresentationStyle = UIModalPresentationStyle::FullScreen;
    // Presented by the host controller and not by this view, so the tutorial stays up when the
    // pop-up closes shortly after.
    presenter->presentViewController(tutorial, true);
}

void DownStatusView::tapWechatShareWithType(bool type) {
    // The image is composed afresh on each tap. Without a shareV, as on a toast, null is passed
    // on.
    ShareMgr::tapWechatShareWithType(type, shareV ? shareV->executeCombineShareImg() : nullptr);
}

void DownStatusView::tapWechatBtnAction() {
    // True belongs to the button captioned "微信", false to the one captioned "朋友圈"; swapping them
    // would send the image to the other target.
    tapWechatShareWithType(true);
}

void DownStatusView::tapWechatCircleFriendBtnAction() {
    tapWechatShareWithType(false);
}

void DownStatusView::tapQqBtnAction() {
    // QQ and QQ空间 have separate calls instead of a flag, but get their image in the same way as
    // the two above.
    ShareMgr::shareToQQWithImg(shareV ? shareV->executeCombineShareImg() : nullptr);
}

void DownStatusView::tapQqCircleFriendBtnAction() {
    ShareMgr::shareToQZoneWithImg(shareV ? shareV->executeCombineShareImg() : nullptr);
}
