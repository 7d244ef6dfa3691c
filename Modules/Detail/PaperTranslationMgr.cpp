/*
 * Moves one picture view between a list cell's frame and the full screen while a detail screen
 * appears or leaves. The cell frame and the secret values have to be set before setShowImgUrl,
 * which chooses the picture and places it for the first zoom. animateTransition then picks the
 * direction from isViewShow, and the spring's completion block hides the picture and reports the
 * end to the transition context.
 */
#include "Detail/PaperTranslationMgr.hpp"

#include "Graphics/UIImage.hpp"
#include "UIKit/SpringAnimation.hpp"
#include "UIKit/UIImageViewWebImage.hpp"
#include "UIKit/UIScreen.hpp"
#include "UIKit/UIViewController.hpp"

namespace {

UIViewPtr viewOf(const UIViewControllerContextTransitioningPtr& context, UITransitionContextKey key) {
    if (auto view = context->viewForKey(key)) return view;
    // The presentation keeps the view out of the context (over-context styles); the animator still
    // moves it, as the platform's animators do with the controller's view.
    if (auto controller = context->viewControllerForKey(key)) return controller->view();
    // With no view, zoomIn completes at once without animating, while zoomOut still shrinks the
    // picture.
    return nullptr;
}

}  // namespace

// Made once and kept for both directions, so the zoom back reuses the picture already set.
const UIImageViewPtr& PaperTranslationMgr::showImageView() {
    if (!showImageView_) {
        showImageView_ = std::make_shared<UIImageView>();
        showImageView_->setContentMode(UIViewContentMode::ScaleAspectFill);
        showImageView_->setClipsToBounds(true);
    }
    return showImageView_;
}

void PaperTranslationMgr::setShowImgUrl(const std::string& url) {
    showImgUrl_ = url;
    const auto& imageView = showImageView();
    if (translationVCIsSecret) {
        // Stops an earlier download from arriving late and replacing the cover. Index 2 gives
        // "secret_bg_img2".
        WebImage::cancelCurrentImageLoad(*imageView);
        imageView->setImage(UIImage::imageNamed("secret_bg_img" + std::to_string(translationVCSecretIndex)));
    } else {
        WebImage::setImage(*imageView, url);
    }
    // zoomIn takes this frame as its starting point.
    imageView->setFrame(seeCellFrame);
}

double PaperTranslationMgr::transitionDuration(const UIViewControllerContextTransitioningPtr&) {
    // The springs are not given this figure: the transition ends when their completion block runs,
    // not after half a second.
    return 0.5;
}

void PaperTranslationMgr::animateTransition(
    const UIViewControllerContextTransitioningPtr& transitionContext) {
    if (!transitionContext) return;
    if (isViewShow)
        zoomIn(transitionContext);
    else
        zoomOut(transitionContext);
}

void PaperTranslationMgr::zoomIn(const UIViewControllerContextTransitioningPtr& context) {
    UIViewPtr container = context->containerView();
    UIViewPtr toView = viewOf(context, UITransitionContextToViewKey);
    if (!container || !toView) {
        // An early exit still has to complete the transition, or the platform would keep waiting
        // for it.
        context->completeTransition(true);
        return;
    }
    if (auto to = context->viewControllerForKey(UITransitionContextToViewControllerKey)) {
        const CGRect final = context->finalFrameForViewController(to);
        // An empty final frame is ignored, and the view keeps the frame it has.
        if (!CGRectIsEmpty(final)) toView->setFrame(final);
    }
    // Stays hidden until the spring ends, so the moving picture alone is seen meanwhile.
    toView->setHidden(true);
    toView->setAlpha(0);
    container->addSubview(toView);
    UIView::animateWithDuration(0.2, [toView] { toView->setAlpha(1); });

    const UIImageViewPtr& imageView = showImageView();
    imageView->setHidden(false);
    container->addSubview(imageView);

    auto spring = SpringAnimation::animationWithPropertyNamed("view.frame");
    spring->fromValue = imageView->frame();
    spring->toValue = UIScreen::mainScreen().bounds();
    spring->springBounciness = kSpringBounciness;
    spring->springSpeed = kSpringSpeed;
    std::weak_ptr<UIView> weakTo = toView;
    std::weak_ptr<UIImageView> weakImage = imageView;
    // The views are held weakly but the context strongly, so the transition is completed even if a
    // view has gone.
    spring->completionBlock = [context, weakTo, weakImage](SpringAnimation&, bool) {
        if (auto to = weakTo.lock()) to->setHidden(false);
        if (auto image = weakImage.lock()) image->setHidden(true);
        context->completeTransition(true);
    };
    SpringAnimation::addAnimation(imageView, spring, kShowKey);
}

void PaperTranslationMgr::zoomOut(const UIViewControllerContextTransitioningPtr& context) {
    UIViewPtr container = context->containerView();
    UIViewPtr fromView = viewOf(context, UITransitionContextFromViewKey);
    if (!container) {
        context->completeTransition(true);
        return;
    }
    if (fromView) {
        fromView->setAlpha(1);
        container->addSubview(fromView);
        UIView::animateWithDuration(0.2, [fromView] { fromView->setAlpha(0); });
    }

    const UIImageViewPtr& imageView = showImageView();
    if (imageView->superviewPtr() != container.get()) container->addSubview(imageView);
    // The leaving view was just added on top, so the picture is brought forward to stay visible
    // above its fade.
    container->bringSubviewToFront(imageView);
    imageView->setHidden(false);

    auto spring = SpringAnimation::animationWithPropertyNamed("view.frame");
    spring->fromValue = UIScreen::mainScreen().bounds();
    // Read when the dismissal starts, so a frame set through updateBackImgUrl before it decides
    // where the picture lands.
    spring->toValue = seeCellFrame;
    spring->springBounciness = kSpringBounciness;
    spring->springSpeed = kSpringSpeed;
    std::weak_ptr<UIImageView> weakImage = imageView;
    spring->completionBlock = [context, weakImage](SpringAnimation&, bool) {
        if (auto image = weakImage.lock()) image->setHidden(true);
        context->completeTransition(true);
    };
    SpringAnimation::addAnimation(imageView, spring, kHiddenKey);
}
