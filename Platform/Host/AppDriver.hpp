#pragma once
// AppDriver: drives the application in tests on the manual clock, with the script's verbs, view
// queries (by text, accessibility identifier, class) and screenshots. One driver at a time (it owns
// the screen renderer); the test's fixture provides the manual clock.

#include <memory>
#include <string>
#include <vector>

#include "Host/HostActions.hpp"
#include "UIKit/ScreenRenderer.hpp"

class AppDriver {
public:
    AppDriver();

    // Runs everything due in that time on the manual clock.
    void advance(double seconds);

    bool tap(const std::string& text) { return actions_.tapText(text); }
    void tapAt(CGFloat x, CGFloat y) { actions_.tapAt({x, y}); }
    void drag(CGFloat x1, CGFloat y1, CGFloat x2, CGFloat y2, double seconds) {
        actions_.drag({x1, y1}, {x2, y2}, seconds);
    }
    void longPress(CGFloat x, CGFloat y, double seconds) { actions_.longPress({x, y}, seconds); }
    void pinch(CGFloat x, CGFloat y, CGFloat scale) { actions_.pinch({x, y}, scale); }
    void scroll(CGFloat x, CGFloat y, CGFloat dx, CGFloat dy) { actions_.scroll({x, y}, dx, dy); }
    void type(const std::string& text) { actions_.type(text); }
    void key(const std::string& key) { actions_.key(key); }
    void background() { actions_.background(); }
    void foreground() { actions_.foreground(); }
    void terminate() { actions_.terminate(); }
    bool openURL(const std::string& url) { return actions_.openURL(url); }

    bool isTextVisible(const std::string& text) const { return HostActions::isTextVisible(text); }
    UIView* viewWithText(const std::string& text) const { return HostActions::visibleViewWithText(text); }
    // Any view in a window (visible or not) with the identifier.
    UIView* viewWithAccessibilityIdentifier(const std::string& identifier) const;
    // The visible views of a class, front-most window first.
    template <typename T>
    std::vector<T*> visibleViewsOfClass() const {
        std::vector<T*> out;
        for (UIView* v : HostActions::visibleViews())
            if (auto* t = dynamic_cast<T*>(v)) out.push_back(t);
        return out;
    }

    ScreenRenderer& renderer() { return renderer_; }
    UIImagePtr screenshot() { return renderer_.snapshot(); }
    bool writeScreenshot(const std::string& path, std::string* error = nullptr);

private:
    ScreenRenderer renderer_;
    HostActions actions_;
};
