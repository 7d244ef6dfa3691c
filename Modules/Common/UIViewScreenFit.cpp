#include "Common/UIViewScreenFit.hpp"

#include <algorithm>

#include "UIKit/UIScreen.hpp"

CGFloat UIViewScreenFit::scaleToFit(const CGSize& size, const CGSize& room) {
    if (size.width <= 0 || size.height <= 0) return 1;
    const CGFloat scale = std::min(room.width / size.width, room.height / size.height);
    return std::clamp<CGFloat>(scale, 0, 1);
}

CGFloat UIViewScreenFit::fitCardToScreen(UIView& card, const CGRect& extent) {
    const CGSize screen = UIScreen::mainScreen().bounds().size;
    const CGSize room{screen.width - 2 * kScreenMargin, screen.height - 2 * kScreenMargin};
    const CGFloat scale = scaleToFit(extent.size, room);
    if (scale < 1) card.setTransform(CGAffineTransformMakeScale(scale, scale));
    return scale;
}

CGFloat UIViewScreenFit::fitWidthToFrame(UIView& view, const CGRect& frame, CGFloat minimumWidth) {
    if (frame.size.width <= 0 || frame.size.width >= minimumWidth) {
        view.setFrame(frame);
        return 1;
    }
    const CGFloat scale = frame.size.width / minimumWidth;
    view.setTransform(CGAffineTransformIdentity);
    view.setBounds(CGRectMake(0, 0, minimumWidth, frame.size.height / scale));
    view.setCenter(CGPointMake(CGRectGetMidX(frame), CGRectGetMidY(frame)));
    view.setTransform(CGAffineTransformMakeScale(scale, scale));
    return scale;
}
