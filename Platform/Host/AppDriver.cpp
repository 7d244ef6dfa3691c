/*
 * Ties the driver to the main run loop and the live windows: time moves only through advance,
 * which the scripted actions also call, and queries and screenshots read the current state.
 */
#include "Host/AppDriver.hpp"

#include <functional>

#include "Foundation/RunLoop.hpp"
#include "Host/Host.hpp"
#include "UIKit/UIScreen.hpp"
#include "UIKit/UIWindow.hpp"

// The callback captures this, so the driver must stay at one address while actions_ can call it.
AppDriver::AppDriver()
    : renderer_(UIScreen::mainScreen().bounds().size, UIScreen::mainScreen().scale()),
      actions_([this](double s) { advance(s); }) {}

void AppDriver::advance(double seconds) {
    RunLoop::main().advance(seconds);
}

// Depth first, a parent before its subviews; with duplicate identifiers the first match wins.
UIView* AppDriver::viewWithAccessibilityIdentifier(const std::string& identifier) const {
    std::function<UIView*(UIView&)> find = [&](UIView& v) -> UIView* {
        if (v.accessibilityIdentifier == identifier) return &v;
        for (const auto& s : v.subviews())
            if (UIView* found = find(*s)) return found;
        return nullptr;
    };
    for (UIWindow* w : UIWindow::windows())
        if (UIView* found = find(*w)) return found;
    return nullptr;
}

bool AppDriver::writeScreenshot(const std::string& path, std::string* error) {
    auto png = UIImagePNGRepresentation(screenshot());
    if (!png) {
        if (error) *error = "the screen could not be encoded";
        return false;
    }
    return writeFileAtomically(path, *png, error);
}
