#pragma once
// Controllers that log their lifecycle into a shared list, and a visible window on the manual clock.

#include <memory>
#include <string>
#include <vector>

#include "Support/TouchTestSupport.hpp"
#include "UIKit/UIViewController.hpp"

using CallLog = std::vector<std::string>;

// Logs "name:willAppear", "name:didAppear", "name:willDisappear", "name:didDisappear", "name:load".
class LogController : public UIViewController {
public:
    LogController(std::string n, CallLog* l) : name(std::move(n)), log(l) {}
    void viewDidLoad() override { log->push_back(name + ":load"); }
    void viewWillAppear(bool) override { log->push_back(name + ":willAppear"); }
    void viewDidAppear(bool) override { log->push_back(name + ":didAppear"); }
    void viewWillDisappear(bool) override { log->push_back(name + ":willDisappear"); }
    void viewDidDisappear(bool) override { log->push_back(name + ":didDisappear"); }
    std::string name;
    CallLog* log;
};

class ControllerTest : public TouchTest {
protected:
    // Lays the windows out, as the host does before it delivers input.
    static void layout() {
        for (UIWindow* w : UIWindow::visibleWindowsFrontToBack()) w->layoutIfNeeded();
    }
    void tapAt(CGPoint p) {
        layout();
        tap(p.x, p.y);
    }
    // Where a view is on screen at this moment (its presentation, mid-animation).
    static CGPoint onScreenOrigin(const UIView& view) {
        const CALayerState s = view.layer()->presentation();
        CGPoint origin{s.position.x - s.bounds.size.width * s.anchorPoint.x,
                       s.position.y - s.bounds.size.height * s.anchorPoint.y};
        if (auto* superview = view.superviewPtr()) origin = superview->convertPointToView(origin, nullptr);
        return origin;
    }
    std::shared_ptr<LogController> make(const std::string& name) {
        return std::make_shared<LogController>(name, &log);
    }
    // The calls since the last take, without the view loads.
    CallLog take() {
        CallLog out;
        for (auto& entry : log)
            if (entry.find(":load") == std::string::npos) out.push_back(entry);
        log.clear();
        return out;
    }
    CallLog log;
};
