#pragma once
// A visible window on the manual clock and a finger that touches it (window coordinates).

#include <memory>
#include <string>
#include <vector>

#include "Support/TestSupport.hpp"
#include "UIKit/UITouch.hpp"
#include "UIKit/UIWindow.hpp"

class TouchTest : public ManualClockTest {
protected:
    void SetUp() override {
        ManualClockTest::SetUp();
        window = std::make_shared<UIWindow>(CGRectMake(0, 0, 375, 812));
        window->makeKeyAndVisible();
    }
    void TearDown() override {
        window.reset();
        ManualClockTest::TearDown();
    }

    void down(CGFloat x, CGFloat y) { window->handleTouch(UITouchPhase::Began, {x, y}, now()); }
    void move(CGFloat x, CGFloat y) { window->handleTouch(UITouchPhase::Moved, {x, y}, now()); }
    void up(CGFloat x, CGFloat y) { window->handleTouch(UITouchPhase::Ended, {x, y}, now()); }
    void tap(CGFloat x, CGFloat y) {
        down(x, y);
        up(x, y);
    }
    // From one point to another in steps of a sixtieth of a second, then lifted.
    void drag(CGPoint from, CGPoint to, double seconds, bool lift = true) {
        down(from.x, from.y);
        const int steps = std::max(1, int(seconds * 60));
        for (int i = 1; i <= steps; ++i) {
            advance(seconds / steps);
            const double t = double(i) / steps;
            move(from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t);
        }
        if (lift) up(to.x, to.y);
    }

    std::shared_ptr<UIWindow> window;
};

// A view that logs the touches it gets as "name:phase".
struct TouchLogView : UIView {
    TouchLogView(std::string n, std::vector<std::string>* l, const CGRect& frame)
        : UIView(frame), name(std::move(n)), log(l) {}
    void touchesBegan(const UITouchSet& t, UIEvent* e) override { log->push_back(name + ":began"); }
    void touchesMoved(const UITouchSet& t, UIEvent* e) override { log->push_back(name + ":moved"); }
    void touchesEnded(const UITouchSet& t, UIEvent* e) override { log->push_back(name + ":ended"); }
    void touchesCancelled(const UITouchSet& t, UIEvent* e) override { log->push_back(name + ":cancelled"); }
    std::string name;
    std::vector<std::string>* log;
};
