#pragma once
// UIPinchGestureRecognizer: two-finger zoom. The host has one finger, so pinches come from the host's
// own gesture (Ctrl+wheel, the script's pinch) through the window.

#include "UIKit/UIGestureRecognizer.hpp"
#include "UIKit/UIWindow.hpp"

class UIPinchGestureRecognizer : public UIGestureRecognizer {
public:
    using UIGestureRecognizer::UIGestureRecognizer;

    // The scale since the pinch began; an action may set it back to 1 to read increments.
    CGFloat scale = 1;
    // Scale per second.
    CGFloat velocity() const { return velocity_; }
    CGPoint locationInView(const UIView* view) const override;

    // A pinch from the host: cumulative scale since the host's pinch began, centre in window
    // coordinates. Began starts the gesture (if allowed), Moved changes it, Ended/Cancelled end it.
    void pinchFromHost(UITouchPhase phase, CGPoint center, UIWindow* window, CGFloat cumulativeScale,
                       double timestamp);

    void touchesEnded(const UITouchSet& touches, UIEvent* event) override;
    void reset() override;

private:
    CGPoint center_;
    std::weak_ptr<UIView> window_;
    CGFloat hostScale_ = 1;
    double lastTime_ = 0;
    CGFloat velocity_ = 0;
};
