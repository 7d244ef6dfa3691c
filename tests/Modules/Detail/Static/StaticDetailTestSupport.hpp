#pragma once
// Fixture of the static detail tests: the shell's fresh installation and key window, and a loopback
// backend that answers the static endpoints as each test says and records what it was sent.

#include <httplib.h>

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "Backend/StaticPapersSuperModel.hpp"
#include "Detail/StaticPaperDetailViewController.hpp"
#include "Detail/StaticPaperSubCollectionView.hpp"
#include "Foundation/BuildSettings.hpp"
#include "Support/ShellTestSupport.hpp"
#include "Platform/Network/LoopbackServer.hpp"

namespace static_detail_test {

// Paths of the static endpoints, as the tests match them (the end of the request path).
inline constexpr const char* kListPath = "/api/categoryImage/detail.do";
inline constexpr const char* kCollectListPath = "/all/getAction.do";
inline constexpr const char* kActionPath = "/all/doAction.do";

struct SentRequest {
    std::string path;
    std::map<std::string, std::string> fields;
    std::string field(const std::string& name) const {
        auto found = fields.find(name);
        return found == fields.end() ? std::string() : found->second;
    }
};

// One answer: status and body.
using Answer = std::pair<int, std::string>;

inline std::map<std::string, std::string> parseForm(const std::string& body) {
    std::map<std::string, std::string> fields;
    std::size_t start = 0;
    while (start <= body.size()) {
        std::size_t end = body.find('&', start);
        if (end == std::string::npos) end = body.size();
        const std::string pair = body.substr(start, end - start);
        const std::size_t equals = pair.find('=');
        if (!pair.empty())
            fields[httplib::detail::decode_url(pair.substr(0, equals), true)] =
                equals == std::string::npos ? std::string()
                                            : httplib::detail::decode_url(pair.substr(equals + 1), true);
        start = end + 1;
    }
    return fields;
}

class StaticBackend {
public:
    StaticBackend() {
        server_.server.Post(R"(.*)", [this](const httplib::Request& req, httplib::Response& res) {
            SentRequest sent{req.path, parseForm(req.body)};
            std::function<Answer(const SentRequest&)> handler;
            {
                std::lock_guard lock(mutex_);
                sent_.push_back(sent);
                for (const auto& [suffix, h] : handlers_)
                    if (req.path.size() >= suffix.size() &&
                        req.path.compare(req.path.size() - suffix.size(), suffix.size(), suffix) == 0)
                        handler = h;
            }
            const Answer answer = handler ? handler(sent) : Answer{404, "{}"};
            res.status = answer.first;
            res.set_content(answer.second, "application/json");
        });
        // No picture is served; while held, a picture's request waits at the gate (a save stays under
        // way) until the server stops.
        server_.server.Get(R"(/img/.*)", [this](const httplib::Request&, httplib::Response& res) {
            if (holdPictures_) server_.holdAtGate();
            res.status = 404;
        });
        server_.start();
    }
    // The server stops before the records its handler writes are destroyed.
    ~StaticBackend() { server_.stop(); }

    std::string base() const { return server_.url(""); }
    void holdPictures() { holdPictures_ = true; }
    void on(const std::string& suffix, std::function<Answer(const SentRequest&)> handler) {
        std::lock_guard lock(mutex_);
        handlers_[suffix] = std::move(handler);
    }
    void answer(const std::string& suffix, const nlohmann::json& body, int status = 200) {
        const std::string text = body.dump();
        on(suffix, [status, text](const SentRequest&) { return Answer{status, text}; });
    }
    std::vector<SentRequest> sentTo(const std::string& suffix) {
        std::lock_guard lock(mutex_);
        std::vector<SentRequest> out;
        for (const auto& sent : sent_)
            if (sent.path.size() >= suffix.size() &&
                sent.path.compare(sent.path.size() - suffix.size(), suffix.size(), suffix) == 0)
                out.push_back(sent);
        return out;
    }

private:
    LoopbackServer server_;
    std::mutex mutex_;
    std::map<std::string, std::function<Answer(const SentRequest&)>> handlers_;
    std::vector<SentRequest> sent_;
    std::atomic<bool> holdPictures_{false};
};

// One item of a static list answer.
inline nlohmann::json itemJSON(const std::string& id, const std::string& base) {
    return {{"id", id},
            {"sourceUrl", base + "/img/" + id + ".jpg"},
            {"typeId", "T-1"},
            {"relationId", "R-" + id},
            {"inTime", "2021-03-01T10:00:00.000+0000"},
            {"type", "1"},
            {"collect", false},
            {"headUrl", ""},
            {"source", "作者"}};
}

// A list answer of the given ids.
inline nlohmann::json pageJSON(const std::vector<std::string>& ids, int totalPageCount,
                               const std::string& base) {
    nlohmann::json list = nlohmann::json::array();
    for (const auto& id : ids) list.push_back(itemJSON(id, base));
    return {{"code", 0}, {"data", {{"totalPageCount", totalPageCount}, {"list", list}}}};
}

class StaticDetailTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        BuildSettings::setBackendOverride(backend.base());
    }

    // The presenter's list: items "S-0" ... "S-<n-1>".
    StaticPaperListPtr listOf(int n, const std::string& prefix = "S-") {
        auto list = std::make_shared<StaticPaperList>();
        for (int i = 0; i < n; ++i)
            list->push_back(StaticPapersSuperModel::initStaticPaperSuperModel(
                itemJSON(prefix + std::to_string(i), backend.base())));
        return list;
    }

    // A detail set up as a presenter would, shown as the window's root and settled on its item.
    StaticPaperDetailViewControllerPtr shownDetail(
        const StaticPaperListPtr& list, NSInteger index, int page, int total, bool avatar = false,
        const std::function<void(StaticPaperDetailViewController&)>& more = {}) {
        auto detail = StaticPaperDetailViewController::init();
        detail->listDataMuArr = list;
        detail->tapCurrentIndex = index;
        detail->page = page;
        detail->totalPageCount = total;
        detail->isAvatar = avatar;
        if (more) more(*detail);
        show(detail);
        advance(0.6);
        return detail;
    }

    StaticBackend backend;
};

}  // namespace static_detail_test
