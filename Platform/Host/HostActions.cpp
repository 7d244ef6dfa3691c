#include "Host/HostActions.hpp"

#include <algorithm>
#include <cmath>

#include "Foundation/RunLoop.hpp"
#include "UIKit/UIApplication.hpp"
#include "UIKit/UIScreen.hpp"
#include "UIKit/UITouchTarget.hpp"

namespace {
constexpr double kTouchStep = 1.0 / 60;  // moves are sent at the display's rate
constexpr double kTapDuration = 0.05;

bool drawn(const UIView& v) {
    return !v.isHidden() && v.alpha() > 0.01;
}

// The view's bounds in screen points, cut by the clipping ancestors and the screen.
CGRect clippedScreenRect(const UIView& view) {
    UIWindow* window = view.window();
    if (!window) return CGRectZero;
    auto toScreen = [&](const UIView& v) {
        const CGRect inWindow = v.convertRectToView(v.bounds(), window);
        return CGRectApplyAffineTransform(inWindow,
                                          CGAffineTransformInvert(window->transformFromSuperview()));
    };
    CGRect rect = CGRectIntersection(toScreen(view), UIScreen::mainScreen().bounds());
    for (const UIView* v = view.superviewPtr(); v && !CGRectIsEmpty(rect); v = v->superviewPtr())
        if (v->clipsToBounds()) rect = CGRectIntersection(rect, toScreen(*v));
    return rect;
}

// Which of a and b the drawing of root meets first (a parent is drawn before its subviews, and a
// subview before the ones after it): &a, &b, or nullptr when neither lies in root.
const UIView* drawnFirst(const UIView& root, const UIView& a, const UIView& b) {
    if (&root == &a || &root == &b) return &root;
    for (const auto& sub : root.subviews())
        if (const UIView* met = drawnFirst(*sub, a, b)) return met;
    return nullptr;
}

// True when a finger on view would land on touched instead because touched lies over it: in a
// window in front, or drawn after it in the same window. A view behind it (a button under its
// title) or around it takes the finger for it.
bool covers(const UIView& touched, const UIView& view) {
    if (touched.isDescendantOfView(&view) || view.isDescendantOfView(&touched)) return false;
    UIWindow* window = view.window();
    if (!window || touched.window() != window) return true;
    return drawnFirst(*window, touched, view) == &view;
}

void collect(UIView& view, std::vector<UIView*>& out) {
    if (!drawn(view)) return;
    out.push_back(&view);
    for (const auto& sub : view.subviews()) collect(*sub, out);
}
}  // namespace

HostActions::HostActions(std::function<void(double seconds)> wait) : wait_(std::move(wait)) {}

UIWindow* HostActions::inputWindow() {
    // Any visible window takes the point: it finds the front-most window under it itself.
    UIWindow* key = UIWindow::keyWindow();
    if (key && !key->isHidden()) return key;
    auto windows = UIWindow::visibleWindowsFrontToBack();
    return windows.empty() ? nullptr : windows.front();
}

void HostActions::touch(UITouchPhase phase, CGPoint point) {
    UIWindow* window = inputWindow();
    if (!window) return;
    const CGPoint local = CGPointApplyAffineTransform(point, window->transformFromSuperview());
    window->handleTouch(phase, local, RunLoop::main().now());
}

void HostActions::tapAt(CGPoint point) {
    midGesture_ = true;
    touch(UITouchPhase::Began, point);
    wait_(kTapDuration);
    midGesture_ = false;
    touch(UITouchPhase::Ended, point);
    wait_(0);
}

void HostActions::drag(CGPoint from, CGPoint to, double seconds) {
    midGesture_ = true;
    touch(UITouchPhase::Began, from);
    const int steps = std::max(1, int(std::ceil(seconds / kTouchStep)));
    for (int i = 1; i <= steps; ++i) {
        wait_(seconds / steps);
        const double t = double(i) / steps;
        touch(UITouchPhase::Moved, {from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t});
    }
    midGesture_ = false;
    touch(UITouchPhase::Ended, to);
    wait_(0);
}

void HostActions::longPress(CGPoint point, double seconds) {
    midGesture_ = true;
    touch(UITouchPhase::Began, point);
    wait_(seconds);
    midGesture_ = false;
    touch(UITouchPhase::Ended, point);
    wait_(0);
}

void HostActions::pinch(CGPoint center, CGFloat scale) {
    UIWindow* window = inputWindow();
    if (!window) return;
    const CGPoint local = CGPointApplyAffineTransform(center, window->transformFromSuperview());
    midGesture_ = true;
    window->handlePinch(local, 1, UITouchPhase::Began);
    constexpr int steps = 10;
    for (int i = 1; i <= steps; ++i) {
        wait_(kTouchStep);
        window->handlePinch(local, 1 + (scale - 1) * i / steps, UITouchPhase::Moved);
    }
    midGesture_ = false;
    window->handlePinch(local, scale, UITouchPhase::Ended);
    wait_(0);
}

void HostActions::scroll(CGPoint point, CGFloat dx, CGFloat dy) {
    UIWindow* window = inputWindow();
    if (!window) return;
    window->handleScrollWheel(CGPointApplyAffineTransform(point, window->transformFromSuperview()), dx, dy);
    wait_(0);
}

void HostActions::type(const std::string& text) {
    if (UIWindow* window = inputWindow()) window->handleTextInput(text);
    wait_(0);
}

void HostActions::key(const std::string& key) {
    if (UIWindow* window = inputWindow()) window->handleKey(key);
    wait_(0);
}

const std::vector<std::string>& HostActions::keyNames() {
    static const std::vector<std::string> names = {"Return", "Backspace", "Escape", "Left", "Right"};
    return names;
}

bool HostActions::tapText(const std::string& text) {
    UIView* view = visibleViewWithText(text);
    return view && tapIfReachable(*view);
}

bool HostActions::tapIdentifier(const std::string& identifier) {
    if (identifier.empty()) return false;
    for (UIView* view : visibleViews())
        if (view->accessibilityIdentifier == identifier) return tapIfReachable(*view);
    return false;
}

bool HostActions::tapIfReachable(UIView& view) {
    const CGRect r = visibleRect(view);
    const CGPoint middle{CGRectGetMidX(r), CGRectGetMidY(r)};
    // A finger there must reach the view or what lies behind or around it, not a view over it or
    // a view in flight.
    UIView* touched = UIViewTouchedAtScreenPoint(middle);
    if (!touched || covers(*touched, view)) return false;
    tapAt(middle);
    return true;
}

void HostActions::background() {
    UIApplication::sharedApplication().enterBackground();
    wait_(0);
}

void HostActions::foreground() {
    UIApplication::sharedApplication().enterForeground();
    wait_(0);
}

void HostActions::terminate() {
    UIApplication::sharedApplication().terminate();
}

bool HostActions::openURL(const std::string& url) {
    UIApplicationOpenURLOptions options{
        {UIApplicationOpenURLOptionsSourceApplicationKey, "com.apple.mobilesafari"}};
    const bool handled = UIApplication::sharedApplication().deliverOpenURL(url, options);
    wait_(0);
    return handled;
}

std::vector<UIView*> HostActions::visibleViews() {
    for (UIWindow* w : UIWindow::visibleWindowsFrontToBack()) w->layoutIfNeeded();
    std::vector<UIView*> views;
    for (UIWindow* w : UIWindow::visibleWindowsFrontToBack()) collect(*w, views);
    std::erase_if(views, [](UIView* v) { return CGRectIsEmpty(clippedScreenRect(*v)); });
    return views;
}

UIView* HostActions::visibleViewWithText(const std::string& text) {
    if (text.empty()) return nullptr;
    const auto views = visibleViews();
    for (UIView* v : views)
        if (v->displayedText() == text) return v;
    for (UIView* v : views)
        if (v->displayedText().find(text) != std::string::npos) return v;
    return nullptr;
}

CGRect HostActions::visibleRect(const UIView& view) {
    return clippedScreenRect(view);
}
