/*
 * Keeps a process-wide list of live windows and a pointer to the key window, both as raw pointers
 * that the destructor clears. Nothing is stored in sorted order: windows() sorts a copy on each
 * call by level and then by creation number, and the front-to-back list is derived from it.
 */
#include "UIKit/UIWindow.hpp"

#include <algorithm>

#include "UIKit/UIScreen.hpp"

namespace {
std::vector<UIWindow*>& registry() {
    static std::vector<UIWindow*> windows;
    return windows;
}
UIWindow* gKeyWindow = nullptr;
unsigned long gNextOrder = 0;
}  // namespace

UIWindow::UIWindow(const CGRect& frame) : UIView(frame), order_(gNextOrder++) {
    registry().push_back(this);
    setHidden(true);  // a window shows once made visible, as on the platform
}

UIWindow::~UIWindow() {
    std::erase(registry(), this);
    if (gKeyWindow == this) gKeyWindow = nullptr;
}

void UIWindow::setWindowLevel(UIWindowLevel level) {
    windowLevel_ = level;
    layer()->setNeedsDisplay();
}

void UIWindow::makeKeyWindow() {
    gKeyWindow = this;
}

void UIWindow::makeKeyAndVisible() {
    // Read before the window is shown, so calling this on a visible window does not repeat the
    // root controller's appear calls.
    const bool wasHidden = isHidden();
    setHidden(false);
    makeKeyWindow();
    if (wasHidden) rootViewControllerDidShow();
}

bool UIWindow::isKeyWindow() const {
    return gKeyWindow == this;
}

UIWindow* UIWindow::keyWindow() {
    return gKeyWindow;
}

std::vector<UIWindow*> UIWindow::windows() {
    auto list = registry();
    std::stable_sort(list.begin(), list.end(), [](UIWindow* a, UIWindow* b) {
        // Windows created with levels 0, 2000 and 0 come out as first, third, second.
        if (a->windowLevel_ != b->windowLevel_) return a->windowLevel_ < b->windowLevel_;
        return a->order_ < b->order_;
    });
    return list;
}

std::vector<UIWindow*> UIWindow::visibleWindowsFrontToBack() {
    auto list = windows();
    std::reverse(list.begin(), list.end());
    std::erase_if(list, [](UIWindow* w) { return w->isHidden(); });
    return list;
}

UIEdgeInsets UIWindow::windowSafeAreaInsets() const {
    return UIScreen::mainScreen().safeAreaInsets();
}
