#pragma once
// The category screens against a loopback backend with canned answers: the live sorts and their lists
// (12 a page), the static and avatar categories of the category-info slots 2 and 5 and the static lists
// (18 a page), each list with its own total, chosen pages failing, secret items where asked. The screen
// under test is pushed on a navigation controller in the key window.

#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Common/UIBaseNavigationController.hpp"
#include "Foundation/Scenario.hpp"
#include "Platform/Network/LoopbackServer.hpp"
#include "Support/GeometryPrinters.hpp"
#include "Support/ShellTestSupport.hpp"
#include "UIKit/UICollectionView.hpp"

class CategoryScreenTest : public ShellTest {
protected:
    using json = nlohmann::json;
    struct ListRequest {
        std::string list;
        int page;
        int pageSize;
        bool operator==(const ListRequest&) const = default;
    };

    void SetUp() override {
        ShellTest::SetUp();
        Scenario::clear();
        NSUserDefaults::standardUserDefaults().setBool(true, "adConfigIsRequestUserDefault");
        server.server.Post(R"(.*)", [this](const httplib::Request& request, httplib::Response& response) {
            answer(request, response);
        });
        server.start();
        BuildSettings::setBackendOverride(server.url(""));
    }
    void TearDown() override {
        RunLoop::main().drain();
        if (navigation) navigation->dismissViewControllerAnimated(false);
        RunLoop::main().drain();
        navigation.reset();
        root.reset();
        server.stop();
        Scenario::clear();
        ShellTest::TearDown();
    }

    static std::string categorySlot(std::size_t index) {
        return BuildSettings::list("staticCategoryIds").at(index);
    }

    void answer(const httplib::Request& request, httplib::Response& response) {
        std::lock_guard lock(mutex);
        const std::string& path = request.path;
        const std::string page = request.get_param_value("page");
        const int pageNumber = page.empty() ? 0 : std::stoi(page);
        json body;
        if (path.ends_with("/liveWallpaper/type/list.do")) {
            ++sortRequests;
            json list = json::array();
            for (const auto& [id, name] : sorts) list.push_back({{"id", id}, {"name", name}, {"image", ""}});
            body = {{"code", 0}, {"data", {{"list", list}}}};
        } else if (path.ends_with("/liveWallpaper/list.do")) {
            const std::string list = request.get_param_value("typeId");
            requests.push_back({list, pageNumber, std::stoi(request.get_param_value("pageSize"))});
            if (failing.count({list, pageNumber})) {
                response.status = 500;
                return;
            }
            const int total = totals.count(list) ? totals[list] : 3;
            json items = json::array();
            for (int i = 0; pageNumber <= total && i < 12; ++i)
                items.push_back({{"id", list + "-" + std::to_string(pageNumber) + "-" + std::to_string(i)},
                                 {"smallUrl", ""},
                                 {"visitUrl", visitUrl(list, pageNumber, i)},
                                 {"slideAdType", secret.count(i) ? "1" : "0"}});
            body = {{"code", 0}, {"data", {{"list", items}, {"totalPageCount", total}}}};
        } else if (path.ends_with("/api/categoryImage/categoryInfo.do")) {
            const std::string slot = request.get_param_value("categoryId");
            const auto& entries = slot == categorySlot(2) ? staticCategories : avatarCategories;
            json data = json::array();
            for (const auto& [id, name] : entries) data.push_back({{"id", id}, {"name", name}, {"icon", ""}});
            body = {{"code", 0}, {"data", data}};
        } else if (path.ends_with("/api/categoryImage/detail.do")) {
            const std::string list = request.get_param_value("categoryId");
            requests.push_back({list, pageNumber, std::stoi(request.get_param_value("pageSize"))});
            if (failing.count({list, pageNumber})) {
                response.status = 500;
                return;
            }
            const int total = totals.count(list) ? totals[list] : 3;
            json items = json::array();
            for (int i = 0; pageNumber <= total && i < 18; ++i) {
                const std::string id = list + "-" + std::to_string(pageNumber) + "-" + std::to_string(i);
                items.push_back({{"id", id}, {"sourceUrl", "src/" + id}, {"smallUrl", ""}, {"name", id}});
            }
            body = {{"code", 0}, {"data", {{"list", items}, {"totalPageCount", total}}}};
        } else {
            response.status = 404;
            return;
        }
        response.set_content(body.dump(), "application/json");
    }

    static std::string visitUrl(const std::string& list, int page, int i) {
        return "https://cdn.test/" + list + "/" + std::to_string(page) + "/" + std::to_string(i) + ".mp4";
    }
    std::vector<ListRequest> requestsFor(const std::string& list) {
        std::lock_guard lock(mutex);
        std::vector<ListRequest> out;
        for (const auto& r : requests)
            if (r.list == list) out.push_back(r);
        return out;
    }
    void setFailing(const std::string& list, int page, bool fail) {
        std::lock_guard lock(mutex);
        if (fail)
            failing.insert({list, page});
        else
            failing.erase({list, page});
    }

    // The screen pushed onto a navigation controller whose root is a plain screen.
    void push(const UIViewControllerPtr& screen) {
        root = std::make_shared<UIViewController>();
        navigation = UIBaseNavigationController::initWithRootViewController(root);
        show(navigation);
        navigation->pushViewController(screen, false);
        advance(1);
    }

    template <class Page>
    void waitForItems(Page& page, std::size_t count) {
        waitUntil([&] { return page.dataMuArr->size() == count && !page.isRequesting(); });
        page.collectionV->layoutIfNeeded();
    }
    template <class Page>
    void waitForAnswer(Page& page) {
        waitUntil([&] { return !page.isRequesting(); });
        if (page.collectionV) page.collectionV->layoutIfNeeded();
    }
    // Scroll events as a drag sends them.
    template <class Page>
    static void scrollTo(Page& page, CGFloat y) {
        page.collectionV->layoutIfNeeded();
        page.collectionV->setContentOffset(CGPointMake(0, y));
    }
    template <class Page>
    static void scrollToBottom(Page& page) {
        page.collectionV->layoutIfNeeded();
        scrollTo(page, page.collectionV->contentSize().height - page.collectionV->frame().size.height);
    }
    void tapAt(CGPoint point) {
        window->handleTouch(UITouchPhase::Began, point, now());
        window->handleTouch(UITouchPhase::Ended, point, now());
        advance(0);
    }
    static CGRect frameInWindow(const UIView& view) { return view.convertRectToView(view.bounds(), nullptr); }
    void tapCell(const UICollectionViewPtr& grid, NSInteger item) {
        const auto cell = grid->cellForItemAtIndexPath({0, item});
        ASSERT_NE(cell, nullptr);
        const CGRect frame = frameInWindow(*cell);
        tapAt(CGPointMake(CGRectGetMidX(frame), CGRectGetMidY(frame)));
        advance(1);
    }
    void turnFeedAdsOn(bool& pear, std::int64_t& type, std::string& slot, std::int32_t& interval) {
        pear = true;
        type = 1;
        slot = "949000001";
        interval = 5;
    }

    LoopbackServer server;
    std::mutex mutex;
    std::vector<std::pair<std::string, std::string>> sorts{{"s1", "风景"}, {"s2", "动漫"}};
    std::vector<std::pair<std::string, std::string>> staticCategories{{"c1", "风景"}, {"c2", "萌宠"}};
    std::vector<std::pair<std::string, std::string>> avatarCategories{{"a1", "情侣"}, {"a2", "卡通"}};
    std::map<std::string, int> totals;
    std::set<std::pair<std::string, int>> failing;
    std::set<int> secret;
    std::vector<ListRequest> requests;
    int sortRequests = 0;

    UIViewControllerPtr root;
    UIBaseNavigationControllerPtr navigation;
};
