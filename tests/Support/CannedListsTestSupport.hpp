#pragma once
// The list screens against a loopback backend with canned paged lists: each list with its own total
// (defaultTotal when none is set; a page may state another), chosen pages failing, each request recorded
// in the log its fixture names. A fixture answers the paths its tests need through answer(), with the
// paged lists, category lists and static list items built here; and the page helpers the list screens
// share (waiting for a page's answer, scrolls as a drag sends them, taps in the window).

#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "Foundation/Scenario.hpp"
#include "Platform/Network/LoopbackServer.hpp"
#include "Support/ShellTestSupport.hpp"

class CannedListsTest : public ShellTest {
protected:
    using json = nlohmann::json;
    using Entries = std::vector<std::pair<std::string, std::string>>;  // id, name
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
            std::lock_guard lock(mutex);
            if (auto body = answer(request, response)) response.set_content(body->dump(), "application/json");
        });
        server.start();
        BuildSettings::setBackendOverride(server.url(""));
    }
    // Fixtures dismiss their screens first.
    void TearDown() override {
        RunLoop::main().drain();
        server.stop();
        Scenario::clear();
        ShellTest::TearDown();
    }

    // The body of the answer to a request, under the lock; none when the status says it all (set it:
    // 404 for an unknown path).
    virtual std::optional<json> answer(const httplib::Request& request, httplib::Response& response) = 0;

    // A page of the list the parameter listParam names: perPage items made by item(list, page, i), none
    // past the list's total; recorded in log. A failing page: status 500 and no body.
    template <class Item>
    std::optional<json> pagedList(const httplib::Request& request, const std::string& listParam, int perPage,
                                  std::vector<ListRequest>& log, httplib::Response& response, Item item) {
        const std::string list = request.get_param_value(listParam);
        const std::string page = request.get_param_value("page");
        const int pageNumber = page.empty() ? 0 : std::stoi(page);
        log.push_back({list, pageNumber, std::stoi(request.get_param_value("pageSize"))});
        if (failing.count({list, pageNumber})) {
            response.status = 500;
            return std::nullopt;
        }
        const int total = totals.count(list) ? totals[list] : defaultTotal;
        json items = json::array();
        for (int i = 0; pageNumber <= total && i < perPage; ++i) items.push_back(item(list, pageNumber, i));
        const auto told = answeredTotals.find({list, pageNumber});
        return json{
            {"code", 0},
            {"data",
             {{"list", items}, {"totalPageCount", told != answeredTotals.end() ? told->second : total}}}};
    }
    // Item i of a static list's page: its id "list-page-i" is its name too, its source "src/<id>".
    static json staticItem(const std::string& list, int page, int i) {
        const std::string id = list + "-" + std::to_string(page) + "-" + std::to_string(i);
        return {{"id", id}, {"sourceUrl", "src/" + id}, {"smallUrl", ""}, {"name", id}};
    }
    // The category-info answer listing the entries.
    static json categoryInfo(const Entries& entries) {
        json data = json::array();
        for (const auto& [id, name] : entries) data.push_back({{"id", id}, {"name", name}, {"icon", ""}});
        return {{"code", 0}, {"data", data}};
    }

    // The requests of one list in a log, in order.
    std::vector<ListRequest> requestsIn(const std::vector<ListRequest>& log, const std::string& list) {
        std::lock_guard lock(mutex);
        std::vector<ListRequest> out;
        for (const auto& r : log)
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

    LoopbackServer server;
    std::mutex mutex;
    std::map<std::string, int> totals;
    int defaultTotal = 3;
    std::set<std::pair<std::string, int>> failing;
    // The total a page's answer states where it differs from its list's (its items stay the list's).
    std::map<std::pair<std::string, int>, int> answeredTotals;
};
