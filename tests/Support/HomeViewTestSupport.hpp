#pragma once
// The home page view against a loopback backend with canned answers: banners (or their failure), hot
// tags, the live row and paged live lists (24 a page, a total per list, chosen pages failing, one list
// that can be held back), static lists (staticListItems a page), built on a device profile under a
// plain controller in the key window.

#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Backend/PublicUserInfo.hpp"
#include "Home/SecondTabBarView.hpp"
#include "Support/ShellTestSupport.hpp"
#include "Platform/Network/LoopbackServer.hpp"

class HomeViewTest : public ShellTest {
protected:
    struct Request {
        std::string path;
        std::string list;  // typeId, syneretizeId or categoryId
        std::string page;
        std::string pageSize;
    };

    void SetUp() override {
        ShellTest::SetUp();
        backend.server.Post(R"(.*)", [this](const httplib::Request& request, httplib::Response& response) {
            answer(request, response);
        });
        backend.server.Get(R"(.*)", [this](const httplib::Request& request, httplib::Response& response) {
            answer(request, response);
        });
        backend.start();
        BuildSettings::setBackendOverride(backend.url(""));
    }
    void TearDown() override {
        view.reset();
        controller.reset();
        RunLoop::main().drain();
        backend.stop();
        ShellTest::TearDown();
    }

    static bool endsWith(const std::string& text, const std::string& tail) {
        return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
    }

    // The visit URL of item i of a list's page; tests read the list, page and position back from it.
    static std::string visitUrl(const std::string& list, int page, int i) {
        return "https://cdn.test/" + list + "/" + std::to_string(page) + "/" + std::to_string(i) + ".mp4";
    }

    // The source URL of item i of a static list's page.
    static std::string staticUrl(const std::string& list, int page, int i) {
        return "https://cdn.test/" + list + "/" + std::to_string(page) + "/" + std::to_string(i) + ".jpg";
    }

    static nlohmann::json page(const std::string& list, int pageNumber, int count, int total) {
        nlohmann::json items = nlohmann::json::array();
        for (int i = 0; i < count; ++i)
            items.push_back({{"id", list + std::to_string(pageNumber * 100 + i)},
                             {"title", "t"},
                             {"smallUrl", ""},
                             {"visitUrl", visitUrl(list, pageNumber, i)},
                             {"slideAdType", i == 1 ? "1" : "0"}});
        return {{"code", 0}, {"data", {{"list", items}, {"totalPageCount", total}}}};
    }

    void answer(const httplib::Request& request, httplib::Response& response) {
        Request seen{request.path, "", request.get_param_value("page"), request.get_param_value("pageSize")};
        if (request.has_param("typeId")) seen.list = request.get_param_value("typeId");
        if (request.has_param("syneretizeId")) seen.list = request.get_param_value("syneretizeId");
        if (request.has_param("categoryId")) seen.list = request.get_param_value("categoryId");
        std::string held;
        {
            std::lock_guard lock(mutex);
            requests.push_back(seen);
            held = heldList;
        }
        if (!held.empty() && seen.list == held) backend.holdAtGate();

        std::lock_guard lock(mutex);
        const int pageNumber = seen.page.empty() ? 0 : std::atoi(seen.page.c_str());
        nlohmann::json body = {{"code", 0}, {"data", {{"list", nlohmann::json::array()}}}};
        if (endsWith(seen.path, "/liveWallpaper/getHotSyn.do")) {
            nlohmann::json list = nlohmann::json::array();
            for (const auto& [id, name] : tags) list.push_back({{"syneretizeId", id}, {"name", name}});
            body = {{"code", 0}, {"data", list}};
        } else if (endsWith(seen.path, "/api/categoryImage/categoryInfo.do")) {
            if (bannersFail) {
                response.status = 500;
                response.set_content("{}", "application/json");
                return;
            }
            nlohmann::json list = nlohmann::json::array();
            for (int i = 0; i < bannerCount; ++i)
                list.push_back({{"id", "banner-" + std::to_string(i)},
                                {"name", "横幅" + std::to_string(i)},
                                {"icon", ""}});
            body = {{"code", 0}, {"data", list}};
        } else if (endsWith(seen.path, "/liveWallpaper/list.do") ||
                   endsWith(seen.path, "/liveWallpaper/syneretizeImgs.do")) {
            const bool isRow = seen.list == "1";
            if ((isRow && liveRowFails) || failingPages.count({seen.list, pageNumber})) {
                response.status = 500;
                response.set_content("{}", "application/json");
                return;
            }
            const int total = isRow ? 1 : (totals.count(seen.list) ? totals.at(seen.list) : 3);
            const int count = pageNumber <= total ? (isRow ? 12 : 24) : 0;
            body = page(seen.list, pageNumber, count, total);
        } else if (endsWith(seen.path, "/api/categoryImage/detail.do")) {
            // Static lists: staticListItems a page (none past staticListTotal), the same for every list.
            nlohmann::json items = nlohmann::json::array();
            const int count = pageNumber <= staticListTotal ? staticListItems : 0;
            for (int i = 0; i < count; ++i)
                items.push_back({{"id", seen.list + "-" + std::to_string(pageNumber * 100 + i)},
                                 {"name", "s"},
                                 {"smallUrl", ""},
                                 {"sourceUrl", staticUrl(seen.list, pageNumber, i)}});
            body = {{"code", 0}, {"data", {{"list", items}, {"totalPageCount", staticListTotal}}}};
        } else if (endsWith(seen.path, "/lookup")) {
            body = {{"resultCount", 1}, {"results", {{{"version", storeVersion}}}}};
        }
        response.set_content(body.dump(), "application/json");
    }

    std::vector<Request> requestsFor(const std::string& pathTail) {
        std::lock_guard lock(mutex);
        std::vector<Request> out;
        for (const auto& r : requests)
            if (endsWith(r.path, pathTail)) out.push_back(r);
        return out;
    }
    // The pages asked of one list, in order.
    std::vector<std::string> pagesAsked(const std::string& list) {
        std::lock_guard lock(mutex);
        std::vector<std::string> out;
        for (const auto& r : requests)
            if (r.list == list && (endsWith(r.path, "/liveWallpaper/list.do") ||
                                   endsWith(r.path, "/liveWallpaper/syneretizeImgs.do")))
                out.push_back(r.page);
        return out;
    }

    // The home view as its controller makes it: the controller's view less the tab bar and, on tall
    // screens, the home indicator.
    void build() {
        controller = std::make_shared<UIViewController>();
        show(controller);
        const CGSize screen = UIScreen::mainScreen().bounds().size;
        const bool tall = screen.width >= 375 && screen.height >= 812;
        view = SecondTabBarView::initWithFrame(
            CGRectMake(0, 0, screen.width, screen.height - 49 - (tall ? 34 : 0)), controller);
        controller->view()->addSubview(view);
    }
    // Built, with the banners, the live row and the first page of the first tag in.
    void buildAndLoad(std::size_t firstPageItems = 24) {
        build();
        waitUntil([&] {
            return view->liveHotDataMuArr.size() == firstPageItems && !view->liveDataMuArr.empty() &&
                   view->carouselDataMuArr.size() == std::size_t(bannerCount);
        });
        advance(0);
    }

    // Scrolls the page to its bottom and the feed to its end, as a drag would, and waits for the
    // load-more answer when one is asked.
    void scrollFeedToEnd() {
        auto& grid = *view->liveHotCollectView;
        grid.layoutIfNeeded();
        const CGFloat end = std::max<CGFloat>(1, grid.contentSize().height - grid.frame().size.height);
        // From the top (offset 0 asks nothing), so the move to the end is a scroll even when the grid
        // is already there.
        grid.setContentOffset(CGPointMake(0, 0));
        grid.setContentOffset(CGPointMake(0, end));
    }
    void waitForFeedAnswer() {
        waitUntil([&] { return !view->isRequestNextPageFlag; }, 10);
        advance(0);
    }
    // The hot feed's ads switched on (type 1, slot "949000001"), one every `interval` items.
    static void turnHotFeedAdsOn(int interval) {
        auto& info = PublicUserInfo::getInfo();
        info.livepapermorefeedpear = true;
        info.livepapermorefeedtype = 1;
        info.buald_livepapermore_feedid = "949000001";
        info.livepapermore_sholwintwerval = interval;
    }

    LoopbackServer backend;
    std::mutex mutex;
    std::vector<Request> requests;
    std::vector<std::pair<std::string, std::string>> tags{{"t1", "风景"}, {"t2", "动漫"}, {"t3", "萌宠"}};
    int bannerCount = 3;
    bool bannersFail = false;
    bool liveRowFails = false;
    std::map<std::string, int> totals;
    std::set<std::pair<std::string, int>> failingPages;
    std::string heldList;
    std::string storeVersion = "9.0.0";
    int staticListItems = 0;
    int staticListTotal = 2;

    UIViewControllerPtr controller;
    SecondTabBarViewPtr view;
};
