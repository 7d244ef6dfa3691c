#pragma once
// UIScreenEdgePanGestureRecognizer: a pan that starts at an edge of the window and moves away from it
// (the navigation's swipe back uses the left edge).

#include "UIKit/UIPanGestureRecognizer.hpp"

using UIRectEdge = unsigned long;
inline constexpr UIRectEdge UIRectEdgeNone = 0;
inline constexpr UIRectEdge UIRectEdgeTop = 1 << 0;
inline constexpr UIRectEdge UIRectEdgeLeft = 1 << 1;
inline constexpr UIRectEdge UIRectEdgeBottom = 1 << 2;
inline constexpr UIRectEdge UIRectEdgeRight = 1 << 3;
inline constexpr UIRectEdge UIRectEdgeAll = 0xF;

class UIScreenEdgePanGestureRecognizer : public UIPanGestureRecognizer {
public:
    using UIPanGestureRecognizer::UIPanGestureRecognizer;

    // How far from the edge a touch may go down and still start the gesture, in points.
    static constexpr CGFloat kEdgeRegion = 20;

    UIRectEdge edges = UIRectEdgeNone;

    void touchesBegan(const UITouchSet& touches, UIEvent* event) override;

protected:
    bool shouldBeginWithMovement(CGPoint movement) const override;

private:
    UIRectEdge startEdges_ = UIRectEdgeNone;  // the requested edges the touch went down at
};
