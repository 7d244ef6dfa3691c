/*
 * Drives the recognizer from pinch events of the host, which carry a cumulative scale, instead of
 * measuring the distance between fingers. Began sets the references, each move applies the change
 * since the previous event, and the end phases only set the state.
 */
#include "UIKit/UIPinchGestureRecognizer.hpp"

#include "Foundation/WeakSelf.hpp"
#include "UIKit/UIGestureArena.hpp"

CGPoint UIPinchGestureRecognizer::locationInView(const UIView* view) const {
    // A host pinch may come without touches; its centre, given in window coordinates, then takes
    // their place.
    if (numberOfTouches() > 0) return UIGestureRecognizer::locationInView(view);
    auto window = window_.lock();
    if (!view || !window) return center_;
    return view->convertPointFromView(center_, window.get());
}

void UIPinchGestureRecognizer::pinchFromHost(UITouchPhase phase, CGPoint center, UIWindow* window,
                                             CGFloat cumulativeScale, double timestamp) {
    // hostScale_ is a divisor in later moves, so it must not become zero.
    if (cumulativeScale <= 0) return;
    center_ = center;
    if (window) window_ = window->weak_from_this();
    switch (phase) {
        case UITouchPhase::Began:
            if (state() != UIGestureRecognizerState::Possible) return;
            scale = cumulativeScale;
            hostScale_ = cumulativeScale;
            velocity_ = 0;
            lastTime_ = timestamp;
            UIGestureArena::shared().track(sharedOf(this));
            setState(UIGestureRecognizerState::Began);
            break;
        case UITouchPhase::Moved:
        case UITouchPhase::Stationary: {
            // If the host goes from 1.5 to 1.8, the factor is 1.2. Multiplying keeps a value
            // written to scale between events: set to 1, it becomes 1.2.
            const CGFloat factor = cumulativeScale / hostScale_;
            const double dt = timestamp - lastTime_;
            // Must come before scale is updated, as it needs the old value.
            if (dt > 0) velocity_ = (scale * factor - scale) / dt;
            scale *= factor;
            hostScale_ = cumulativeScale;
            lastTime_ = timestamp;
            setState(UIGestureRecognizerState::Changed);
            break;
        }
        case UITouchPhase::Ended:
            setState(UIGestureRecognizerState::Ended);
            break;
        case UITouchPhase::Cancelled:
            setState(UIGestureRecognizerState::Cancelled);
            break;
    }
}

void UIPinchGestureRecognizer::touchesEnded(const UITouchSet&, UIEvent*) {
    // One finger cannot pinch.
    if (state() == UIGestureRecognizerState::Possible) setState(UIGestureRecognizerState::Failed);
}

void UIPinchGestureRecognizer::reset() {
    velocity_ = 0;
}
