// Zooming of the delegate's view for zooming: pinches that resist past the limits and bounce back,
// setZoomScale and zoomToRect, at once or animated.

#include "UIKit/UIScrollView.hpp"

#include <algorithm>
#include <cmath>

#include "Foundation/RunLoop.hpp"
#include "UIKit/UIPinchGestureRecognizer.hpp"
#include "UIKit/UIScrollViewSupport.hpp"

namespace {

// Changes scale, content size and offset together through applyZoom, whichever way a zoom starts.
// setZoomScale and zoomToRect work out a target within the limits and hand it to zoomTo, which
// applies it at once or stores both ends in Impl for stepZoomAnimation to blend. A pinch calls
// applyZoom directly on each change and may pass the limits; when it ends, zoomTo brings back
// whatever is out of range.
constexpr double kZoomAnimationDuration = 0.3;

}  // namespace

// MARK: - Zoom

UIView* UIScrollView::zoomView() {
    // The delegate is asked on each call, so the answer can change or be null between calls.
    auto* d = currentDelegate();
    return d ? d->viewForZoomingInScrollView(*this) : nullptr;
}

CGFloat UIScrollView::clampedZoomScale(CGFloat scale) const {
    // A maximum below the minimum counts as the minimum, since std::clamp needs ordered bounds.
    return std::clamp(scale, minimumZoomScale, std::max(minimumZoomScale, maximumZoomScale));
}

void UIScrollView::applyZoom(CGFloat scale, CGPoint offset) {
    // Nothing is clamped here: callers pass values already in range, except a pinch that is
    // resisting past a limit.
    zoomScale_ = scale;
    if (UIView* view = zoomView()) {
        const CGSize base = view->bounds().size;
        const CGPoint anchor = view->layer()->anchorPoint();
        view->setTransform(CGAffineTransformMakeScale(scale, scale));
        // Puts the scaled view's top left corner at the content origin. A 100 by 80 view at scale
        // 2 with a central anchor gets its centre at (100, 80) and covers 200 by 160.
        view->setCenter({base.width * scale * anchor.x, base.height * scale * anchor.y});
        setContentSize({base.width * scale, base.height * scale});
    }
    // Set after the content size, so the requested offset has the last word.
    setContentOffset(offset);
    if (auto* d = currentDelegate()) d->scrollViewDidZoom(*this);
}

// The offset that keeps the content under a point of the visible area where it is across a zoom.
CGPoint UIScrollView::offsetKeeping(CGPoint anchor, CGFloat fromScale, CGFloat toScale) const {
    const CGPoint off = contentOffset();
    // With offset 100, anchor 50 and a doubled scale, the result is 150 * 2 - 50 = 250: content
    // point 150 moves to 300 and still shows at 50. A start scale of zero or less leaves the
    // offset as it is.
    const CGFloat k = fromScale > 0 ? toScale / fromScale : 1;
    return {(off.x + anchor.x) * k - anchor.x, (off.y + anchor.y) * k - anchor.y};
}

// The offset clamped into the range that a zoom to scale gives.
CGPoint UIScrollView::clampedOffsetAtScale(CGPoint offset, CGFloat scale) {
    // contentSize_ still belongs to the present scale, so the size at the new one is computed from
    // the view.
    CGSize content = contentSize_;
    if (UIView* view = zoomView())
        content = {view->bounds().size.width * scale, view->bounds().size.height * scale};
    const UIEdgeInsets i = adjustedContentInset();
    const CGSize s = bounds().size;
    const CGPoint lo = {-i.left, -i.top};
    // Content smaller than the view would put the maximum below the minimum; the max then leaves a
    // single allowed offset.
    const CGPoint hi = {std::max(lo.x, content.width + i.right - s.width),
                        std::max(lo.y, content.height + i.bottom - s.height)};
    return {std::clamp(offset.x, lo.x, hi.x), std::clamp(offset.y, lo.y, hi.y)};
}

void UIScrollView::zoomTo(CGFloat scale, CGPoint offset, bool animated, bool reportEnd) {
    Impl& m = *impl_;
    // Other movements stop first, as they would write the offset too.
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
    // Starts from the values now in effect, so a zoom that interrupts another continues without a
    // jump.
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
        // Cleared before the delegate is called, and the exact end values are applied rather than
        // a blend.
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
        // Without a view to zoom, the scale is only stored and the delegate hears nothing.
        zoomScale_ = target;
        return;
    }
    // A running animation may be passing through the target on its way elsewhere, so equality
    // alone is not enough to return.
    if (target == zoomScale_ && !impl_->zoomAnimating) return;
    const CGPoint centre = {bounds().size.width / 2, bounds().size.height / 2};
    const CGPoint offset = clampedOffsetAtScale(offsetKeeping(centre, zoomScale_, target), target);
    zoomTo(target, offset, animated, animated);
}

void UIScrollView::zoomToRect(const CGRect& rect, bool animated) {
    if (!zoomView() || rect.size.width <= 0 || rect.size.height <= 0) return;
    const CGSize s = bounds().size;
    // The smaller ratio lets the whole rect fit: 100 by 50 in a 300 by 300 view gives min(3, 6) =
    // 3, before the limits apply.
    const CGFloat scale = clampedZoomScale(std::min(s.width / rect.size.width, s.height / rect.size.height));
    const CGPoint offset = clampedOffsetAtScale(
        {CGRectGetMidX(rect) * scale - s.width / 2, CGRectGetMidY(rect) * scale - s.height / 2}, scale);
    zoomTo(scale, offset, animated, animated);
}

void UIScrollView::handlePinch() {
    // Holds the view, when it is shared, through delegate calls that might release it.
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
            // The location includes the offset; subtracting it gives a place in the visible area.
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
            // The power 0.4 softens the excess: with a maximum of 2, a raw scale of 4 gives 2 *
            // 2^0.4, about 2.64.
            if (scale < lo) scale = bouncesZoom ? lo * std::pow(scale / lo, 0.4) : lo;
            // Counts from zoomScale_, not pinchStartScale, because the current offset already
            // reflects the previous step.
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
            // Ends the infinite hold that showIndicators set when the pinch began.
            m.indicatorsHideAt = RunLoop::main().now() + kIndicatorHold;
            if (scale != zoomScale_ || offset != contentOffset()) {
                // Only a scale outside the limits counts as bouncing; an offset correction alone
                // is animated without the flag.
                zoomBouncing_ = scale != zoomScale_;
                zoomTo(scale, offset, true, true);
            } else if (auto* d = currentDelegate()) {
                d->scrollViewDidEndZooming(*this, view, zoomScale_);
            }
            // Needed even when nothing bounces, so that the indicators can still fade.
            ensureTicker();
            break;
        }
        default:
            break;
    }
}
