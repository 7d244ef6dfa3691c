// The scroll view's core: content, offsets and insets, observers, animated offsets, the wheel, and the
// clock that steps every movement (on the animation clock's frames; nothing asks for frames at rest).
// Dragging, paging, zooming and the indicators have files of their own.

#include "UIKit/UIScrollView.hpp"

#include <algorithm>
#include <cmath>

#include "Foundation/RunLoop.hpp"
#include "Foundation/WeakSelf.hpp"
#include "UIKit/CAAnimationClock.hpp"
#include "UIKit/UIPinchGestureRecognizer.hpp"
#include "UIKit/UIScrollViewSupport.hpp"

namespace {

constexpr double kScrollAnimationDuration = 0.3;
// Seconds the indicators take to fade, counted from the end of their hold time.
constexpr double kIndicatorFade = 0.25;

}  // namespace

UIScrollView::UIScrollView(const CGRect& frame) : UIView(frame), impl_(std::make_unique<Impl>()) {
    setClipsToBounds(true);
    // The recognisers belong to this view; their actions check that they are still attached to it,
    // which also tells that it is alive (a view clears its recognisers' view when it goes).
    pan_ = std::make_shared<UIPanGestureRecognizer>([this](UIGestureRecognizer& g) {
        if (g.view() == this) handlePan();
    });
    pinch_ = std::make_shared<UIPinchGestureRecognizer>([this](UIGestureRecognizer& g) {
        if (g.view() == this) handlePinch();
    });
    impl_->touchDown = std::make_shared<ScrollTouchDownRecognizer>(this);
    impl_->touchDown->delegate = impl_->touchDownDelegate;
    impl_->contentTouchDelay = std::make_shared<ScrollContentTouchDelayRecognizer>(this);
    addGestureRecognizer(impl_->touchDown);
    addGestureRecognizer(impl_->contentTouchDelay);
    addGestureRecognizer(pan_);
    addGestureRecognizer(pinch_);
}

UIScrollView::~UIScrollView() = default;

UIScrollViewDelegate* UIScrollView::currentDelegate() const {
    // The weak delegate wins while it is alive. The lock ends with this call, so the raw pointer
    // is good only as long as someone else owns the delegate.
    if (auto d = delegate.lock()) return d.get();
    return ownDelegate;
}

// MARK: - Content, offset, insets

void UIScrollView::setContentSize(const CGSize& size) {
    if (size == contentSize_) return;
    contentSize_ = size;
    // Iterates over a copy, because an observer may add or remove observers while it is being
    // told. Expired entries are skipped.
    for (auto& w : std::vector(impl_->observers))
        if (auto o = w.lock()) o->scrollViewContentSizeDidChange(*this);
    // A new size can turn an axis into a scrolling one, which changes the safe area's share of the
    // inset.
    updateAdjustedContentInset();
}

// The offset is only the bounds origin, so the delegate and observers are told from setBounds.
// Nothing is clamped here: rubber-banding needs offsets beyond the edges.
void UIScrollView::setContentOffset(const CGPoint& offset) {
    CGRect b = bounds();
    b.origin = offset;
    setBounds(b);
}

void UIScrollView::setContentOffset(const CGPoint& offset, bool animated) {
    // As on the platform, an explicit offset stops a deceleration or an offset animation.
    stopDeceleration();
    stopScrollAnimation();
    // An offset already reached is set directly, so no scrollViewDidEndScrollingAnimation follows.
    if (!animated || !UIView::areAnimationsEnabled() || offset == contentOffset()) {
        setContentOffset(offset);
        return;
    }
    startScrollAnimation(offset, false);
}

// Each axis moves only if rect sticks out, and then just to the nearer side. With a height of 600
// and an offset of 0, a rect from 500 to 700 gives 700 - 600 = 100. The clamp then keeps the
// result within the reachable range.
void UIScrollView::scrollRectToVisible(const CGRect& rect, bool animated) {
    CGPoint o = contentOffset();
    const CGSize s = bounds().size;
    if (rect.origin.x < o.x)
        o.x = rect.origin.x;
    else if (CGRectGetMaxX(rect) > o.x + s.width)
        o.x = CGRectGetMaxX(rect) - s.width;
    if (rect.origin.y < o.y)
        o.y = rect.origin.y;
    else if (CGRectGetMaxY(rect) > o.y + s.height)
        o.y = CGRectGetMaxY(rect) - s.height;
    setContentOffset(clampedOffset(o), animated);
}

void UIScrollView::setContentInset(const UIEdgeInsets& inset) {
    if (inset == contentInset_) return;
    contentInset_ = inset;
    updateAdjustedContentInset();  // tells the observers
}

bool UIScrollView::contentScrollsOnAxis(int axis) const {
    const CGFloat content = axisOf(contentSize_, axis);
    const CGFloat visible = axisOf(bounds().size, axis);
    return axis == 0 ? (alwaysBounceHorizontal || content > visible)
                     : (alwaysBounceVertical || content > visible);
}

UIEdgeInsets UIScrollView::adjustedContentInset() const {
    UIEdgeInsets a = contentInset_;
    using Behavior = UIScrollViewContentInsetAdjustmentBehavior;
    if (contentInsetAdjustmentBehavior == Behavior::Never) return a;
    const UIEdgeInsets safe = safeAreaInsets();
    const bool all = contentInsetAdjustmentBehavior == Behavior::Always;
    if (all || contentScrollsOnAxis(1)) {
        a.top += safe.top;
        a.bottom += safe.bottom;
    }
    if (all || contentScrollsOnAxis(0)) {
        a.left += safe.left;
        a.right += safe.right;
    }
    return a;
}

void UIScrollView::updateAdjustedContentInset() {
    const UIEdgeInsets adjusted = adjustedContentInset();
    // Called from many places, so an unchanged total must return here without moving or telling
    // anything.
    if (adjusted == impl_->lastAdjusted) return;
    // Taking the caller's inset away leaves the part the safe area added, which is zero on axes
    // that get no adjustment.
    const UIEdgeInsets safe = {adjusted.top - contentInset_.top, adjusted.left - contentInset_.left,
                               adjusted.bottom - contentInset_.bottom, adjusted.right - contentInset_.right};
    const UIEdgeInsets oldSafe = impl_->lastSafeAdjustment;
    // Stored before the offset moves and the callbacks run, so a nested call finds the new values
    // and returns early.
    impl_->lastAdjusted = adjusted;
    impl_->lastSafeAdjustment = safe;
    // Content resting at its top (or left) edge stays there when the safe area's share changes, so it
    // starts below the bars as on the platform. A caller's own inset change moves nothing.
    if (!dragging_ && !decelerating_ && !impl_->animating) {
        const CGPoint off = contentOffset();
        CGPoint moved = off;
        // With no inset of the caller's and the safe top going from 44 to 88, an offset of -44
        // moves to -88. If instead the caller's top goes from 0 to 10 with safe top 44, -44 is
        // compared with -54, does not match and stays.
        if (nearlyEqual(off.y, -(contentInset_.top + oldSafe.top))) moved.y = -(contentInset_.top + safe.top);
        if (nearlyEqual(off.x, -(contentInset_.left + oldSafe.left)))
            moved.x = -(contentInset_.left + safe.left);
        if (moved != off) setContentOffset(moved);
    }
    adjustedContentInsetDidChange();
    for (auto& w : std::vector(impl_->observers))
        if (auto o = w.lock()) o->scrollViewContentInsetDidChange(*this);
}

CGPoint UIScrollView::minimumContentOffset() const {
    const UIEdgeInsets i = adjustedContentInset();
    return {-i.left, -i.top};
}

// Never below the minimum, which the clamp in clampedOffset relies on. Content 300 high in a view
// of 600 with insets 44 and 34 gives max(-44, 300 + 34 - 600) = -44, so short content has a single
// resting offset.
CGPoint UIScrollView::maximumContentOffset() const {
    const UIEdgeInsets i = adjustedContentInset();
    const CGSize s = bounds().size;
    return {std::max(-i.left, contentSize_.width + i.right - s.width),
            std::max(-i.top, contentSize_.height + i.bottom - s.height)};
}

CGPoint UIScrollView::clampedOffset(CGPoint offset) const {
    const CGPoint lo = minimumContentOffset(), hi = maximumContentOffset();
    return {std::clamp(offset.x, lo.x, hi.x), std::clamp(offset.y, lo.y, hi.y)};
}

bool UIScrollView::canMoveOnAxis(int axis) const {
    const CGFloat room = axisOf(maximumContentOffset(), axis) - axisOf(minimumContentOffset(), axis);
    // The small margin keeps rounding errors from counting as room to scroll. Without room, an
    // axis moves only if it may bounce.
    if (room > 0.001) return true;
    return axis == 0 ? alwaysBounceHorizontal && bounces : alwaysBounceVertical && bounces;
}

void UIScrollView::setScrollEnabled(bool enabled) {
    if (enabled == scrollEnabled_) return;
    scrollEnabled_ = enabled;
    // Disabling cancels a drag in progress, which ends like a release without velocity.
    pan_->setEnabled(enabled);
}

// MARK: - Observers, scroll to top

void UIScrollView::addObserver(const std::shared_ptr<UIScrollViewObserver>& observer) {
    impl_->observers.push_back(observer);
}

// Also drops the entries of observers that have died.
void UIScrollView::removeObserver(const UIScrollViewObserver* observer) {
    std::erase_if(impl_->observers, [&](const auto& w) {
        auto o = w.lock();
        return !o || o.get() == observer;
    });
}

void UIScrollView::scrollToTop() {
    if (!scrollsToTop) return;
    if (auto* d = currentDelegate(); d && !d->scrollViewShouldScrollToTop(*this)) return;
    stopDeceleration();
    stopScrollAnimation();
    // Only the vertical offset changes, and the top lies above zero by the adjusted inset.
    const CGPoint top = {contentOffset().x, minimumContentOffset().y};
    if (top == contentOffset() || !UIView::areAnimationsEnabled()) {
        setContentOffset(top);
        // The delegate hears of the arrival even when the view was already at the top.
        if (auto* d = currentDelegate()) d->scrollViewDidScrollToTop(*this);
        return;
    }
    startScrollAnimation(top, true);
}

bool UIScrollView::isScrollAnimating() const {
    return impl_->animating;
}

// MARK: - The clock

void UIScrollView::ensureTicker() {
    if (impl_->tickerActive) return;
    auto weak = weakOf(this);
    if (weak.expired()) return;  // a view not owned by a shared pointer cannot be stepped
    // One ticker at a time: the flag stays set until tick returns false, after which the next
    // movement adds a new ticker. The ticker holds the view weakly, so it does not keep it alive.
    impl_->tickerActive = true;
    CAAnimationClock::shared().addTicker([weak](double now) {
        auto self = weak.lock();
        return self && self->tick(now);
    });
}

bool UIScrollView::tick(double now) {
    Impl& m = *impl_;
    if (m.animating) stepScrollAnimation(now);
    if (m.zoomAnimating) stepZoomAnimation(now);
    if (decelerating_) stepDeceleration(now);

    // Worked out after the steps, since a step may end its movement and a callback may start
    // another one.
    const bool moving = m.animating || m.zoomAnimating || decelerating_ || m.decelerationPending;
    if (m.indicatorsShown && !moving && !dragging_ && !zooming_) {
        // An infinite hide time means that a deceleration was under way; the hold starts at the
        // first frame at rest.
        if (!std::isfinite(m.indicatorsHideAt)) m.indicatorsHideAt = now + kIndicatorHold;
        // With a hide time of 10.0, the opacity is 1 until then, (10.25 - 10.1) / 0.25 = 0.6 at
        // 10.1, and 0 from 10.25 on.
        const double opacity =
            std::clamp((m.indicatorsHideAt + kIndicatorFade - now) / kIndicatorFade, 0.0, 1.0);
        updateIndicators(CGFloat(opacity));
        if (opacity <= 0) m.indicatorsShown = false;
    }
    // A finger holding the view still needs no frames, so the ticker may end during a drag;
    // endDrag starts it again for the fade.
    const bool active = moving || (m.indicatorsShown && !dragging_ && !zooming_);
    if (!active) m.tickerActive = false;
    return active;
}

// MARK: - Animated offsets

void UIScrollView::startScrollAnimation(CGPoint target, bool scrollToTop) {
    Impl& m = *impl_;
    m.animating = true;
    m.animationIsScrollToTop = scrollToTop;
    m.animationFrom = contentOffset();
    m.animationTo = target;
    // The step subtracts this from the ticker's time, so both must come from the same clock.
    m.animationStart = RunLoop::main().now();
    showIndicators();
    ensureTicker();
}

// An interrupted animation leaves the offset where it is and sends no end call to the delegate.
void UIScrollView::stopScrollAnimation() {
    if (!impl_->animating) return;
    impl_->animating = false;
    impl_->indicatorsHideAt = RunLoop::main().now() + kIndicatorHold;
}

void UIScrollView::stepScrollAnimation(double now) {
    Impl& m = *impl_;
    const double t = (now - m.animationStart) / kScrollAnimationDuration;
    const CGFloat p = easeInOut(t);
    if (t >= 1) {
        // Cleared before the callbacks below, so that an animation started by one of them is not
        // switched off.
        m.animating = false;
        // Sets the exact target instead of an interpolated value that could be slightly off.
        setContentOffset(m.animationTo);
        m.indicatorsHideAt = now + kIndicatorHold;
        if (auto* d = currentDelegate()) {
            if (m.animationIsScrollToTop)
                d->scrollViewDidScrollToTop(*this);
            else
                d->scrollViewDidEndScrollingAnimation(*this);
        }
        return;
    }
    setContentOffset({m.animationFrom.x + (m.animationTo.x - m.animationFrom.x) * p,
                      m.animationFrom.y + (m.animationTo.y - m.animationFrom.y) * p});
    updateIndicators(1);
}

// MARK: - Wheel

bool UIScrollView::scrollWheel(CGFloat dx, CGFloat dy) {
    if (!scrollEnabled_ || dragging_) return false;
    const CGPoint off = contentOffset(), lo = minimumContentOffset(), hi = maximumContentOffset();
    CGPoint next = off;
    const CGPoint delta = {dx, dy};
    for (int a = 0; a < 2; ++a) {
        if (axisOf(delta, a) == 0 || axisOf(hi, a) <= axisOf(lo, a)) continue;
        axisOf(next, a) = std::clamp(axisOf(off, a) + axisOf(delta, a), axisOf(lo, a), axisOf(hi, a));
    }
    // Checked before the stops below, so a wheel turn that moves nothing leaves a running
    // deceleration or animation alone.
    if (next == off) return false;
    stopDeceleration();
    stopScrollAnimation();
    setContentOffset(next);
    flashScrollIndicators();
    return true;
}

// MARK: - UIView

void UIScrollView::setFrame(const CGRect& frame) {
    UIView::setFrame(frame);
    // The visible size decides which axes scroll, so the inset is worked out again once the new
    // frame is in place.
    updateAdjustedContentInset();
}

// Every offset change ends up here. The bounds are already new when the subclass hook, then the
// delegate, then the observers are called, and the old origin is kept to be passed on.
void UIScrollView::setBounds(const CGRect& b) {
    const CGPoint old = bounds().origin;
    UIView::setBounds(b);
    // A change of size alone sends no scroll calls. This also ends the recursion when a callback
    // sets the offset that is already in place.
    if (old == b.origin) return;
    contentOffsetDidChange(old);
    if (auto* d = currentDelegate()) d->scrollViewDidScroll(*this);
    for (auto& w : std::vector(impl_->observers))
        if (auto o = w.lock()) o->scrollViewContentOffsetDidChange(*this, old);
}

void UIScrollView::layoutSubviews() {
    UIView::layoutSubviews();
    updateAdjustedContentInset();
}

void UIScrollView::didMoveToWindow() {
    UIView::didMoveToWindow();
    // The safe area can differ in another window, so the inset is checked again after the move.
    updateAdjustedContentInset();
}
