#pragma once
// UIWindow: the root of a view tree on the screen, with a level (higher levels show above lower
// ones), a key window, a root view controller and the host's entry points for input.

#include <memory>
#include <string>
#include <vector>

#include "UIKit/UIView.hpp"

class UIViewController;
using UIViewControllerPtr = std::shared_ptr<UIViewController>;

using UIWindowLevel = CGFloat;
inline constexpr UIWindowLevel UIWindowLevelNormal = 0;
inline constexpr UIWindowLevel UIWindowLevelStatusBar = 1000;
inline constexpr UIWindowLevel UIWindowLevelAlert = 2000;

enum class UITouchPhase { Began, Moved, Stationary, Ended, Cancelled };

class UIWindow : public UIView {
public:
    explicit UIWindow(const CGRect& frame = CGRectZero);
    ~UIWindow() override;

    UIWindowLevel windowLevel() const { return windowLevel_; }
    void setWindowLevel(UIWindowLevel level);

    void makeKeyWindow();
    void makeKeyAndVisible();
    bool isKeyWindow() const;
    static UIWindow* keyWindow();
    // Every live window, lowest level first (in creation order within a level).
    static std::vector<UIWindow*> windows();
    // Visible windows from the front-most down.
    static std::vector<UIWindow*> visibleWindowsFrontToBack();

    // The root view controller: its view fills the window. Defined with the controllers.
    const UIViewControllerPtr& rootViewController() const { return rootViewController_; }
    void setRootViewController(UIViewControllerPtr controller);

    // The screen's safe-area insets, which views turn into their own.
    UIEdgeInsets windowSafeAreaInsets() const;

    // Input from the host, in window coordinates: one finger, the wheel and the keyboard. Defined
    // with the touch delivery.
    void handleTouch(UITouchPhase phase, const CGPoint& point, double timestamp);
    void handleScrollWheel(const CGPoint& point, CGFloat dx, CGFloat dy);
    void handlePinch(const CGPoint& center, CGFloat scale, UITouchPhase phase);
    void handleTextInput(const std::string& text);
    // Keys the focused field understands: "Backspace", "Return", "Left", "Right", "Escape".
    void handleKey(const std::string& key);

    UIWindow* window() const { return const_cast<UIWindow*>(this); }

private:
    // The root controller's appear calls when the window becomes visible. Defined with the controllers.
    void rootViewControllerDidShow();

    UIWindowLevel windowLevel_ = UIWindowLevelNormal;
    UIViewControllerPtr rootViewController_;
    unsigned long order_;
};
