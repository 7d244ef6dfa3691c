#pragma once
// UITapGestureRecognizer: a discrete gesture of one or more quick taps with a number of fingers.

#include "Foundation/RunLoop.hpp"
#include "UIKit/UIGestureRecognizer.hpp"

class UITapGestureRecognizer : public UIGestureRecognizer {
public:
    using UIGestureRecognizer::UIGestureRecognizer;
    ~UITapGestureRecognizer() override;

    NSUInteger numberOfTapsRequired = 1;
    NSUInteger numberOfTouchesRequired = 1;

    // A finger that moves further than this from where it went down is not tapping.
    static constexpr CGFloat kAllowableMovement = 45;

    void touchesBegan(const UITouchSet& touches, UIEvent* event) override;
    void touchesMoved(const UITouchSet& touches, UIEvent* event) override;
    void touchesEnded(const UITouchSet& touches, UIEvent* event) override;
    void touchesCancelled(const UITouchSet& touches, UIEvent* event) override;
    void reset() override;
    bool isDefaultControlAction() const override {
        return numberOfTapsRequired == 1 && numberOfTouchesRequired == 1;
    }

private:
    void cancelTimer();

    NSUInteger taps_ = 0;
    CGPoint firstDown_;
    CGPoint down_;
    RunLoop::TimerId timer_ = 0;
};
