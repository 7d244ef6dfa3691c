#pragma once
// UIPanGestureRecognizer: a continuous drag that begins once the finger has moved far enough, with
// its translation (settable) and velocity in any view's coordinates.

#include <deque>

#include "UIKit/UIGestureRecognizer.hpp"

class UIPanGestureRecognizer : public UIGestureRecognizer {
public:
    using UIGestureRecognizer::UIGestureRecognizer;

    // The movement after which a pan begins, in points.
    static constexpr CGFloat kHysteresis = 10;

    NSUInteger minimumNumberOfTouches = 1;
    NSUInteger maximumNumberOfTouches = ~NSUInteger(0);

    // The finger's movement since it went down (or since setTranslation), as a vector in the view.
    CGPoint translationInView(const UIView* view) const;
    void setTranslation(CGPoint translation, const UIView* view);
    // Points per second over the last tenth of a second.
    CGPoint velocityInView(const UIView* view) const;

    void touchesBegan(const UITouchSet& touches, UIEvent* event) override;
    void touchesMoved(const UITouchSet& touches, UIEvent* event) override;
    void touchesEnded(const UITouchSet& touches, UIEvent* event) override;
    void touchesCancelled(const UITouchSet& touches, UIEvent* event) override;
    void reset() override;

protected:
    // Whether a movement past the hysteresis (a window vector) starts the pan; false fails it.
    virtual bool shouldBeginWithMovement(CGPoint movement) const { return true; }
    // A window-coordinates vector expressed in the view's coordinates.
    CGPoint vectorInView(CGPoint vector, const UIView* view) const;
    CGPoint downLocation() const { return down_; }

private:
    void sample(const UITouch& touch);

    CGPoint down_;     // where the finger went down (window)
    CGPoint origin_;   // translation reference (window)
    CGPoint current_;  // window
    CGPoint velocity_;
    struct Sample {
        double time;
        CGPoint point;
    };
    std::deque<Sample> samples_;
};
