#pragma once
// The template studio's screens against a loopback backend: the template list ("/common/app/recommend.do",
// any answer the test sets) and files served by name (archives, covers, previews), some of which can
// fail, come truncated or wait at the server's gate until the test opens it; the screens run under
// the tab's navigation controller in the key window.

#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Common/UIBaseNavigationController.hpp"
#include "Platform/Network/LoopbackServer.hpp"
#include "Support/ShellTestSupport.hpp"
#include "UIKit/UIButton.hpp"
#include "UIKit/UICollectionView.hpp"

class CreationScreenTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        backend.server.Post(R"(.*)", [this](const httplib::Request& request, httplib::Response& response) {
            std::lock_guard lock(mutex);
            paths.push_back(request.path);
            response.set_content(listAnswer.dump(), "application/json");
        });
        backend.server.Get(R"(/files/(.*))",
                           [this](const httplib::Request& request, httplib::Response& response) {
                               std::unique_lock lock(mutex);
                               const std::string name = request.matches[1];
                               paths.push_back(request.path);
                               if (held.count(name)) {
                                   // Answered once the test opens the server's gate, so a test can act
                                   // while it downloads.
                                   lock.unlock();
                                   backend.holdAtGate();
                                   lock.lock();
                               }
                               auto it = files.find(name);
                               if (it == files.end()) {
                                   response.status = 404;
                                   return;
                               }
                               std::string body = it->second;
                               if (truncated.count(name)) {
                                   truncated.erase(name);
                                   body = body.substr(0, body.size() / 2);
                               }
                               response.set_content(body, "application/octet-stream");
                           });
        backend.start();
        BuildSettings::setBackendOverride(backend.url(""));
    }
    void TearDown() override {
        // Alerts and toasts live in windows of their own; one left up would take the next test's taps.
        for (UIWindow* w : UIWindow::visibleWindowsFrontToBack()) w->setHidden(true);
        navigation.reset();
        RunLoop::main().drain();
        backend.stop();
        ShellTest::TearDown();
    }

    std::string fileUrl(const std::string& name) const { return backend.url("/files/" + name); }
    // A template object of the list answer whose files are served under id's names.
    nlohmann::json templateItem(const std::string& id) const {
        return {{"nameCn", "模板" + id},
                {"nameEn", "Type " + id},
                {"url", fileUrl(id + ".zip")},
                {"logUrl", fileUrl(id + ".jpg")},
                {"param1", id},
                {"param2", fileUrl(id + "-preview.mp4")}};
    }
    void listTemplates(const std::vector<std::string>& ids) {
        nlohmann::json list = nlohmann::json::array();
        for (const auto& id : ids) list.push_back(templateItem(id));
        std::lock_guard lock(mutex);
        listAnswer = {{"code", 0}, {"data", {{"list", list}}}};
    }
    int requestsTo(const std::string& tail) {
        std::lock_guard lock(mutex);
        int n = 0;
        for (const auto& p : paths)
            if (p.size() >= tail.size() && p.compare(p.size() - tail.size(), tail.size(), tail) == 0) ++n;
        return n;
    }

    // The controller as the root of the tab's navigation controller, shown in the key window.
    void showRoot(const UIViewControllerPtr& root) {
        navigation = UIBaseNavigationController::initWithRootViewController(root);
        show(navigation);
        settle();
    }
    void settle(double seconds = 1) {
        RunLoop::main().drain();
        advance(seconds);
        RunLoop::main().drain();
    }
    UIViewControllerPtr top() const { return navigation ? navigation->topViewController() : nullptr; }
    template <class T>
    std::shared_ptr<T> topAs() const {
        return std::dynamic_pointer_cast<T>(top());
    }
    // A finger tap at the middle of the view, as the user would.
    void tapView(const UIViewPtr& view) {
        ASSERT_TRUE(view);
        window->layoutIfNeeded();
        const CGRect frame = view->convertRectToView(view->bounds(), nullptr);
        const CGPoint p{CGRectGetMidX(frame), CGRectGetMidY(frame)};
        window->handleTouch(UITouchPhase::Began, p, now());
        window->handleTouch(UITouchPhase::Ended, p, now());
        RunLoop::main().drain();
    }
    void tapItem(UICollectionView& grid, NSInteger item) {
        grid.layoutIfNeeded();
        grid.scrollToItemAtIndexPath(NSIndexPath::indexPathForItem(item, 0),
                                     UICollectionViewScrollPosition::None, false);
        grid.layoutIfNeeded();
        tapView(grid.cellForItemAtIndexPath(NSIndexPath::indexPathForItem(item, 0)));
    }
    std::vector<AnalyticsRecord> eventsNamed(const std::string& eventId) const {
        std::vector<AnalyticsRecord> out;
        for (const auto& r : UmengAnalytics::recordedEvents())
            if (r.kind == AnalyticsRecord::Kind::Event && r.eventId == eventId) out.push_back(r);
        return out;
    }

    LoopbackServer backend;
    std::mutex mutex;
    std::vector<std::string> paths;
    nlohmann::json listAnswer = {{"code", 0}, {"data", {{"list", nlohmann::json::array()}}}};
    std::map<std::string, std::string> files;
    std::set<std::string> truncated;
    std::set<std::string> held;  // answered only once backend.openGate() is called
    UINavigationControllerPtr navigation;
};
