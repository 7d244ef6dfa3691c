// Scrolling the home page and its hot live feed at scale 2, 16 points a frame: the page scrolls first,
// then the feed grid inside it once the page is at its bottom, and at the feed's end both go back to
// the top. Each frame moves the offsets, runs the main loop for 1/60 s and lays out and draws the
// screen with the screen renderer. One benchmark iteration is one whole pass, from the top of the page
// to the end of the feed and back to the top (about 1,900 frames at 375 x 667); the time per frame is
// that time over the pass's frames. Also reported: the slowest frame, and how many live-wallpaper cells
// exist meanwhile (the feed keeps only the visible ones plus its reuse pool, however long it is).
//
// The page is the home tab's controller in a key window, fed by an in-process loopback backend with
// canned answers: three banners, three hot tags, the live row, and 20 pages of 24 items (480) for the
// first tag, each item with one of 12 pictures served as JPEGs. Every page is loaded, and every
// picture is in the memory cache, before the timing starts.

#include <benchmark/benchmark.h>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "Backend/PublicUserInfo.hpp"
#include "Common/LivePaperCollectionViewCell.hpp"
#include "Foundation/AppContainer.hpp"
#include "Foundation/BuildSettings.hpp"
#include "Foundation/NSUserDefaults.hpp"
#include "Foundation/RunLoop.hpp"
#include "Graphics/UIGraphics.hpp"
#include "Graphics/UIImage.hpp"
#include "Home/SecondTabBarView.hpp"
#include "Home/SecondTabBarViewController.hpp"
#include "Network/Reachability.hpp"
#include "UIKit/ScreenRenderer.hpp"
#include "UIKit/UIScreen.hpp"
#include "UIKit/UIWindow.hpp"

namespace {

constexpr int kFeedPages = 20;  // of 24 items: 480 in the feed
constexpr int kPictures = 12;   // distinct pictures the items point at
constexpr CGFloat kStep = 16;   // points a frame
constexpr double kFrame = 1.0 / 60;

bool endsWith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// A 2x picture of a feed cell's size, as a JPEG.
std::string makePictureJPEG(int seed) {
    UIGraphicsBeginImageContextWithOptions({113, 185}, true, 2);
    CGContext* ctx = UIGraphicsGetCurrentContext();
    auto gradient =
        CGGradient::create({{0.15 * (seed % 6), 0.3, 0.7, 1}, {1, 0.5 + 0.05 * (seed % 8), 0.3, 1}});
    ctx->drawLinearGradient(gradient, {0, 0}, {113, 185}, 3);
    auto image = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    return UIImageJPEGRepresentation(image, 0.8).value_or(std::string());
}

// The backend's answers to the home page, on a free loopback port.
class CannedBackend {
public:
    CannedBackend() {
        for (int i = 0; i < kPictures; ++i) pictures_.push_back(makePictureJPEG(i));
        server_.set_keep_alive_max_count(1);
        auto handler = [this](const httplib::Request& request, httplib::Response& response) {
            answer(request, response);
        };
        server_.Get(R"(.*)", handler);
        server_.Post(R"(.*)", handler);
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) std::this_thread::yield();
    }
    ~CannedBackend() {
        server_.stop();
        if (thread_.joinable()) thread_.join();
    }
    std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }

private:
    nlohmann::json page(const std::string& list, int number, int count, int total) const {
        nlohmann::json items = nlohmann::json::array();
        for (int i = 0; i < count; ++i) {
            const int n = number * 100 + i;
            items.push_back({{"id", list + "-" + std::to_string(n)},
                             {"title", "t"},
                             {"smallUrl", url("/pictures/" + std::to_string(n % kPictures) + ".jpg")},
                             {"visitUrl", url("/videos/" + std::to_string(n) + ".mp4")},
                             {"slideAdType", i % 12 == 1 ? "1" : "0"}});
        }
        return {{"code", 0}, {"data", {{"list", items}, {"totalPageCount", total}}}};
    }

    void answer(const httplib::Request& request, httplib::Response& response) const {
        const std::string& path = request.path;
        if (path.rfind("/pictures/", 0) == 0) {
            const int n = std::atoi(path.c_str() + 10);
            response.set_content(pictures_[std::size_t(std::clamp(n, 0, kPictures - 1))], "image/jpeg");
            return;
        }
        std::string list;
        for (const char* key : {"typeId", "syneretizeId", "categoryId"})
            if (request.has_param(key)) list = request.get_param_value(key);
        const std::string pageParam = request.get_param_value("page");
        const int number = pageParam.empty() ? 0 : std::atoi(pageParam.c_str());

        nlohmann::json body = {{"code", 0}, {"data", {{"list", nlohmann::json::array()}}}};
        if (endsWith(path, "/liveWallpaper/getHotSyn.do")) {
            body = {{"code", 0},
                    {"data",
                     {{{"syneretizeId", "t1"}, {"name", "风景"}},
                      {{"syneretizeId", "t2"}, {"name", "动漫"}},
                      {{"syneretizeId", "t3"}, {"name", "萌宠"}}}}};
        } else if (endsWith(path, "/api/categoryImage/categoryInfo.do")) {
            nlohmann::json banners = nlohmann::json::array();
            for (int i = 0; i < 3; ++i)
                banners.push_back({{"id", "banner-" + std::to_string(i)},
                                   {"name", "横幅" + std::to_string(i)},
                                   {"icon", url("/pictures/" + std::to_string(i) + ".jpg")}});
            body = {{"code", 0}, {"data", banners}};
        } else if (endsWith(path, "/liveWallpaper/list.do") ||
                   endsWith(path, "/liveWallpaper/syneretizeImgs.do")) {
            const bool isRow = list == "1";
            const int total = isRow ? 1 : kFeedPages;
            const int count = number <= total ? (isRow ? 12 : 24) : 0;
            body = page(list, number, count, total);
        } else if (endsWith(path, "/lookup")) {
            body = {{"resultCount", 1}, {"results", {{{"version", "1.0.0"}}}}};
        }
        response.set_content(body.dump(), "application/json");
    }

    std::vector<std::string> pictures_;
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
};

// The home tab on one device profile, fully loaded, with its renderer and scroll position.
struct HomePage {
    std::filesystem::path home;
    std::unique_ptr<CannedBackend> backend;
    std::shared_ptr<UIWindow> window;
    std::shared_ptr<SecondTabBarViewController> controller;
    SecondTabBarViewPtr view;
    std::unique_ptr<ScreenRenderer> renderer;
    CGSize screen{};
    std::set<std::weak_ptr<LivePaperCollectionViewCell>, std::owner_less<>> cellsSeen;

    explicit HomePage(const std::string& profile) {
        auto& loop = RunLoop::main();
        loop.bindToCurrentThread();
        loop.reset();
        loop.useManualClock();

        char dir[] = "/tmp/home-scroll-benchmark-XXXXXX";
        if (!mkdtemp(dir)) std::abort();
        home = dir;
        if (!AppContainer::setup(home.string())) std::abort();
        NSUserDefaults::resetStandardUserDefaults();
        BuildSettings::clearOverrides();
        PublicUserInfo::getInfo().resetAll();
        Reachability::setStatusOverride(ReachableViaWiFi);
        UIScreen::mainScreen().setProfile(*UIScreen::profileNamed(profile));
        screen = UIScreen::mainScreen().bounds().size;

        backend = std::make_unique<CannedBackend>();
        BuildSettings::setBackendOverride(backend->url(""));

        controller = std::make_shared<SecondTabBarViewController>();
        window = std::make_shared<UIWindow>(UIScreen::mainScreen().bounds());
        window->setRootViewController(controller);
        window->makeKeyAndVisible();
        loop.advance(0);
        view = controller->secondTabBarV;
        if (!view || !view->contentSV) std::abort();
        renderer = std::make_unique<ScreenRenderer>(screen, 2);

        // The first page of the feed, the live row and the banners.
        if (!loop.waitFor(
                [&] {
                    return view->liveHotDataMuArr.size() == 24 && !view->liveDataMuArr.empty() &&
                           view->carouselDataMuArr.size() == 3;
                },
                20))
            std::abort();
        loop.advance(0);

        // Every further page, as the feed's load-more asks them when it reaches its end, and the
        // empty answer past the last one.
        auto& grid = *view->liveHotCollectView;
        auto& page = *view->contentSV;
        for (int attempt = 0; attempt < 4 * kFeedPages && (view->liveHotTotalPageCount == 0 ||
                                                           view->liveHotPage <= view->liveHotTotalPageCount);
             ++attempt) {
            page.setContentOffset({0, pageBottom()});
            grid.layoutIfNeeded();
            const CGFloat end = std::max<CGFloat>(1, grid.contentSize().height - grid.frame().size.height);
            grid.setContentOffset({0, 0});
            grid.setContentOffset({0, end});
            if (!loop.waitFor([&] { return !view->isRequestNextPageFlag; }, 10)) std::abort();
            loop.advance(0);
        }
        if (view->liveHotDataMuArr.size() != std::size_t(kFeedPages) * 24) std::abort();

        // The pictures into the memory cache: the first pages of the feed shown (every page points
        // at all 12 pictures), twice, with a pause for the loads between; then back to the top.
        view->setContentSVOffsetY(0);
        renderer->update();
        for (int pass = 0; pass < 2; ++pass) {
            for (int frame = 0; frame < 300 && !step(); ++frame) {
                loop.advance(kFrame);
                renderer->update();
                noteCells();
            }
            loop.waitFor([] { return false; }, 0.5);
            view->setContentSVOffsetY(0);
            loop.advance(kFrame);
            renderer->update();
        }
    }

    ~HomePage() {
        view.reset();
        controller.reset();
        if (window) window->setHidden(true);
        window.reset();
        renderer.reset();
        RunLoop::main().drain();
        backend.reset();
        RunLoop::main().reset();
        Reachability::setStatusOverride(std::nullopt);
        BuildSettings::clearOverrides();
        std::error_code ignored;
        std::filesystem::remove_all(home, ignored);
    }

    CGFloat pageBottom() const {
        const auto& page = *view->contentSV;
        return std::max<CGFloat>(0, page.contentSize().height - page.frame().size.height);
    }

    // One frame's move: the page down to its bottom, then the feed down to its end; at the end, both
    // back to the top (and true).
    bool step() {
        auto& page = *view->contentSV;
        auto& grid = *view->liveHotCollectView;
        const CGFloat pageY = page.contentOffset().y;
        const CGFloat bottom = pageBottom();
        if (pageY < bottom) {
            page.setContentOffset({0, std::min(bottom, pageY + kStep)});
            return false;
        }
        const CGFloat gridY = grid.contentOffset().y;
        const CGFloat end = std::max<CGFloat>(0, grid.contentSize().height - grid.frame().size.height);
        if (gridY < end) {
            grid.setContentOffset({0, std::min(end, gridY + kStep)});
            return false;
        }
        view->setContentSVOffsetY(0);
        return true;
    }

    // The feed's live-wallpaper cells that still exist: every cell the feed has shown, kept weakly
    // (a cell leaves the screen into the reuse pool, which is all that keeps it alive there).
    std::size_t noteCells() {
        for (const auto& cell : view->liveHotCollectView->visibleCells())
            if (auto live = std::dynamic_pointer_cast<LivePaperCollectionViewCell>(cell))
                cellsSeen.insert(live);
        std::erase_if(cellsSeen, [](const auto& weak) { return weak.expired(); });
        return cellsSeen.size();
    }
};

std::unique_ptr<HomePage> current;
int currentArg = -1;

// Arg: 0 = 375 x 667, 1 = 414 x 896 (both at scale 2).
void BM_ScrollHomePage(benchmark::State& state) {
    const int arg = int(state.range(0));
    if (!current || currentArg != arg) {
        current.reset();
        current = std::make_unique<HomePage>(arg == 0 ? "8" : "xr");
        currentArg = arg;
    }
    HomePage& home = *current;
    auto& loop = RunLoop::main();
    const CGSize screen = home.screen;

    std::size_t maxAlive = 0;
    double frames = 0, visible = 0, pixels = 0, slowest = 0;
    for (auto _ : state) {
        bool wrapped = false;
        while (!wrapped) {
            const auto start = std::chrono::steady_clock::now();
            wrapped = home.step();
            loop.advance(kFrame);
            for (const auto& r : home.renderer->update()) pixels += double(r.width) * r.height;
            slowest = std::max(
                slowest, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
            maxAlive = std::max(maxAlive, home.noteCells());
            visible += double(home.view->liveHotCollectView->visibleCells().size());
            frames += 1;
        }
    }
    // Seconds per frame: the benchmark's time over the frames drawn.
    state.counters["frame_time"] =
        benchmark::Counter(frames, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["frame_time_max"] = slowest;
    state.counters["frames_per_pass"] = frames / double(state.iterations());
    state.counters["cells_alive_max"] = double(maxAlive);
    state.counters["cells_alive_end"] = double(home.noteCells());
    state.counters["feed_cells_visible_mean"] = visible / frames;
    // The share of the screen drawn again per frame.
    state.counters["redrawn"] = pixels / frames / (screen.width * 2 * screen.height * 2);
    state.counters["feed_items"] = double(home.view->liveHotDataMuArr.size());
}
BENCHMARK(BM_ScrollHomePage)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("tall_screen")
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    current.reset();
    benchmark::Shutdown();
    return 0;
}
