#pragma once
// What the source files of UIScrollView share: the axis helpers and constants more than one of them
// reads, the recognisers the view installs on itself, and the view's private state. Only those files
// include it.

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "Foundation/RunLoop.hpp"
#include "UIKit/CAMediaTimingFunction.hpp"
#include "UIKit/UIGestureRecognizer.hpp"
#include "UIKit/UIPanGestureRecognizer.hpp"
#include "UIKit/UIScrollView.hpp"

namespace scroll_view_support {

constexpr double kIndicatorHold = 0.25;

inline CGFloat& axisOf(CGPoint& p, int axis) {
    return axis == 0 ? p.x : p.y;
}
inline CGFloat axisOf(const CGPoint& p, int axis) {
    return axis == 0 ? p.x : p.y;
}
inline CGFloat axisOf(const CGSize& s, int axis) {
    return axis == 0 ? s.width : s.height;
}

inline CGFloat easeInOut(double t) {
    static const auto curve = CAMediaTimingFunction::functionWithName(kCAMediaTimingFunctionEaseInEaseOut);
    return curve->evaluate(std::clamp(t, 0.0, 1.0));
}

inline bool nearlyEqual(CGFloat a, CGFloat b) {
    return std::abs(a - b) < 1e-6;
}

// The movement of one axis once the finger is up.
struct AxisMotion {
    enum class Kind { Idle, Decay, Target, Spring } kind = Kind::Idle;
    CGFloat velocity = 0;  // points per second (Decay, Spring)
    CGFloat target = 0;    // where Decay rests and Target goes
    CGFloat rate = UIScrollViewDecelerationRateNormal;
    bool highEdge = false;  // Spring: back to the maximum (else the minimum)
};

// Catches a touch that lands while the view decelerates: the movement stops and the touch goes no
// further (the content's touches are cancelled, its recognisers fail). Otherwise it only tracks the
// finger and fails when it lifts.
class ScrollTouchDownRecognizer : public UIGestureRecognizer {
public:
    explicit ScrollTouchDownRecognizer(UIScrollView* owner) : owner_(owner) { delaysTouchesEnded = false; }
    void touchesBegan(const UITouchSet& touches, UIEvent* event) override;
    void touchesEnded(const UITouchSet& touches, UIEvent* event) override { lifted(); }
    void touchesCancelled(const UITouchSet& touches, UIEvent* event) override { lifted(); }
    void reset() override;

private:
    void lifted();
    UIScrollView* owner_;  // compared with view() before use: the view clears view() when it goes
};

// Holds the content's touchesBegan back while the finger may still start a drag (delaysContentTouches):
// the content sees the touch once kContentTouchDelay has passed, or at once when the finger lifts
// sooner (a quick tap: the beginning, then the end), and never when a drag begins first (the pan
// cancels the view's touches before anything was delivered). It never recognises.
class ScrollContentTouchDelayRecognizer : public UIGestureRecognizer {
public:
    static constexpr double kContentTouchDelay = 0.15;

    explicit ScrollContentTouchDelayRecognizer(UIScrollView* owner) : owner_(owner) {
        delaysTouchesBegan = true;
        delaysTouchesEnded = false;
        cancelsTouchesInView = false;
    }
    ~ScrollContentTouchDelayRecognizer() override { cancelTimer(); }
    void touchesBegan(const UITouchSet& touches, UIEvent* event) override;
    void touchesEnded(const UITouchSet& touches, UIEvent* event) override { release(); }
    void touchesCancelled(const UITouchSet& touches, UIEvent* event) override { release(); }
    void reset() override { cancelTimer(); }

private:
    void release();
    void cancelTimer();
    UIScrollView* owner_;  // compared with view() before use: the view clears view() when it goes
    RunLoop::TimerId timer_ = 0;
};

// The catcher never stands in the way of the scroll views' own drags.
struct ScrollTouchDownDelegate : UIGestureRecognizerDelegate {
    bool gestureRecognizerShouldRecognizeSimultaneouslyWithGestureRecognizer(
        UIGestureRecognizer&, UIGestureRecognizer& other) override {
        if (dynamic_cast<ScrollTouchDownRecognizer*>(&other)) return true;
        return dynamic_cast<UIPanGestureRecognizer*>(&other) && dynamic_cast<UIScrollView*>(other.view());
    }
};

}  // namespace scroll_view_support

// The scroll view's files use these names unqualified.
using namespace scroll_view_support;

struct UIScrollView::Impl {
    std::vector<std::weak_ptr<UIScrollViewObserver>> observers;
    std::shared_ptr<ScrollTouchDownRecognizer> touchDown;
    std::shared_ptr<ScrollTouchDownDelegate> touchDownDelegate = std::make_shared<ScrollTouchDownDelegate>();
    std::shared_ptr<ScrollContentTouchDelayRecognizer> contentTouchDelay;

    // Drag.
    CGPoint dragRawStart;          // the offset the finger's movement counts from, before rubber-banding
    CGPoint dragStartTranslation;  // the pan's translation when the drag began
    CGPoint dragStartOffset;
    bool dragAxis[2] = {true, true};

    // Deceleration (also the bounce back and the paging snap).
    AxisMotion axes[2];
    double decelerationTime = 0;
    bool decelerationPending = false;  // set up, willBeginDecelerating not yet told

    // Animated offset.
    bool animating = false;
    bool animationIsScrollToTop = false;
    CGPoint animationFrom, animationTo;
    double animationStart = 0;

    // Animated zoom (zoomToRect, setZoomScale animated, the bounce back after a pinch).
    bool zoomAnimating = false;
    bool zoomAnimationReportsEnd = false;
    CGFloat zoomFromScale = 1, zoomToScale = 1;
    CGPoint zoomFromOffset, zoomToOffset;
    double zoomStart = 0;
    CGFloat pinchStartScale = 1;
    CGPoint pinchAnchor;  // in the visible area (bounds-relative)

    // Indicators.
    CALayerPtr verticalIndicator, horizontalIndicator;
    bool indicatorsShown = false;
    double indicatorsHideAt = 0;  // when the fade starts, once nothing moves

    // Insets as last seen, to tell changes.
    UIEdgeInsets lastAdjusted;
    UIEdgeInsets lastSafeAdjustment;

    bool tickerActive = false;
};
