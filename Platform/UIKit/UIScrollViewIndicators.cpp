// The indicator bars: layers of the view's own layer along the visible track, shown while something
// moves and faded out once it rests.

#include "UIKit/UIScrollView.hpp"

#include <algorithm>
#include <cmath>

#include "Foundation/RunLoop.hpp"
#include "UIKit/UIScrollViewSupport.hpp"

namespace {

// Lays out two bar layers from the view's current bounds, insets and content size, and shows or
// hides them. Both entry points, the flash and the plain show, pass through updateIndicators,
// which works out the geometry afresh on each call. They differ in the shared hide time: showing
// sets it to infinity, and a flash then replaces that with a near moment and starts the ticker.
constexpr CGFloat kIndicatorThickness = 2.5;
constexpr CGFloat kIndicatorMargin = 3;
constexpr CGFloat kIndicatorMinLength = 7;
constexpr CGFloat kIndicatorNormalMinLength = 36;

}  // namespace

// MARK: - Indicators

void UIScrollView::flashScrollIndicators() {
    showIndicators();
    // Must follow showIndicators, which has just set the hide time to infinity.
    impl_->indicatorsHideAt = RunLoop::main().now() + kIndicatorHold;
    ensureTicker();
}

const CALayerPtr& UIScrollView::verticalScrollIndicatorLayer() const {
    // updateIndicators makes the layer on first need, so this can be null before then.
    return impl_->verticalIndicator;
}

const CALayerPtr& UIScrollView::horizontalScrollIndicatorLayer() const {
    return impl_->horizontalIndicator;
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
    // What the adjustment adds beyond contentInset_. The tracks keep clear of this part, but not
    // of contentInset_ itself.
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
            // A bar that is not wanted is hidden but kept for reuse; one never made stays null.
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
        // The last two places are enough because there are two bars: once both are on top, neither
        // is moved again. The min keeps the search start valid with fewer than two sublayers.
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
        // The bar takes the share of the track that the view takes of the content. For a 200-point
        // view without insets the track is 194, so 800 points of content give 194 * 0.25 = 48.5.
        CGFloat length = track * std::min<CGFloat>(1, visible / std::max<CGFloat>(1, content));
        // Long content gets at least 36 points, or the whole track if that is shorter.
        length = std::max(length, std::min(track, kIndicatorNormalMinLength));
        const CGFloat o = axisOf(off, axis), l = axisOf(lo, axis), h = axisOf(hi, axis);
        const CGFloat over = o < l ? l - o : (o > h ? o - h : 0);
        // Overscroll shortens the bar point for point: 48.5 pulled 20 past the end becomes 28.5,
        // and it stops at 7.
        length = std::max(kIndicatorMinLength, length - over);
        // With no range to scroll, this avoids a division by zero.
        const CGFloat fraction = h > l ? std::clamp<CGFloat>((o - l) / (h - l), 0, 1) : 0;
        const CGFloat along = trackStart + fraction * std::max<CGFloat>(0, track - length);
        CGRect frame;
        if (axis == 1) {
            const CGFloat x = b.size.width - kIndicatorMargin - kIndicatorThickness - safe.right -
                              scrollIndicatorInsets.right;
            // Sublayers sit in bounds coordinates, which move with the offset, so adding it holds
            // the bar still on screen.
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
