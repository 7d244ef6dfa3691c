// The window's input entry points: touches go through the gesture arena to the hit-tested view of the
// front-most window under the finger, the wheel to the deepest view that scrolls, pinches to pinch
// recognisers, and keys to the focused text input.

#include <optional>

#include "Foundation/RunLoop.hpp"
#include "UIKit/UIGestureArena.hpp"
#include "UIKit/UIKeyInput.hpp"
#include "UIKit/UIPinchGestureRecognizer.hpp"
#include "UIKit/UITouchTarget.hpp"
#include "UIKit/UIViewAnimationState.hpp"
#include "UIKit/UIWindow.hpp"

namespace {

// Windows sit at their frames on the screen.
CGPoint toScreen(const UIWindow& window, CGPoint p) {
    // The window's transform leads from screen to window coordinates, so the way back is its
    // inverse. For an unscaled window at (0, 20) whose bounds start at zero, window point (5, 5)
    // becomes screen point (5, 25).
    return CGPointApplyAffineTransform(p, CGAffineTransformInvert(window.transformFromSuperview()));
}
CGPoint fromScreen(const UIWindow& window, CGPoint p) {
    return CGPointApplyAffineTransform(p, window.transformFromSuperview());
}

// The view is held strongly and so outlives the search, while the window is a raw pointer that is
// good only as long as the window lives.
struct Hit {
    UIWindow* window;
    UIViewPtr view;
    CGPoint location;  // in the window
};

std::optional<Hit> hitAt(CGPoint screen) {
    for (UIWindow* w : UIWindow::visibleWindowsFrontToBack()) {
        const CGPoint local = fromScreen(*w, screen);
        if (!w->pointInside(local, nullptr)) continue;
        // A window that contains the point but yields no view does not end the search; the next
        // window behind it is tried.
        if (UIView* v = w->hitTest(local, nullptr)) {
            auto view = v->weak_from_this().lock();
            if (view) return Hit{w, view, local};
        }
    }
    return std::nullopt;
}

// Ancestors count too: a view at rest inside a superview that is animating without interaction is
// blocked as well.
bool blockedByAnimation(const UIView* view) {
    for (const UIView* v = view; v; v = v->superviewPtr())
        if (UIViewIsAnimatingWithoutInteraction(*v)) return true;
    return false;
}

// Where a finger put down at this screen point goes: nowhere when nothing is there or the view there
// is in flight.
std::optional<Hit> touchedAt(CGPoint screen) {
    auto hit = hitAt(screen);
    if (!hit || blockedByAnimation(hit->view.get())) return std::nullopt;
    return hit;
}

// Remembers the recogniser that accepted the current pinch. Being weak, it does not keep the
// recogniser alive, and later phases are dropped once it is gone.
std::weak_ptr<UIPinchGestureRecognizer> gActivePinch;

}  // namespace

// Uses the same search as the start of a touch, so it names the view a finger would reach. The
// strong reference ends on return, so the caller gets a pointer without ownership.
UIView* UIViewTouchedAtScreenPoint(const CGPoint& screen) {
    const auto hit = touchedAt(screen);
    return hit ? hit->view.get() : nullptr;
}

void UIWindow::handleTouch(UITouchPhase phase, const CGPoint& point, double timestamp) {
    auto& arena = UIGestureArena::shared();
    // The point arrives in this window's coordinates, but another window may lie in front or hold
    // the running touch, so it goes through screen coordinates first.
    const CGPoint screen = toScreen(*this, point);
    if (phase == UITouchPhase::Began) {
        auto hit = touchedAt(screen);
        if (!hit) {
            // A touch that lands nowhere still cancels one left active, at the location that touch
            // itself reports.
            if (auto stale = arena.activeTouch())
                arena.touchEnded(stale->locationInView(nullptr), timestamp, true);
            return;
        }
        arena.touchBegan(*hit->window, hit->view, hit->location, timestamp);
        return;
    }
    auto touch = arena.activeTouch();
    if (!touch) return;
    // Later phases follow the window the touch belongs to, not the one now under the finger. If
    // that window is unscaled at (0, 100), screen point (10, 130) reaches the arena as (10, 30).
    // Without a window the point is passed on as it came.
    UIWindow* window = touch->window();
    const CGPoint location = window ? fromScreen(*window, screen) : point;
    switch (phase) {
        case UITouchPhase::Moved:
        case UITouchPhase::Stationary:
            arena.touchMoved(location, timestamp);
            break;
        case UITouchPhase::Ended:
            arena.touchEnded(location, timestamp, false);
            break;
        case UITouchPhase::Cancelled:
            arena.touchEnded(location, timestamp, true);
            break;
        // Handled before the switch; listed so that every phase has a case.
        case UITouchPhase::Began:
            break;
    }
}

void UIWindow::handleScrollWheel(const CGPoint& point, CGFloat dx, CGFloat dy) {
    // The plain hit test is used here, so unlike a touch the wheel also reaches views that are
    // animating.
    auto hit = hitAt(toScreen(*this, point));
    if (!hit) return;
    // Views are asked from the hit view upwards, and the first to return true ends the walk.
    for (UIView* v = hit->view.get(); v; v = v->superviewPtr())
        if (v->scrollWheel(dx, dy)) return;
}

void UIWindow::handlePinch(const CGPoint& center, CGFloat scale, UITouchPhase phase) {
    const double now = RunLoop::main().now();
    if (phase == UITouchPhase::Began) {
        gActivePinch.reset();
        auto hit = hitAt(toScreen(*this, center));
        if (!hit) return;
        for (UIView* v = hit->view.get(); v; v = v->superviewPtr()) {
            for (auto& g : v->gestureRecognizers()) {
                auto pinch = std::dynamic_pointer_cast<UIPinchGestureRecognizer>(g);
                if (!pinch || !pinch->enabled) continue;
                pinch->pinchFromHost(UITouchPhase::Began, hit->location, hit->window, scale, now);
                // Being offered the pinch is not enough: only a recogniser that moves to Began is
                // remembered. Otherwise the next one on the same view is tried, then those of the
                // superview.
                if (pinch->state() == UIGestureRecognizerState::Began) {
                    gActivePinch = pinch;
                    return;
                }
            }
        }
        return;
    }
    auto pinch = gActivePinch.lock();
    if (!pinch) return;
    // The centre is converted for the window that holds the recogniser's view at this moment,
    // which may differ from the one receiving the input.
    UIWindow* window = pinch->view() ? pinch->view()->window() : nullptr;
    const CGPoint location = window ? fromScreen(*window, toScreen(*this, center)) : center;
    pinch->pinchFromHost(phase, location, window, scale, now);
    // Forgetting the recogniser here means that further phases do nothing until a new pinch
    // begins.
    if (phase == UITouchPhase::Ended || phase == UITouchPhase::Cancelled) gActivePinch.reset();
}

void UIWindow::handleTextInput(const std::string& text) {
    // With no first responder the cast gives null, so the text is dropped.
    if (auto* input = dynamic_cast<UIKeyInput*>(UIResponder::currentFirstResponder()))
        input->insertText(text);
}

void UIWindow::handleKey(const std::string& key) {
    UIResponder* responder = UIResponder::currentFirstResponder();
    auto* input = dynamic_cast<UIKeyInput*>(responder);
    // A first responder that takes no key input ignores every key, Escape included, and so keeps
    // its focus. Key names not listed below do nothing.
    if (!input) return;
    if (key == "Backspace")
        input->deleteBackward();
    else if (key == "Return")
        input->insertText("\n");
    else if (key == "Left")
        input->moveInsertionPoint(-1);
    else if (key == "Right")
        input->moveInsertionPoint(1);
    else if (key == "Escape")
        responder->resignFirstResponder();
}
