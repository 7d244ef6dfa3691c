/*
 * Reads positions kept in window coordinates and converts them on request. The window and the
 * recognisers are held weakly, so expired ones yield null or are left out.
 */
#include "UIKit/UITouch.hpp"

#include "UIKit/UIGestureRecognizer.hpp"

UIWindow* UITouch::window() const {
    return static_cast<UIWindow*>(window_.lock().get());
}

CGPoint UITouch::locationInView(const UIView* view) const {
    auto window = window_.lock();
    // A window that is gone also yields the unconverted position.
    if (!view || !window) return location_;
    return view->convertPointFromView(location_, window.get());
}

CGPoint UITouch::previousLocationInView(const UIView* view) const {
    auto window = window_.lock();
    if (!view || !window) return previousLocation_;
    return view->convertPointFromView(previousLocation_, window.get());
}

std::vector<UIGestureRecognizerPtr> UITouch::gestureRecognizers() const {
    std::vector<UIGestureRecognizerPtr> list;
    for (auto& weak : recognizers_)
        if (auto g = weak.lock()) list.push_back(g);
    return list;
}
