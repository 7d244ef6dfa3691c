/*
 * Builds looping loading and hint animations and puts them into views the caller supplies. Some
 * calls make a new view for the display, while others refill a holder view that the caller keeps
 * and passes in again. Shared helpers scale, centre and box the animation, and each display call
 * then sets its final frame. The remove and hide calls end a display on the main queue, after they
 * have returned.
 */
#include "Common/QVLottieMgr.hpp"

#include "Common/UILabelCustomLabInit.hpp"
#include "Foundation/DispatchQueue.hpp"
#include "Graphics/UIFont.hpp"

namespace {

UIColorPtr rgb(double r, double g, double b) {
    return UIColor::colorWithRed(r / 255.0, g / 255.0, b / 255.0, 1);
}

// An element of the size centred in a rectangle of width W and height H.
CGRect centred(CGSize size, CGSize in) {
    // The origin is relative to the enclosing view: 162 by 117 in 375 by 667 gives (106.5, 275). A
    // larger element gets a negative origin and overhangs equally on both sides.
    return CGRectMake((in.width - size.width) / 2, (in.height - size.height) / 2, size.width, size.height);
}

void removeAllSubviews(UIView& view) {
    // Loops over a copy, because each removal changes the view's own list of children.
    const auto subviews = view.subviews();
    for (const auto& subview : subviews) subview->removeFromSuperview();
}

}  // namespace

// The result lies at (0, 0) with its natural size divided by divisor, so 300 by 300 with divisor 3
// becomes 100 by 100. Callers read that size from the frame before placing it.
LottieAnimationViewPtr QVLottieMgr::loopingAnimation(const std::string& name, CGFloat divisor) {
    auto animation = LottieAnimationView::animationNamed(name);
    const CGSize natural = animation->frame().size;
    animation->setFrame(CGRectMake(0, 0, natural.width / divisor, natural.height / divisor));
    animation->loopAnimation = true;
    animation->playWithCompletion([](bool) {});
    return animation;
}

UIViewPtr QVLottieMgr::darkBox(const CGRect& frame) {
    auto box = std::make_shared<UIView>(frame);
    box->setBackgroundColor(rgb(52, 45, 58));
    box->layer()->setCornerRadius(10);
    // Besides rounding the corners, this cuts off the parts of an animation placed beyond the box.
    box->setClipsToBounds(true);
    return box;
}

UILabelPtr QVLottieMgr::boxLabel(const std::string& text, CGFloat width) {
    auto label = UILabelCustomLabInit::InitLabWithBGColor("", rgb(225, 221, 227), "", 16, text,
                                                          NSTextAlignment::Center);
    label->sizeToFit();
    // Only the height from sizeToFit is kept; the label then spans the given width, so that its
    // centred text sits in the middle of the box.
    CGRect frame = label->frame();
    frame.size.width = width;
    label->setFrame(frame);
    return label;
}

UIViewPtr QVLottieMgr::addLottieLoadingWithLottieView(const UIViewPtr& oldView, const CGRect& lottieViewFrame,
                                                      const UIViewPtr& superView) {
    // The previous container goes first, so passing back the last returned view keeps displays
    // from piling up. With no superView the new container is returned unattached.
    if (oldView) oldView->removeFromSuperview();
    auto container = std::make_shared<UIView>(lottieViewFrame);
    if (superView) superView->addSubview(container);
    auto animation = loopingAnimation("loading", 3);
    animation->setFrame(centred(animation->frame().size, lottieViewFrame.size));
    container->addSubview(animation);
    return container;
}

UIViewPtr QVLottieMgr::addPaperDetailLoadingLottieLoadingWithLottieView(const UIViewPtr& loadingView,
                                                                        const CGRect& lottieViewFrame,
                                                                        const UIViewPtr& superView) {
    if (!loadingView) return nullptr;
    loadingView->setHidden(false);
    if (superView) {
        // Adding the view again makes it the topmost child of superView, above siblings added
        // since the last display.
        loadingView->removeFromSuperview();
        superView->addSubview(loadingView);
    }
    // The holder is reused between displays, so without this each call would stack another
    // animation in it.
    removeAllSubviews(*loadingView);
    auto animation = loopingAnimation("loading", 3);
    animation->setFrame(centred(animation->frame().size, lottieViewFrame.size));
    loadingView->addSubview(animation);
    return loadingView;
}

UIViewPtr QVLottieMgr::addSettinglLottieLoadingWithLottieView(const UIViewPtr& loadingView,
                                                              const CGRect& lottieViewFrame,
                                                              const UIViewPtr& superView) {
    if (!loadingView) return nullptr;
    loadingView->setHidden(false);
    if (superView) {
        loadingView->removeFromSuperview();
        superView->addSubview(loadingView);
    }
    removeAllSubviews(*loadingView);

    const CGSize boxSize{162, 117};
    auto box = darkBox(centred(boxSize, lottieViewFrame.size));
    loadingView->addSubview(box);

    auto animation = loopingAnimation("loadingRound", 3);
    const CGSize size = animation->frame().size;
    // The animation's own margin stands above the box's top, which clips it.
    animation->setFrame(CGRectMake((boxSize.width - size.width) / 2, -25, size.width, size.height));
    box->addSubview(animation);

    auto label = boxLabel(kMakingText, boxSize.width);
    // The label overlaps the bottom 26 points of the animation's frame: an animation 120 high ends
    // at 95, and the label starts at 69.
    label->setFrame(
        CGRectMake(0, CGRectGetMaxY(animation->frame()) - 26, boxSize.width, label->frame().size.height));
    box->addSubview(label);
    return loadingView;
}

void QVLottieMgr::addLivePaperDownLoadingWithLottieView(const UIViewPtr& loadingView, const UIViewPtr&) {
    if (!loadingView) return;
    loadingView->setHidden(false);
    // A holder that already has content is only shown again, which keeps its present animation
    // instead of adding a second one.
    if (!loadingView->subviews().empty()) return;
    auto animation = loopingAnimation("loading", 3);
    animation->setFrame(centred(animation->frame().size, loadingView->frame().size));
    loadingView->addSubview(animation);
}

void QVLottieMgr::watchDodoradaduVideoLoadingLottieWithSuperView(const UIViewPtr& superView, bool isSecret) {
    if (!superView) return;
    const CGSize boxSize{174, 117};
    auto box = darkBox(centred(boxSize, superView->frame().size));
    superView->addSubview(box);

    auto label = boxLabel(isSecret ? kUnlockVideoText : kDownloadVideoText, boxSize.width);
    const CGFloat height = label->frame().size.height;
    // Pins the label's bottom edge at 97.5 whatever its height: a height of 20 gives a top of
    // 77.5, leaving 19.5 points below it in the box.
    label->setFrame(CGRectMake(0, 97.5 - height, boxSize.width, height));
    box->addSubview(label);

    auto animation = loopingAnimation("loading", 3);
    const CGSize size = animation->frame().size;
    animation->setFrame(CGRectMake(-20, -60, size.width, size.height));
    box->addSubview(animation);
}

void QVLottieMgr::showIdfaRedictLottieWithSuperView(const UIViewPtr& superView, CGFloat lottieFrameY) {
    if (!superView) return;
    auto animation = loopingAnimation("idfaredict", 1);
    // The fixed 200 by 200 frame replaces the natural size; in a parent 375 wide, x is 87.5.
    animation->setFrame(CGRectMake((superView->frame().size.width - 200) / 2, lottieFrameY, 200, 200));
    superView->addSubview(animation);
}

UIViewPtr QVLottieMgr::addScrollGestureWithLottieSuperView(const UIViewPtr& superView) {
    if (!superView) return nullptr;
    auto overlay = std::make_shared<UIView>(superView->frame());
    overlay->setBackgroundColor(UIColor::colorWithWhite(0, 0.4));
    // With interaction off, touches pass through the dimmed overlay to the views beneath it.
    overlay->setUserInteractionEnabled(false);
    overlay->multipleTouchEnabled = false;
    superView->addSubview(overlay);

    auto animation = loopingAnimation("scrollgesture", 2);
    animation->setFrame(centred(animation->frame().size, superView->frame().size));
    animation->setUserInteractionEnabled(false);
    animation->multipleTouchEnabled = false;
    overlay->addSubview(animation);
    return overlay;
}

void QVLottieMgr::removeLottieLoadingViewWithLottieView(const UIViewPtr& view) {
    if (!view) return;
    // View changes belong on the main thread, so this may be called from another one. The captured
    // pointer keeps the view alive until the block runs.
    DispatchQueue::main()->async([view] { view->removeFromSuperview(); });
}

void QVLottieMgr::hiddenLottieLoadingViewWithLottieView(const UIViewPtr& view) {
    if (!view) return;
    // The view stays in its parent with its children, so a later display call can unhide the same
    // holder.
    DispatchQueue::main()->async([view] { view->setHidden(true); });
}
