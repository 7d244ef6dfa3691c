/*
 * Carries one transition's controllers, views and frames to an animator and turns the animator's
 * report into a single callback. The constructor copies the frames but keeps controllers and views
 * as weak references, so the lookups lock them on each call and give null once the object is gone.
 * completeTransition closes the exchange by recording the outcome and then running the callback.
 */
#include "UIKit/UIViewControllerTransitioning.hpp"

#include <cstdio>

#include "UIKit/UIViewController.hpp"

UIViewControllerTransitionContext::UIViewControllerTransitionContext(const Setup& setup,
                                                                     std::function<void(bool)> onComplete)
    : container_(setup.container),
      fromView_(setup.fromView),
      toView_(setup.toView),
      from_(setup.from),
      to_(setup.to),
      fromInitial_(setup.fromInitial),
      fromFinal_(setup.fromFinal),
      toInitial_(setup.toInitial),
      toFinal_(setup.toFinal),
      animated_(setup.animated),
      onComplete_(std::move(onComplete)) {}

UIViewControllerPtr UIViewControllerTransitionContext::viewControllerForKey(
    UITransitionContextKey key) const {
    return key == UITransitionContextKey::From ? from_.lock() : to_.lock();
}

UIViewPtr UIViewControllerTransitionContext::viewForKey(UITransitionContextKey key) const {
    return key == UITransitionContextKey::From ? fromView_.lock() : toView_.lock();
}

CGRect UIViewControllerTransitionContext::initialFrameForViewController(const UIViewControllerPtr& c) const {
    // An expired controller also locks to null, so without the null test a null argument would
    // match it and receive its frame.
    if (c && c == from_.lock()) return fromInitial_;
    if (c && c == to_.lock()) return toInitial_;
    return CGRectZero;
}

CGRect UIViewControllerTransitionContext::finalFrameForViewController(const UIViewControllerPtr& c) const {
    if (c && c == from_.lock()) return fromFinal_;
    if (c && c == to_.lock()) return toFinal_;
    return CGRectZero;
}

void UIViewControllerTransitionContext::completeTransition(bool didComplete) {
    if (completed_) {
        std::fprintf(stderr,
                     "Warning: completeTransition: called again for a finished transition; ignored.\n");
        return;
    }
    // Both flags are set before the callback runs, so code inside it reads the final outcome and a
    // nested call stops at the check above.
    completed_ = true;
    cancelled_ = !didComplete;
    // Moved out first: the call may release whoever owns this context.
    auto done = std::move(onComplete_);
    // A moved-from std::function has an unspecified state, so it is emptied explicitly.
    onComplete_ = nullptr;
    if (done) done(didComplete);
}
