// Dragging with rubber-banding; once the finger is up, deceleration, the bounce back and the paging
// snap; and the recognisers that catch a touch on a moving view and hold the content's touches back
// while a drag may still begin.

#include "UIKit/UIScrollView.hpp"

#include <algorithm>
#include <cmath>

#include "Foundation/RunLoop.hpp"
#include "Foundation/WeakSelf.hpp"
#include "UIKit/UIPanGestureRecognizer.hpp"
#include "UIKit/UIPinchGestureRecognizer.hpp"
#include "UIKit/UIScrollViewSupport.hpp"
#include "UIKit/UITouch.hpp"
#include "UIKit/UIWindow.hpp"

namespace {

constexpr CGFloat kRubberBandCoefficient = 0.55;
constexpr CGFloat kStopVelocity = 0.5;  // points per second: a deceleration ends below this
constexpr CGFloat kPagingRate = UIScrollViewDecelerationRateFast;
constexpr CGFloat kSpringOmega = 12;  // the critically damped bounce back, per second
constexpr CGFloat kSettleDistance = 0.5;
constexpr CGFloat kSettleSpeed = 10;

// How far a view pulled `over` points past its edge shows it: less and less the further it goes.
CGFloat rubberBand(CGFloat over, CGFloat dimension) {
    if (dimension <= 0 || over <= 0) return std::max<CGFloat>(0, over);
    return (1 - 1 / (over * kRubberBandCoefficient / dimension + 1)) * dimension;
}
CGFloat rubberBandInverse(CGFloat shown, CGFloat dimension) {
    if (dimension <= 0 || shown <= 0) return std::max<CGFloat>(0, shown);
    if (shown >= dimension * 0.999) shown = dimension * 0.999;
    return shown * dimension / (kRubberBandCoefficient * (dimension - shown));
}

// Seconds over which a velocity decaying by rate per millisecond loses 1/e of itself; a release at v
// travels v * timeConstant in all.
double timeConstant(CGFloat rate) {
    rate = std::clamp<CGFloat>(rate, 0.5, 0.99999);
    return -1.0 / (1000.0 * std::log(rate));
}

}  // namespace

// Reaches the private state for the recognisers and helpers of this file.
struct UIScrollViewAccess {
    static UIScrollView::Impl& impl(UIScrollView& v) { return *v.impl_; }
    static bool& tracking(UIScrollView& v) { return v.tracking_; }
    static bool catchDeceleration(UIScrollView& v) {
        if (!v.decelerating_ && !v.impl_->decelerationPending) return false;
        v.stopDeceleration();
        v.impl_->indicatorsHideAt = RunLoop::main().now() + kIndicatorHold;
        v.ensureTicker();
        return true;
    }
};

namespace scroll_view_support {

void ScrollTouchDownRecognizer::touchesBegan(const UITouchSet&, UIEvent*) {
    if (view() != owner_ || state() != UIGestureRecognizerState::Possible) return;
    UIScrollViewAccess::tracking(*owner_) = true;
    if (UIScrollViewAccess::catchDeceleration(*owner_)) setState(UIGestureRecognizerState::Ended);
}

void ScrollTouchDownRecognizer::lifted() {
    if (view() == owner_) UIScrollViewAccess::tracking(*owner_) = false;
    if (state() == UIGestureRecognizerState::Possible) setState(UIGestureRecognizerState::Failed);
}

void ScrollTouchDownRecognizer::reset() {
    if (view() == owner_ && !owner_->isDragging()) UIScrollViewAccess::tracking(*owner_) = false;
}

void ScrollContentTouchDelayRecognizer::touchesBegan(const UITouchSet&, UIEvent*) {
    if (view() != owner_ || state() != UIGestureRecognizerState::Possible) return;
    if (!owner_->delaysContentTouches) {
        release();
        return;
    }
    cancelTimer();
    timer_ = RunLoop::main().scheduleAfter(kContentTouchDelay, [weak = weakOf(this)] {
        auto self = weak.lock();
        if (!self) return;
        self->timer_ = 0;
        self->release();
    });
}

void ScrollContentTouchDelayRecognizer::release() {
    cancelTimer();
    if (state() == UIGestureRecognizerState::Possible) setState(UIGestureRecognizerState::Failed);
}

void ScrollContentTouchDelayRecognizer::cancelTimer() {
    if (timer_) RunLoop::main().cancel(timer_);
    timer_ = 0;
}

}  // namespace scroll_view_support

// MARK: - Dragging

bool UIScrollView::gestureRecognizerShouldBegin(UIGestureRecognizer& recognizer) {
    if (&recognizer == pinch_.get()) {
        UIView* view = zoomView();
        return view && maximumZoomScale > minimumZoomScale;
    }
    if (&recognizer != pan_.get()) return true;
    if (!scrollEnabled_) return false;
    const bool canX = canMoveOnAxis(0), canY = canMoveOnAxis(1);
    if (!canX && !canY) return false;
    const CGPoint t = pan_->translationInView(this);
    const int axis = std::abs(t.x) > std::abs(t.y) ? 0 : 1;
    if (axis == 0 ? canX : canY) return true;
    // A drag this view cannot follow goes to an enclosing scroll view that can (a horizontal pager
    // around vertical lists).
    for (UIView* v = superviewPtr(); v; v = v->superviewPtr()) {
        auto* outer = dynamic_cast<UIScrollView*>(v);
        if (outer && outer->isScrollEnabled() && outer->pan_->isEnabled() && outer->canMoveOnAxis(axis))
            return false;
    }
    return true;
}

void UIScrollView::handlePan() {
    auto keep = weak_from_this().lock();  // a delegate may drop the last reference
    switch (pan_->state()) {
        case UIGestureRecognizerState::Began:
            beginDrag();
            break;
        case UIGestureRecognizerState::Changed:
            dragMoved();
            break;
        case UIGestureRecognizerState::Ended:
            endDrag(pan_->velocityInView(this));
            break;
        case UIGestureRecognizerState::Cancelled:
            endDrag(CGPointZero);
            break;
        default:
            break;
    }
    // After the view has acted (isDragging is already false on release). A bounce back reads its edge
    // every frame, so an inset an observer sets on release (a refresh footer) is honoured.
    for (auto& w : std::vector(impl_->observers))
        if (auto o = w.lock()) o->scrollViewPanStateDidChange(*this);
}

void UIScrollView::beginDrag() {
    Impl& m = *impl_;
    stopDeceleration();
    stopScrollAnimation();
    tracking_ = dragging_ = true;
    m.dragAxis[0] = canMoveOnAxis(0);
    m.dragAxis[1] = canMoveOnAxis(1);
    // The content starts following once the finger has moved past the pan's threshold, without a jump.
    const CGPoint t = pan_->translationInView(this);
    const CGFloat moved = std::hypot(t.x, t.y);
    const CGFloat k =
        moved > UIPanGestureRecognizer::kHysteresis ? UIPanGestureRecognizer::kHysteresis / moved : 1;
    m.dragStartTranslation = {t.x * k, t.y * k};
    if (directionalLockEnabled && m.dragAxis[0] && m.dragAxis[1]) {
        const bool horizontal = std::abs(m.dragStartTranslation.x) > std::abs(m.dragStartTranslation.y);
        m.dragAxis[horizontal ? 1 : 0] = false;
    }
    // An offset caught past an edge counts as the finger movement that would have pulled it there.
    const CGPoint off = contentOffset(), lo = minimumContentOffset(), hi = maximumContentOffset();
    m.dragStartOffset = off;
    m.dragRawStart = off;
    for (int a = 0; a < 2; ++a) {
        const CGFloat o = axisOf(off, a), dim = axisOf(bounds().size, a);
        if (o < axisOf(lo, a))
            axisOf(m.dragRawStart, a) = axisOf(lo, a) - rubberBandInverse(axisOf(lo, a) - o, dim);
        if (o > axisOf(hi, a))
            axisOf(m.dragRawStart, a) = axisOf(hi, a) + rubberBandInverse(o - axisOf(hi, a), dim);
    }
    if (keyboardDismissMode != UIScrollViewKeyboardDismissMode::None)
        if (UIWindow* w = window()) w->endEditing(true);
    if (auto* d = currentDelegate()) d->scrollViewWillBeginDragging(*this);
    showIndicators();
    dragMoved();
}

void UIScrollView::dragMoved() {
    Impl& m = *impl_;
    if (!dragging_) return;
    const CGPoint t = pan_->translationInView(this);
    const CGPoint lo = minimumContentOffset(), hi = maximumContentOffset();
    CGPoint next = contentOffset();
    for (int a = 0; a < 2; ++a) {
        if (!m.dragAxis[a]) continue;
        const CGFloat raw = axisOf(m.dragRawStart, a) - (axisOf(t, a) - axisOf(m.dragStartTranslation, a));
        const CGFloat l = axisOf(lo, a), h = axisOf(hi, a), dim = axisOf(bounds().size, a);
        CGFloat shown = raw;
        if (!bounces)
            shown = std::clamp(raw, l, h);
        else if (raw < l)
            shown = l - rubberBand(l - raw, dim);
        else if (raw > h)
            shown = h + rubberBand(raw - h, dim);
        axisOf(next, a) = shown;
    }
    setContentOffset(next);
    updateIndicators(1);
}

void UIScrollView::endDrag(CGPoint fingerVelocity) {
    Impl& m = *impl_;
    if (!dragging_) return;
    tracking_ = false;
    const CGPoint off = contentOffset(), lo = minimumContentOffset(), hi = maximumContentOffset();
    const CGPoint velocity = {m.dragAxis[0] ? -fingerVelocity.x : 0, m.dragAxis[1] ? -fingerVelocity.y : 0};
    const double tau = timeConstant(decelerationRate);

    CGPoint proposed = off;
    AxisMotion motion[2];
    for (int a = 0; a < 2; ++a) {
        const CGFloat o = axisOf(off, a), v = axisOf(velocity, a), l = axisOf(lo, a), h = axisOf(hi, a);
        AxisMotion& am = motion[a];
        am.rate = decelerationRate;
        if (o < l || o > h) {
            am.kind = AxisMotion::Kind::Spring;
            am.highEdge = o > h;
            am.velocity = v;
            axisOf(proposed, a) = am.highEdge ? h : l;
        } else if (pagingEnabled && m.dragAxis[a]) {
            am.kind = AxisMotion::Kind::Target;
            am.rate = kPagingRate;
            am.target = pagingTarget(a, o, v);
            axisOf(proposed, a) = am.target;
        } else if (std::abs(v) > kStopVelocity) {
            am.kind = AxisMotion::Kind::Decay;
            am.velocity = v;
            am.target = std::clamp<CGFloat>(o + v * tau, l, h);
            axisOf(proposed, a) = am.target;
        }
    }
    CGPoint target = proposed;
    if (auto* d = currentDelegate())
        d->scrollViewWillEndDragging(*this, {velocity.x / 1000, velocity.y / 1000}, target);
    for (int a = 0; a < 2; ++a) {
        if (nearlyEqual(axisOf(target, a), axisOf(proposed, a))) continue;
        // The delegate chose another resting place: go there at the deceleration's pace.
        motion[a].kind = AxisMotion::Kind::Target;
        motion[a].target = axisOf(target, a);
        motion[a].rate = pagingEnabled ? kPagingRate : decelerationRate;
    }
    bool decelerate = false;
    for (int a = 0; a < 2; ++a) {
        if (motion[a].kind == AxisMotion::Kind::Target && nearlyEqual(motion[a].target, axisOf(off, a)))
            motion[a].kind = AxisMotion::Kind::Idle;
        m.axes[a] = motion[a];
        decelerate = decelerate || motion[a].kind != AxisMotion::Kind::Idle;
    }
    dragging_ = false;
    // Set up before the delegate hears of the end, so that an offset it sets stops the deceleration.
    m.decelerationPending = decelerate;
    m.decelerationTime = RunLoop::main().now();
    m.indicatorsHideAt = decelerate ? HUGE_VAL : RunLoop::main().now() + kIndicatorHold;
    if (auto* d = currentDelegate()) d->scrollViewDidEndDragging(*this, decelerate);
    if (!m.decelerationPending) {
        ensureTicker();  // the indicators fade
        return;
    }
    m.decelerationPending = false;
    decelerating_ = true;
    if (auto* d = currentDelegate()) d->scrollViewWillBeginDecelerating(*this);
    if (decelerating_) m.decelerationTime = RunLoop::main().now();
    ensureTicker();
}

// MARK: - Deceleration, bounce, paging snap

void UIScrollView::stopDeceleration() {
    Impl& m = *impl_;
    if (!decelerating_ && !m.decelerationPending) return;
    decelerating_ = false;
    m.decelerationPending = false;
    m.axes[0] = m.axes[1] = AxisMotion{};
    m.indicatorsHideAt = RunLoop::main().now() + kIndicatorHold;
}

void UIScrollView::stepDeceleration(double now) {
    Impl& m = *impl_;
    const double dt = std::max(0.0, now - m.decelerationTime);
    m.decelerationTime = now;
    const CGPoint lo = minimumContentOffset(), hi = maximumContentOffset();
    CGPoint next = contentOffset();
    bool moving = false;
    for (int a = 0; a < 2; ++a) {
        AxisMotion& am = m.axes[a];
        CGFloat& pos = axisOf(next, a);
        const CGFloat l = axisOf(lo, a), h = axisOf(hi, a);
        switch (am.kind) {
            case AxisMotion::Kind::Idle:
                break;
            case AxisMotion::Kind::Decay: {
                const double factor = std::pow(double(am.rate), 1000.0 * dt);
                const CGFloat moved = CGFloat(am.velocity * timeConstant(am.rate) * (1 - factor));
                const CGFloat v = CGFloat(am.velocity * factor);
                const CGFloat p = pos + moved;
                if (p < l || p > h) {
                    if (bounces) {
                        am.kind = AxisMotion::Kind::Spring;
                        am.highEdge = p > h;
                        am.velocity = v;
                        pos = p;
                    } else {
                        pos = std::clamp(p, l, h);
                        am.kind = AxisMotion::Kind::Idle;
                    }
                } else if (std::abs(v) < kStopVelocity) {
                    pos = std::clamp(am.target, l, h);
                    am.kind = AxisMotion::Kind::Idle;
                } else {
                    pos = p;
                    am.velocity = v;
                }
                break;
            }
            case AxisMotion::Kind::Target: {
                const double factor = std::pow(double(am.rate), 1000.0 * dt);
                const CGFloat remaining = CGFloat((pos - am.target) * factor);
                if (std::abs(remaining) < kSettleDistance) {
                    pos = am.target;
                    am.kind = AxisMotion::Kind::Idle;
                    // A resting place outside the range springs back when bouncing, else is clamped.
                    if (pos < l || pos > h) {
                        if (bounces) {
                            am.kind = AxisMotion::Kind::Spring;
                            am.highEdge = pos > h;
                            am.velocity = 0;
                        } else {
                            pos = std::clamp(pos, l, h);
                        }
                    }
                } else {
                    pos = am.target + remaining;
                }
                break;
            }
            case AxisMotion::Kind::Spring: {
                // Critically damped: x(t) = (A + B t) e^(-w t) around the edge, which is read afresh
                // every frame so that an inset set meanwhile (a refresh footer) is honoured.
                const CGFloat edge = am.highEdge ? h : l;
                const double A = pos - edge, B = am.velocity + kSpringOmega * A;
                const double e = std::exp(-kSpringOmega * dt);
                const double x = (A + B * dt) * e;
                const double v = (B - kSpringOmega * (A + B * dt)) * e;
                if (std::abs(x) < kSettleDistance && std::abs(v) < kSettleSpeed) {
                    pos = edge;
                    am.kind = AxisMotion::Kind::Idle;
                } else {
                    pos = CGFloat(edge + x);
                    am.velocity = CGFloat(v);
                }
                break;
            }
        }
        moving = moving || am.kind != AxisMotion::Kind::Idle;
    }
    setContentOffset(next);
    if (moving) {
        updateIndicators(1);
        return;
    }
    decelerating_ = false;
    m.indicatorsHideAt = now + kIndicatorHold;
    if (auto* d = currentDelegate()) d->scrollViewDidEndDecelerating(*this);
}
