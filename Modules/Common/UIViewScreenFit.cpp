/*
 * Computes uniform scales, never above 1, and applies them as view transforms. The card methods
 * take the margin off the room first and leave the transform alone at scale 1; fitWidthToFrame
 * lays a view out wider than its frame and shrinks it back.
 */
#include "Common/UIViewScreenFit.hpp"

#include <algorithm>

#include "UIKit/UIScreen.hpp"

CGFloat UIViewScreenFit::scaleToFit(const CGSize& size, const CGSize& room) {
    if (size.width <= 0 || size.height <= 0) return 1;
    // The tighter side decides: 400 x 300 into 300 x 300 gives min(0.75, 1) = 0.75. The clamp
    // prevents enlargement and turns a room made negative by the margin into 0.
    const CGFloat scale = std::min(room.width / size.width, room.height / size.height);
    return std::clamp<CGFloat>(scale, 0, 1);
}

namespace {

CGFloat scaleToFitLessMargin(const CGSize& size, const CGSize& room) {
    const CGFloat margin = 2 * UIViewScreenFit::kScreenMargin;
    return UIViewScreenFit::scaleToFit(size, {room.width - margin, room.height - margin});
}

CGFloat scaleCard(UIView& card, CGFloat scale) {
    if (scale < 1) card.setTransform(CGAffineTransformMakeScale(scale, scale));
    return scale;
}

}  // namespace

CGFloat UIViewScreenFit::scaleToFitScreen(const CGSize& size) {
    return scaleToFitLessMargin(size, UIScreen::mainScreen().bounds().size);
}

CGFloat UIViewScreenFit::fitCardToScreen(UIView& card, const CGRect& extent) {
    return scaleCard(card, scaleToFitScreen(extent.size));
}

CGFloat UIViewScreenFit::fitCardToRoom(UIView& card, const CGSize& room) {
    return scaleCard(card, scaleToFitLessMargin(card.bounds().size, room));
}

CGFloat UIViewScreenFit::fitWidthToFrame(UIView& view, const CGRect& frame, CGFloat minimumWidth) {
    if (frame.size.width <= 0 || frame.size.width >= minimumWidth) {
        view.setFrame(frame);
        return 1;
    }
    const CGFloat scale = frame.size.width / minimumWidth;
    view.setTransform(CGAffineTransformIdentity);
    // A 240 x 120 frame with a minimum width of 320 gives scale 0.75 and bounds of 320 x 160,
    // drawn at 240 x 120. Bounds and centre are set because a frame is not dependable under a
    // scaling transform.
    view.setBounds(CGRectMake(0, 0, minimumWidth, frame.size.height / scale));
    view.setCenter(CGPointMake(CGRectGetMidX(frame), CGRectGetMidY(frame)));
    view.setTransform(CGAffineTransformMakeScale(scale, scale));
    return scale;
}
