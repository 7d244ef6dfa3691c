#pragma once
// UIScrollView: a view whose bounds origin is the content offset, moved by dragging (with
// deceleration, bounce and paging), by the wheel, or by code (at once or animated), with zooming of
// one content view between a minimum and a maximum scale.

#include <functional>
#include <memory>
#include <vector>

#include "UIKit/UIPanGestureRecognizer.hpp"
#include "UIKit/UIPinchGestureRecognizer.hpp"
#include "UIKit/UIView.hpp"

class UIScrollView;
using UIScrollViewPtr = std::shared_ptr<UIScrollView>;

// The delegate's calls, in the platform's order for a drag: willBeginDragging, didScroll…,
// willEndDragging, didEndDragging(decelerate), then when decelerating willBeginDecelerating,
// didScroll…, didEndDecelerating. An animated setContentOffset ends with didEndScrollingAnimation.
class UIScrollViewDelegate {
public:
    virtual ~UIScrollViewDelegate() = default;
    virtual void scrollViewDidScroll(UIScrollView& scrollView) {}
    virtual void scrollViewWillBeginDragging(UIScrollView& scrollView) {}
    // velocity is in points per millisecond, positive towards larger offsets, as the platform gives
    // it; targetContentOffset (where the deceleration will rest) may be changed to stop elsewhere.
    virtual void scrollViewWillEndDragging(UIScrollView& scrollView, CGPoint velocity,
                                           CGPoint& targetContentOffset) {}
    virtual void scrollViewDidEndDragging(UIScrollView& scrollView, bool decelerate) {}
    virtual void scrollViewWillBeginDecelerating(UIScrollView& scrollView) {}
    virtual void scrollViewDidEndDecelerating(UIScrollView& scrollView) {}
    virtual void scrollViewDidEndScrollingAnimation(UIScrollView& scrollView) {}
    virtual bool scrollViewShouldScrollToTop(UIScrollView& scrollView) { return true; }
    virtual void scrollViewDidScrollToTop(UIScrollView& scrollView) {}
    virtual UIView* viewForZoomingInScrollView(UIScrollView& scrollView) { return nullptr; }
    virtual void scrollViewWillBeginZooming(UIScrollView& scrollView, UIView* view) {}
    virtual void scrollViewDidZoom(UIScrollView& scrollView) {}
    virtual void scrollViewDidEndZooming(UIScrollView& scrollView, UIView* view, CGFloat scale) {}
};

// Watchers of a scroll view that are not its delegate (a refresh footer, a nested parent): told of
// offset, size, inset and pan-state changes, in registration order, after the delegate. A pan-state
// change is told once the view has acted on it (on release isDragging is already false).
class UIScrollViewObserver {
public:
    virtual ~UIScrollViewObserver() = default;
    virtual void scrollViewContentOffsetDidChange(UIScrollView& scrollView, CGPoint oldOffset) {}
    virtual void scrollViewContentSizeDidChange(UIScrollView& scrollView) {}
    virtual void scrollViewContentInsetDidChange(UIScrollView& scrollView) {}
    virtual void scrollViewPanStateDidChange(UIScrollView& scrollView) {}
};

enum class UIScrollViewContentInsetAdjustmentBehavior { Automatic, ScrollableAxes, Never, Always };
enum class UIScrollViewIndicatorStyle { Default, Black, White };
enum class UIScrollViewKeyboardDismissMode { None, OnDrag, Interactive };

inline constexpr CGFloat UIScrollViewDecelerationRateNormal = 0.998;
inline constexpr CGFloat UIScrollViewDecelerationRateFast = 0.99;

class UIScrollView : public UIView {
public:
    explicit UIScrollView(const CGRect& frame = CGRectZero);
    ~UIScrollView() override;

    // Content.
    CGSize contentSize() const { return contentSize_; }
    void setContentSize(const CGSize& size);
    CGPoint contentOffset() const { return bounds().origin; }
    void setContentOffset(const CGPoint& offset);
    // Animated: a view animation of the offset (0.3 s, ease in-out); didEndScrollingAnimation follows.
    void setContentOffset(const CGPoint& offset, bool animated);
    // Scrolls the least so that rect (content coordinates) is visible.
    void scrollRectToVisible(const CGRect& rect, bool animated);

    // Insets: contentInset is the caller's; adjustedContentInset adds the safe area as the adjustment
    // behaviour says (Automatic and ScrollableAxes add it on the axes that scroll; Always always;
    // Never never).
    UIEdgeInsets contentInset() const { return contentInset_; }
    void setContentInset(const UIEdgeInsets& inset);
    UIEdgeInsets adjustedContentInset() const;
    UIScrollViewContentInsetAdjustmentBehavior contentInsetAdjustmentBehavior =
        UIScrollViewContentInsetAdjustmentBehavior::Automatic;
    UIEdgeInsets scrollIndicatorInsets;
    // The offsets reachable without rubber-banding (after the adjusted insets).
    CGPoint minimumContentOffset() const;
    CGPoint maximumContentOffset() const;

    // Behaviour.
    bool isScrollEnabled() const { return scrollEnabled_; }
    void setScrollEnabled(bool enabled);
    bool pagingEnabled = false;
    bool bounces = true;
    // Bounce even when the content is shorter than the view (off by default: short content stays put).
    bool alwaysBounceVertical = false;
    bool alwaysBounceHorizontal = false;
    bool showsVerticalScrollIndicator = true;
    bool showsHorizontalScrollIndicator = true;
    UIScrollViewIndicatorStyle indicatorStyle = UIScrollViewIndicatorStyle::Default;
    bool scrollsToTop = true;
    bool directionalLockEnabled = false;
    // The content sees a touch's beginning only after a short delay (0.15 s) or when the finger lifts
    // sooner, and not at all when a drag begins first: a swipe that starts on a control scrolls
    // without touching the control down. Read when a touch begins.
    bool delaysContentTouches = true;
    bool canCancelContentTouches = true;
    CGFloat decelerationRate = UIScrollViewDecelerationRateNormal;
    UIScrollViewKeyboardDismissMode keyboardDismissMode = UIScrollViewKeyboardDismissMode::None;

    // State.
    bool isTracking() const { return tracking_; }
    bool isDragging() const { return dragging_; }
    bool isDecelerating() const { return decelerating_; }
    bool isZooming() const { return zooming_; }
    bool isZoomBouncing() const { return zoomBouncing_; }

    // Zooming of the delegate's view for zooming.
    CGFloat minimumZoomScale = 1;
    CGFloat maximumZoomScale = 1;
    CGFloat zoomScale() const { return zoomScale_; }
    void setZoomScale(CGFloat scale, bool animated = false);
    void zoomToRect(const CGRect& rect, bool animated);
    bool bouncesZoom = true;

    std::weak_ptr<UIScrollViewDelegate> delegate;
    // A raw delegate for views that are their own delegate (set in constructors, before weak_from_this
    // works); used when `delegate` is empty.
    UIScrollViewDelegate* ownDelegate = nullptr;
    void addObserver(const std::shared_ptr<UIScrollViewObserver>& observer);
    void removeObserver(const UIScrollViewObserver* observer);

    // The pan recogniser that drives dragging; others may require it to fail or read its state.
    const std::shared_ptr<UIPanGestureRecognizer>& panGestureRecognizer() const { return pan_; }
    const std::shared_ptr<UIPinchGestureRecognizer>& pinchGestureRecognizer() const { return pinch_; }

    // Scrolls to the top as a tap on the status bar would (asks the delegate first).
    void scrollToTop();
    // Brings the indicators up briefly.
    void flashScrollIndicators();
    // The indicator bars: layers of this view's layer, never subviews, so they stay out of subviews();
    // null until first shown, hidden once faded.
    const CALayerPtr& verticalScrollIndicatorLayer() const;
    const CALayerPtr& horizontalScrollIndicatorLayer() const;
    // True while an animated setContentOffset (or scrollToTop) is moving the offset.
    bool isScrollAnimating() const;

    // UIView.
    void setFrame(const CGRect& frame) override;
    void setBounds(const CGRect& bounds) override;
    bool scrollWheel(CGFloat dx, CGFloat dy) override;
    void layoutSubviews() override;
    void didMoveToWindow() override;
    bool gestureRecognizerShouldBegin(UIGestureRecognizer& recognizer) override;

protected:
    // Every change of the offset (drag, deceleration, animation, code) passes here after the bounds
    // moved, before the delegate's didScroll. Subclasses lay out visible content from it.
    virtual void contentOffsetDidChange(CGPoint oldOffset) {}
    // The adjusted content inset changed (safe area, content inset or scrollable axes).
    virtual void adjustedContentInsetDidChange() {}
    UIScrollViewDelegate* currentDelegate() const;

private:
    struct Impl;
    // Axes: 0 horizontal, 1 vertical.
    bool contentScrollsOnAxis(int axis) const;
    bool canMoveOnAxis(int axis) const;
    CGPoint clampedOffset(CGPoint offset) const;
    void updateAdjustedContentInset();
    void showIndicators();
    void updateIndicators(CGFloat opacity);
    void ensureTicker();
    bool tick(double now);
    void startScrollAnimation(CGPoint target, bool scrollToTop);
    void stopScrollAnimation();
    void stepScrollAnimation(double now);
    void handlePan();
    void beginDrag();
    void dragMoved();
    void endDrag(CGPoint fingerVelocity);
    CGFloat pagingTarget(int axis, CGFloat offset, CGFloat velocity) const;
    void stopDeceleration();
    void stepDeceleration(double now);
    UIView* zoomView();
    CGFloat clampedZoomScale(CGFloat scale) const;
    void applyZoom(CGFloat scale, CGPoint offset);
    CGPoint offsetKeeping(CGPoint anchor, CGFloat fromScale, CGFloat toScale) const;
    CGPoint clampedOffsetAtScale(CGPoint offset, CGFloat scale);
    void zoomTo(CGFloat scale, CGPoint offset, bool animated, bool reportEnd);
    void stepZoomAnimation(double now);
    void handlePinch();

    std::unique_ptr<Impl> impl_;
    CGSize contentSize_;
    UIEdgeInsets contentInset_;
    bool scrollEnabled_ = true;
    bool tracking_ = false, dragging_ = false, decelerating_ = false;
    bool zooming_ = false, zoomBouncing_ = false;
    CGFloat zoomScale_ = 1;
    std::shared_ptr<UIPanGestureRecognizer> pan_;
    std::shared_ptr<UIPinchGestureRecognizer> pinch_;
    friend struct UIScrollViewAccess;
};
