#pragma once
// Fixture of the mine tab, favourites and result-grid tests: the shell's fresh installation on the
// manual clock, a loopback backend answering as each test says (and recording what it was sent), a
// clear scenario, live items as the backend sends them, and a finger for the key window.

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "Backend/HotTagsModel.hpp"
#include "Foundation/Scenario.hpp"
#include "Modules/Detail/Static/StaticDetailTestSupport.hpp"
#include "Support/GeometryPrinters.hpp"
#include "Support/ShellTestSupport.hpp"
#include "UIKit/UITouch.hpp"

namespace mine_test {

using static_detail_test::Answer;
using static_detail_test::SentRequest;
using static_detail_test::StaticBackend;

inline constexpr const char* kCollectsPath = "/liveWallpaper/getCollects.do";
inline constexpr const char* kBrowsePath = "/stat/user/action.do";
inline constexpr const char* kLiveListPath = "/liveWallpaper/list.do";

// One live wallpaper as a list answer carries it; an empty id leaves "id" out.
// Its pictures point at a closed loopback port, so they fail at once and the placeholders stay.
inline std::string pictureBase() {
    static const std::string base = "http://127.0.0.1:" + std::to_string(closedPort());
    return base;
}
inline nlohmann::json liveItemJSON(const std::string& id, bool secret = false) {
    nlohmann::json item = {{"title", "t"},
                           {"smallUrl", pictureBase() + "/small/" + id + ".jpg"},
                           {"visitUrl", pictureBase() + "/visit/" + id + ".jpg"},
                           {"movUrl", pictureBase() + "/mov/" + id + ".mov"},
                           {"statDataTypeKey", "key-" + id},
                           {"comType", "2"},
                           {"slideAdType", secret ? 1 : 0}};
    if (!id.empty()) item["id"] = id;
    return item;
}

// A live list answer: ids prefix0 ... prefix<count-1>.
inline nlohmann::json livePageJSON(const std::string& prefix, int count, int totalPageCount) {
    nlohmann::json list = nlohmann::json::array();
    for (int i = 0; i < count; ++i) list.push_back(liveItemJSON(prefix + std::to_string(i)));
    return {{"code", 0}, {"data", {{"list", list}, {"totalPageCount", totalPageCount}}}};
}

inline std::vector<DodoRadaduSuperModelPtr> liveItems(int count, const std::vector<int>& secret = {},
                                                      const std::string& prefix = "L-") {
    std::vector<DodoRadaduSuperModelPtr> items;
    for (int i = 0; i < count; ++i) {
        const bool isSecret = std::find(secret.begin(), secret.end(), i) != secret.end();
        items.push_back(
            HotTagsModel::initWithImgTitleModel(liveItemJSON(prefix + std::to_string(i), isSecret)));
    }
    return items;
}

class MineTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        Scenario::clear();
        BuildSettings::setBackendOverride(backend.base());
        backend.answer(kBrowsePath, {{"code", 0}});
    }
    void TearDown() override {
        RunLoop::main().drain();
        Scenario::clear();
        ShellTest::TearDown();
    }

    // The imgId of every browse report received so far, in arrival order.
    std::vector<std::string> browsed() {
        std::vector<std::string> ids;
        for (const auto& sent : backend.sentTo(kBrowsePath)) ids.push_back(sent.field("imgId"));
        return ids;
    }
    std::size_t browseCount(const std::string& imgId) {
        const auto ids = browsed();
        return std::size_t(std::count(ids.begin(), ids.end(), imgId));
    }

    using PageView = std::pair<AnalyticsRecord::Kind, std::string>;
    static std::vector<PageView> pageViews() {
        std::vector<PageView> out;
        for (const auto& r : UmengAnalytics::recordedEvents())
            if (r.kind != AnalyticsRecord::Kind::Event) out.emplace_back(r.kind, r.page);
        return out;
    }
    // Events as "id/label".
    static std::vector<std::string> events() {
        std::vector<std::string> out;
        for (const auto& r : UmengAnalytics::recordedEvents())
            if (r.kind == AnalyticsRecord::Kind::Event) out.push_back(r.eventId + "/" + r.label);
        return out;
    }

    // The key window's finger.
    void down(CGPoint p) { window->handleTouch(UITouchPhase::Began, p, now()); }
    void move(CGPoint p) { window->handleTouch(UITouchPhase::Moved, p, now()); }
    void up(CGPoint p) { window->handleTouch(UITouchPhase::Ended, p, now()); }
    void tapAt(CGPoint p) {
        window->layoutIfNeeded();
        down(p);
        up(p);
    }
    // From one point to another in steps of a sixtieth of a second, then lifted.
    void drag(CGPoint from, CGPoint to, double seconds = 0.5) {
        window->layoutIfNeeded();
        down(from);
        const int steps = std::max(1, int(seconds * 60));
        for (int i = 1; i <= steps; ++i) {
            advance(seconds / steps);
            const double t = double(i) / steps;
            move({from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t});
        }
        up(to);
    }
    // Taps the middle of the first visible view of the key window that shows exactly text; false when
    // there is none.
    bool tapText(const std::string& text) {
        window->layoutIfNeeded();
        std::function<UIView*(UIView&)> find = [&](UIView& view) -> UIView* {
            if (view.isHidden()) return nullptr;
            if (view.displayedText() == text) return &view;
            for (const auto& subview : view.subviews())
                if (UIView* found = find(*subview)) return found;
            return nullptr;
        };
        UIView* target = find(*window);
        if (!target) return false;
        const CGRect b = target->bounds();
        tapAt(target->convertPointToView({CGRectGetMidX(b), CGRectGetMidY(b)}, nullptr));
        return true;
    }
    static CGRect frameInWindow(const UIView& view) {
        return view.superviewPtr() ? view.superviewPtr()->convertRectToView(view.frame(), nullptr)
                                   : view.frame();
    }

    StaticBackend backend;
};

}  // namespace mine_test
