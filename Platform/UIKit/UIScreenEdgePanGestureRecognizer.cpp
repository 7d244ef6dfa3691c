/*
 * Limits a pan to touches that go down near a requested edge and then move inwards. The touch-down
 * records the matching edges or fails the gesture at once; the movement check later reads that
 * record to decide whether the pan may begin.
 */
#include "UIKit/UIScreenEdgePanGestureRecognizer.hpp"

#include <cmath>

#include "UIKit/UITouch.hpp"

void UIScreenEdgePanGestureRecognizer::touchesBegan(const UITouchSet& touches, UIEvent* event) {
    UIPanGestureRecognizer::touchesBegan(touches, event);
    if (state() != UIGestureRecognizerState::Possible) return;
    const UITouch& touch = **touches.begin();
    UIWindow* window = touch.window();
    const CGPoint p = touch.locationInView(nullptr);
    const CGRect b = window ? window->bounds() : CGRectZero;
    startEdges_ = UIRectEdgeNone;
    if (p.x - CGRectGetMinX(b) <= kEdgeRegion) startEdges_ |= UIRectEdgeLeft;
    // In a window 375 wide, a touch at x = 360 is 15 from the right edge and counts. A corner
    // touch can set two edges.
    if (CGRectGetMaxX(b) - p.x <= kEdgeRegion) startEdges_ |= UIRectEdgeRight;
    if (p.y - CGRectGetMinY(b) <= kEdgeRegion) startEdges_ |= UIRectEdgeTop;
    if (CGRectGetMaxY(b) - p.y <= kEdgeRegion) startEdges_ |= UIRectEdgeBottom;
    startEdges_ &= edges;
    if (!startEdges_) setState(UIGestureRecognizerState::Failed);
}

bool UIScreenEdgePanGestureRecognizer::shouldBeginWithMovement(CGPoint m) const {
    // Mostly away from the edge the touch started at.
    const bool horizontal = std::fabs(m.x) > std::fabs(m.y);
    if ((startEdges_ & UIRectEdgeLeft) && horizontal && m.x > 0) return true;
    if ((startEdges_ & UIRectEdgeRight) && horizontal && m.x < 0) return true;
    if ((startEdges_ & UIRectEdgeTop) && !horizontal && m.y > 0) return true;
    if ((startEdges_ & UIRectEdgeBottom) && !horizontal && m.y < 0) return true;
    return false;
}
