#pragma once
// UITouch: one finger on the screen during a touch sequence: where it is and was, in which phase, how
// many quick taps led to it, and the view and window it began in.

#include <memory>
#include <vector>

#include "UIKit/UIWindow.hpp"

class UIGestureRecognizer;
using UIGestureRecognizerPtr = std::shared_ptr<UIGestureRecognizer>;

class UITouch {
public:
    UITouchPhase phase() const { return phase_; }
    // The location in the view's coordinates; a null view gives window coordinates.
    CGPoint locationInView(const UIView* view) const;
    CGPoint previousLocationInView(const UIView* view) const;
    // 1 for a first tap, 2 for a double tap... (taps in quick succession at nearly the same place).
    unsigned long tapCount() const { return tapCount_; }
    // Seconds, as given by the host with the input event.
    double timestamp() const { return timestamp_; }
    // The view the touch began in (the hit-tested view) and its window.
    UIViewPtr view() const { return view_.lock(); }
    UIWindow* window() const;
    // The recognisers that receive this touch.
    std::vector<UIGestureRecognizerPtr> gestureRecognizers() const;

private:
    friend class UIGestureArena;

    UITouchPhase phase_ = UITouchPhase::Began;
    CGPoint location_;  // window coordinates
    CGPoint previousLocation_;
    unsigned long tapCount_ = 1;
    double timestamp_ = 0;
    std::weak_ptr<UIView> view_;
    std::weak_ptr<UIView> window_;
    std::vector<std::weak_ptr<UIGestureRecognizer>> recognizers_;
};
