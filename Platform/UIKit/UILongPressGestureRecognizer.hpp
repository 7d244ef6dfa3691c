#pragma once
// UILongPressGestureRecognizer: a continuous gesture that begins when a finger has stayed down, nearly
// still, for the minimum press duration (on the run loop's clock), then follows the finger.

#include "Foundation/RunLoop.hpp"
#include "UIKit/UIGestureRecognizer.hpp"

class UILongPressGestureRecognizer : public UIGestureRecognizer {
public:
    using UIGestureRecognizer::UIGestureRecognizer;
    ~UILongPressGestureRecognizer() override;

    double minimumPressDuration = 0.5;
    // Movement before the press begins beyond which it fails, in points.
    CGFloat allowableMovement = 10;
    NSUInteger numberOfTouchesRequired = 1;

    void touchesBegan(const UITouchSet& touches, UIEvent* event) override;
    void touchesMoved(const UITouchSet& touches, UIEvent* event) override;
    void touchesEnded(const UITouchSet& touches, UIEvent* event) override;
    void touchesCancelled(const UITouchSet& touches, UIEvent* event) override;
    void reset() override;

private:
    void cancelTimer();

    CGPoint down_;
    RunLoop::TimerId timer_ = 0;
};
