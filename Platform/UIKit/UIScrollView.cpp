// Dragging with rubber-banding, deceleration, bounce and paging, animated offsets and zooms, and the
// indicator bars. Every movement steps on the animation clock's frames; nothing asks for frames at rest.

#include "UIKit/UIScrollView.hpp"

#include <algorithm>
#include <cmath>

#include "Foundation/RunLoop.hpp"
#include "UIKit/CAAnimationClock.hpp"
#include "UIKit/CAMediaTimingFunction.hpp"
#include "UIKit/UIPanGestureRecognizer.hpp"
#include "UIKit/UIPinchGestureRecognizer.hpp"
#include "UIKit/UITouch.hpp"
#include "UIKit/UIWindow.hpp"

namespace {

constexpr double kScrollAnimationDuration = 0.3;
constexpr double kZoomAnimationDuration = 0.3;
constexpr CGFloat kRubberBandCoefficient = 0.55;
constexpr CGFloat kStopVelocity = 0.5;         // points per second: a deceleration ends below this
constexpr CGFloat kPagingFlickVelocity = 300;  // points per second: a faster release turns the page
constexpr CGFloat kPagingRate = UIScrollViewDecelerationRateFast;
constexpr CGFloat kSpringOmega = 12;  // the critically damped bounce back, per second
constexpr CGFloat kSettleDistance = 0.5;
constexpr CGFloat kSettleSpeed = 10;
constexpr double kIndicatorHold = 0.25;
constexpr double kIndicatorFade = 0.25;
constexpr CGFloat kIndicatorThickness = 2.5;
constexpr CGFloat kIndicatorMargin = 3;
constexpr CGFloat kIndicatorMinLength = 7;
constexpr CGFloat kIndicatorNormalMinLength = 36;

CGFloat& axisOf(CGPoint& p, int axis) {
    return axis == 0 ? p.x : p.y;
}
CGFloat axisOf(const CGPoint& p, int axis) {
    return axis == 0 ? p.x : p.y;
}
CGFloat axisOf(const CGSize& s, int axis) {
    return axis == 0 ? s.width : s.height;
}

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

CGFloat easeInOut(double t) {
    static const auto curve = CAMediaTimingFunction::functionWithName(kCAMediaTimingFunctionEaseInEaseOut);
    return curve->evaluate(std::clamp(t, 0.0, 1.0));
}

bool nearlyEqual(CGFloat a, CGFloat b) {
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

}  // namespace

// Reaches the private state for the recognisers and helpers of this file.
struct UIScrollViewAccess;

namespace {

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

}  // namespace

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

namespace {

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
    timer_ = RunLoop::main().scheduleAfter(kContentTouchDelay, [weak = weak_from_this()] {
        auto self = std::static_pointer_cast<ScrollContentTouchDelayRecognizer>(weak.lock());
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
    if (auto d = delegate.lock()) return d.get();
    return ownDelegate;
}

// MARK: - Content, offset, insets

void UIScrollView::setContentSize(const CGSize& size) {
    if (size == contentSize_) return;
    contentSize_ = size;
    for (auto& w : std::vector(impl_->observers))
        if (auto o = w.lock()) o->scrollViewContentSizeDidChange(*this);
    updateAdjustedContentInset();
}

void UIScrollView::setContentOffset(const CGPoint& offset) {
    CGRect b = bounds();
    b.origin = offset;
    setBounds(b);
}

void UIScrollView::setContentOffset(const CGPoint& offset, bool animated) {
    // As on the platform, an explicit offset stops a deceleration or an offset animation.
    stopDeceleration();
    stopScrollAnimation();
    if (!animated || !UIView::areAnimationsEnabled() || offset == contentOffset()) {
        setContentOffset(offset);
        return;
    }
    startScrollAnimation(offset, false);
}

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
    if (adjusted == impl_->lastAdjusted) return;
    const UIEdgeInsets safe = {adjusted.top - contentInset_.top, adjusted.left - contentInset_.left,
                               adjusted.bottom - contentInset_.bottom, adjusted.right - contentInset_.right};
    const UIEdgeInsets oldSafe = impl_->lastSafeAdjustment;
    impl_->lastAdjusted = adjusted;
    impl_->lastSafeAdjustment = safe;
    // Content resting at its top (or left) edge stays there when the safe area's share changes, so it
    // starts below the bars as on the platform. A caller's own inset change moves nothing.
    if (!dragging_ && !decelerating_ && !impl_->animating) {
        const CGPoint off = contentOffset();
        CGPoint moved = off;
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
    if (room > 0.001) return true;
    return axis == 0 ? alwaysBounceHorizontal && bounces : alwaysBounceVertical && bounces;
}

void UIScrollView::setScrollEnabled(bool enabled) {
    if (enabled == scrollEnabled_) return;
    scrollEnabled_ = enabled;
    // Disabling cancels a drag in progress, which ends like a release without velocity.
    pan_->setEnabled(enabled);
}

// MARK: - Observers, scroll to top, indicators

void UIScrollView::addObserver(const std::shared_ptr<UIScrollViewObserver>& observer) {
    impl_->observers.push_back(observer);
}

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
    const CGPoint top = {contentOffset().x, minimumContentOffset().y};
    if (top == contentOffset() || !UIView::areAnimationsEnabled()) {
        setContentOffset(top);
        if (auto* d = currentDelegate()) d->scrollViewDidScrollToTop(*this);
        return;
    }
    startScrollAnimation(top, true);
}

void UIScrollView::flashScrollIndicators() {
    showIndicators();
    impl_->indicatorsHideAt = RunLoop::main().now() + kIndicatorHold;
    ensureTicker();
}

const CALayerPtr& UIScrollView::verticalScrollIndicatorLayer() const {
    return impl_->verticalIndicator;
}

const CALayerPtr& UIScrollView::horizontalScrollIndicatorLayer() const {
    return impl_->horizontalIndicator;
}

bool UIScrollView::isScrollAnimating() const {
    return impl_->animating;
}

void UIScrollView::showIndicators() {
    impl_->indicatorsShown = true;
    impl_->indicatorsHideAt = HUGE_VAL;
    updateIndicators(1);
}

void UIScrollView::updateIndicators(CGFloat opacity) {
    Impl& m = *impl_;
    const CGRect b = bounds();
    const UIEdgeInsets adjusted = adjustedContentInset();
    const UIEdgeInsets safe = {adjusted.top - contentInset_.top, adjusted.left - contentInset_.left,
                               adjusted.bottom - contentInset_.bottom, adjusted.right - contentInset_.right};
    const CGPoint off = b.origin, lo = minimumContentOffset(), hi = maximumContentOffset();
    UIColorPtr color =
        indicatorStyle == UIScrollViewIndicatorStyle::White
            ? UIColor::colorWithWhite(1, 0.5)
            : UIColor::colorWithWhite(0, indicatorStyle == UIScrollViewIndicatorStyle::Black ? 0.5 : 0.35);

    for (int axis = 0; axis < 2; ++axis) {
        CALayerPtr& bar = axis == 0 ? m.horizontalIndicator : m.verticalIndicator;
        const bool wanted = (axis == 0 ? showsHorizontalScrollIndicator : showsVerticalScrollIndicator) &&
                            canMoveOnAxis(axis) && opacity > 0 && axisOf(contentSize_, axis) > 0;
        if (!wanted) {
            if (bar) bar->setHidden(true);
            continue;
        }
        if (!bar) {
            bar = CALayer::layer();
            bar->name = axis == 0 ? "horizontalScrollIndicator" : "verticalScrollIndicator";
            bar->setCornerRadius(kIndicatorThickness / 2);
        }
        // Kept above the content: subviews added later put their layers on top.
        const auto& subs = layer()->sublayers();
        if (bar->superlayer() != layer().get() ||
            std::find(subs.end() - std::min<long>(2, long(subs.size())), subs.end(), bar) == subs.end()) {
            bar->removeFromSuperlayer();
            layer()->addSublayer(bar);
        }
        const CGFloat visible = axisOf(b.size, axis);
        const CGFloat trackStart = kIndicatorMargin + (axis == 0 ? safe.left + scrollIndicatorInsets.left
                                                                 : safe.top + scrollIndicatorInsets.top);
        const CGFloat trackEnd = visible - kIndicatorMargin -
                                 (axis == 0 ? safe.right + scrollIndicatorInsets.right
                                            : safe.bottom + scrollIndicatorInsets.bottom);
        const CGFloat track = std::max<CGFloat>(0, trackEnd - trackStart);
        const CGFloat content = axisOf(contentSize_, axis) +
                                (axis == 0 ? adjusted.left + adjusted.right : adjusted.top + adjusted.bottom);
        CGFloat length = track * std::min<CGFloat>(1, visible / std::max<CGFloat>(1, content));
        length = std::max(length, std::min(track, kIndicatorNormalMinLength));
        const CGFloat o = axisOf(off, axis), l = axisOf(lo, axis), h = axisOf(hi, axis);
        const CGFloat over = o < l ? l - o : (o > h ? o - h : 0);
        length = std::max(kIndicatorMinLength, length - over);
        const CGFloat fraction = h > l ? std::clamp<CGFloat>((o - l) / (h - l), 0, 1) : 0;
        const CGFloat along = trackStart + fraction * std::max<CGFloat>(0, track - length);
        CGRect frame;
        if (axis == 1) {
            const CGFloat x = b.size.width - kIndicatorMargin - kIndicatorThickness - safe.right -
                              scrollIndicatorInsets.right;
            frame = CGRectMake(off.x + x, off.y + along, kIndicatorThickness, length);
        } else {
            const CGFloat y = b.size.height - kIndicatorMargin - kIndicatorThickness - safe.bottom -
                              scrollIndicatorInsets.bottom;
            frame = CGRectMake(off.x + along, off.y + y, length, kIndicatorThickness);
        }
        bar->setFrame(frame);
        bar->setBackgroundColor(color);
        bar->setOpacity(opacity);
        bar->setHidden(false);
    }
}

// MARK: - The clock

void UIScrollView::ensureTicker() {
    if (impl_->tickerActive) return;
    std::weak_ptr<UIView> weak = weak_from_this();
    if (weak.expired()) return;  // a view not owned by a shared pointer cannot be stepped
    impl_->tickerActive = true;
    CAAnimationClock::shared().addTicker([weak](double now) {
        auto self = std::static_pointer_cast<UIScrollView>(weak.lock());
        return self && self->tick(now);
    });
}

bool UIScrollView::tick(double now) {
    Impl& m = *impl_;
    if (m.animating) stepScrollAnimation(now);
    if (m.zoomAnimating) stepZoomAnimation(now);
    if (decelerating_) stepDeceleration(now);

    const bool moving = m.animating || m.zoomAnimating || decelerating_ || m.decelerationPending;
    if (m.indicatorsShown && !moving && !dragging_ && !zooming_) {
        if (!std::isfinite(m.indicatorsHideAt)) m.indicatorsHideAt = now + kIndicatorHold;
        const double opacity =
            std::clamp((m.indicatorsHideAt + kIndicatorFade - now) / kIndicatorFade, 0.0, 1.0);
        updateIndicators(CGFloat(opacity));
        if (opacity <= 0) m.indicatorsShown = false;
    }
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
    m.animationStart = RunLoop::main().now();
    showIndicators();
    ensureTicker();
}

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
        m.animating = false;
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

CGFloat UIScrollView::pagingTarget(int axis, CGFloat offset, CGFloat velocity) const {
    const CGFloat page = axisOf(bounds().size, axis);
    const CGFloat lo = axisOf(minimumContentOffset(), axis), hi = axisOf(maximumContentOffset(), axis);
    if (page <= 0) return std::clamp(offset, lo, hi);
    const CGFloat position = offset / page;
    CGFloat index;
    if (velocity > kPagingFlickVelocity)
        index = std::floor(position) + 1;
    else if (velocity < -kPagingFlickVelocity)
        index = std::ceil(position) - 1;
    else
        index = std::round(position);
    // One page per drag at most, counted from the page the drag started on.
    const CGFloat startIndex = std::round(axisOf(impl_->dragStartOffset, axis) / page);
    index = std::clamp(index, startIndex - 1, startIndex + 1);
    return std::clamp(index * page, lo, hi);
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
    if (next == off) return false;
    stopDeceleration();
    stopScrollAnimation();
    setContentOffset(next);
    flashScrollIndicators();
    return true;
}

// MARK: - Zoom

UIView* UIScrollView::zoomView() {
    auto* d = currentDelegate();
    return d ? d->viewForZoomingInScrollView(*this) : nullptr;
}

CGFloat UIScrollView::clampedZoomScale(CGFloat scale) const {
    return std::clamp(scale, minimumZoomScale, std::max(minimumZoomScale, maximumZoomScale));
}

void UIScrollView::applyZoom(CGFloat scale, CGPoint offset) {
    zoomScale_ = scale;
    if (UIView* view = zoomView()) {
        const CGSize base = view->bounds().size;
        const CGPoint anchor = view->layer()->anchorPoint();
        view->setTransform(CGAffineTransformMakeScale(scale, scale));
        view->setCenter({base.width * scale * anchor.x, base.height * scale * anchor.y});
        setContentSize({base.width * scale, base.height * scale});
    }
    setContentOffset(offset);
    if (auto* d = currentDelegate()) d->scrollViewDidZoom(*this);
}

// The offset that keeps the content under a point of the visible area where it is across a zoom.
CGPoint UIScrollView::offsetKeeping(CGPoint anchor, CGFloat fromScale, CGFloat toScale) const {
    const CGPoint off = contentOffset();
    const CGFloat k = fromScale > 0 ? toScale / fromScale : 1;
    return {(off.x + anchor.x) * k - anchor.x, (off.y + anchor.y) * k - anchor.y};
}

// The offset clamped into the range that a zoom to scale gives.
CGPoint UIScrollView::clampedOffsetAtScale(CGPoint offset, CGFloat scale) {
    CGSize content = contentSize_;
    if (UIView* view = zoomView())
        content = {view->bounds().size.width * scale, view->bounds().size.height * scale};
    const UIEdgeInsets i = adjustedContentInset();
    const CGSize s = bounds().size;
    const CGPoint lo = {-i.left, -i.top};
    const CGPoint hi = {std::max(lo.x, content.width + i.right - s.width),
                        std::max(lo.y, content.height + i.bottom - s.height)};
    return {std::clamp(offset.x, lo.x, hi.x), std::clamp(offset.y, lo.y, hi.y)};
}

void UIScrollView::zoomTo(CGFloat scale, CGPoint offset, bool animated, bool reportEnd) {
    Impl& m = *impl_;
    stopDeceleration();
    stopScrollAnimation();
    if (!animated || !UIView::areAnimationsEnabled()) {
        m.zoomAnimating = false;
        applyZoom(scale, offset);
        zoomBouncing_ = false;
        if (reportEnd)
            if (auto* d = currentDelegate()) d->scrollViewDidEndZooming(*this, zoomView(), zoomScale_);
        return;
    }
    m.zoomAnimating = true;
    m.zoomAnimationReportsEnd = reportEnd;
    m.zoomFromScale = zoomScale_;
    m.zoomToScale = scale;
    m.zoomFromOffset = contentOffset();
    m.zoomToOffset = offset;
    m.zoomStart = RunLoop::main().now();
    ensureTicker();
}

void UIScrollView::stepZoomAnimation(double now) {
    Impl& m = *impl_;
    const double t = (now - m.zoomStart) / kZoomAnimationDuration;
    if (t >= 1) {
        m.zoomAnimating = false;
        applyZoom(m.zoomToScale, m.zoomToOffset);
        zoomBouncing_ = false;
        if (m.zoomAnimationReportsEnd)
            if (auto* d = currentDelegate()) d->scrollViewDidEndZooming(*this, zoomView(), zoomScale_);
        return;
    }
    const CGFloat p = easeInOut(t);
    applyZoom(m.zoomFromScale + (m.zoomToScale - m.zoomFromScale) * p,
              {m.zoomFromOffset.x + (m.zoomToOffset.x - m.zoomFromOffset.x) * p,
               m.zoomFromOffset.y + (m.zoomToOffset.y - m.zoomFromOffset.y) * p});
}

void UIScrollView::setZoomScale(CGFloat scale, bool animated) {
    const CGFloat target = clampedZoomScale(scale);
    if (!zoomView()) {
        zoomScale_ = target;
        return;
    }
    if (target == zoomScale_ && !impl_->zoomAnimating) return;
    const CGPoint centre = {bounds().size.width / 2, bounds().size.height / 2};
    const CGPoint offset = clampedOffsetAtScale(offsetKeeping(centre, zoomScale_, target), target);
    zoomTo(target, offset, animated, animated);
}

void UIScrollView::zoomToRect(const CGRect& rect, bool animated) {
    if (!zoomView() || rect.size.width <= 0 || rect.size.height <= 0) return;
    const CGSize s = bounds().size;
    const CGFloat scale = clampedZoomScale(std::min(s.width / rect.size.width, s.height / rect.size.height));
    const CGPoint offset = clampedOffsetAtScale(
        {CGRectGetMidX(rect) * scale - s.width / 2, CGRectGetMidY(rect) * scale - s.height / 2}, scale);
    zoomTo(scale, offset, animated, animated);
}

void UIScrollView::handlePinch() {
    auto keep = weak_from_this().lock();
    Impl& m = *impl_;
    UIView* view = zoomView();
    const CGPoint location = pinch_->locationInView(this);
    switch (pinch_->state()) {
        case UIGestureRecognizerState::Began:
            stopDeceleration();
            stopScrollAnimation();
            m.zoomAnimating = false;
            zooming_ = true;
            m.pinchStartScale = zoomScale_;
            m.pinchAnchor = {location.x - contentOffset().x, location.y - contentOffset().y};
            if (auto* d = currentDelegate()) d->scrollViewWillBeginZooming(*this, view);
            showIndicators();
            break;
        case UIGestureRecognizerState::Changed: {
            if (!zooming_) break;
            m.pinchAnchor = {location.x - contentOffset().x, location.y - contentOffset().y};
            CGFloat scale = m.pinchStartScale * pinch_->scale;
            const CGFloat lo = minimumZoomScale, hi = std::max(minimumZoomScale, maximumZoomScale);
            // Past the limits the zoom resists, as far as bouncesZoom allows.
            if (scale > hi) scale = bouncesZoom ? hi * std::pow(scale / hi, 0.4) : hi;
            if (scale < lo) scale = bouncesZoom ? lo * std::pow(scale / lo, 0.4) : lo;
            applyZoom(scale, offsetKeeping(m.pinchAnchor, zoomScale_, scale));
            updateIndicators(1);
            break;
        }
        case UIGestureRecognizerState::Ended:
        case UIGestureRecognizerState::Cancelled: {
            if (!zooming_) break;
            zooming_ = false;
            const CGFloat scale = clampedZoomScale(zoomScale_);
            const CGPoint offset =
                clampedOffsetAtScale(offsetKeeping(m.pinchAnchor, zoomScale_, scale), scale);
            m.indicatorsHideAt = RunLoop::main().now() + kIndicatorHold;
            if (scale != zoomScale_ || offset != contentOffset()) {
                zoomBouncing_ = scale != zoomScale_;
                zoomTo(scale, offset, true, true);
            } else if (auto* d = currentDelegate()) {
                d->scrollViewDidEndZooming(*this, view, zoomScale_);
            }
            ensureTicker();
            break;
        }
        default:
            break;
    }
}

// MARK: - UIView

void UIScrollView::setFrame(const CGRect& frame) {
    UIView::setFrame(frame);
    updateAdjustedContentInset();
}

void UIScrollView::setBounds(const CGRect& b) {
    const CGPoint old = bounds().origin;
    UIView::setBounds(b);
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
    updateAdjustedContentInset();
}
