#pragma once
// The verbs that drive the application from outside, shared by the script runner (real clock) and
// the app driver of tests (manual clock): touches, typing, pinches, the application's life, and
// finding what is visible on the screen.

#include <functional>
#include <string>
#include <vector>

#include "Foundation/CGGeometry.hpp"
#include "UIKit/UIView.hpp"
#include "UIKit/UIWindow.hpp"

class HostActions {
public:
    // wait lets the application run for a time (on whatever clock the caller uses).
    explicit HostActions(std::function<void(double seconds)> wait);

    // True between the first and the last touch of a tap, drag, long press or pinch: input that
    // arrives meanwhile (while the application runs its loop inside a touch) must wait for its end.
    bool midGesture() const { return midGesture_; }

    // Touches at screen points.
    void tapAt(CGPoint point);
    void drag(CGPoint from, CGPoint to, double seconds);
    void longPress(CGPoint point, double seconds);
    void pinch(CGPoint center, CGFloat scale);
    void touch(UITouchPhase phase, CGPoint point);
    void scroll(CGPoint point, CGFloat dx, CGFloat dy);
    // Typing into the focused field; key presses one of keyNames().
    void type(const std::string& text);
    void key(const std::string& key);
    // The keys the focused field understands: "Return", "Backspace", "Escape", "Left", "Right".
    static const std::vector<std::string>& keyNames();
    // False when no visible view shows the text, or a finger at its middle would not reach it (a
    // view over it, or it is in flight).
    bool tapText(const std::string& text);
    // Taps the first visible view with this accessibility identifier (a picture button has no text);
    // false when there is none, or a finger would not reach it.
    bool tapIdentifier(const std::string& identifier);

    void background();
    void foreground();
    void terminate();
    // Another application opens url in this one.
    bool openURL(const std::string& url);

    // Views visible on the screen, front-most window first, each window's views in drawing order.
    static std::vector<UIView*> visibleViews();
    // The visible view showing text: exactly, else containing it. Null when none.
    static UIView* visibleViewWithText(const std::string& text);
    static bool isTextVisible(const std::string& text) { return visibleViewWithText(text) != nullptr; }
    // The visible part of a view, in screen points (empty when none).
    static CGRect visibleRect(const UIView& view);

private:
    // Taps the middle of the view when a finger there reaches it; false otherwise.
    bool tapIfReachable(UIView& view);
    static UIWindow* inputWindow();

    std::function<void(double)> wait_;
    bool midGesture_ = false;
};
