// Scrolling a three-column grid of 1,000 image cells at scale 2, 16 points a frame, each frame laid
// out and drawn by the screen renderer: the time per frame, and how many cells exist meanwhile
// (the collection view keeps only the visible ones plus a small reuse pool). A second case scrolls
// over 300 pictures that no frame has drawn yet, each larger than its cell (as downloaded wallpapers
// are), and reports the slowest frame: the frames that first show a picture must not pay for its
// scaled copy.

#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

#include "Foundation/RunLoop.hpp"
#include "Graphics/UIGraphics.hpp"
#include "Network/WebImageManager.hpp"
#include "UIKit/ScreenRenderer.hpp"
#include "UIKit/UICollectionView.hpp"
#include "UIKit/UICollectionViewFlowLayout.hpp"
#include "UIKit/UIImageView.hpp"
#include "UIKit/UIScreen.hpp"
#include "UIKit/UIWindow.hpp"

namespace {

int cellsAlive = 0;

UIImagePtr makePicture(int seed, CGSize size = {56, 92}) {
    UIGraphicsBeginImageContextWithOptions(size, true, 2);
    CGContext* ctx = UIGraphicsGetCurrentContext();
    auto gradient =
        CGGradient::create({{0.15 * (seed % 6), 0.3, 0.7, 1}, {1, 0.5 + 0.05 * (seed % 8), 0.3, 1}});
    ctx->drawLinearGradient(gradient, {0, 0}, {size.width, size.height}, 3);
    auto image = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    return image;
}

struct ImageCell : UICollectionViewCell {
    explicit ImageCell(const CGRect& frame) : UICollectionViewCell(frame) {
        ++cellsAlive;
        imageView = std::make_shared<UIImageView>(contentView()->bounds());
        imageView->setContentMode(UIViewContentMode::ScaleAspectFill);
        imageView->setClipsToBounds(true);
        contentView()->addSubview(imageView);
        contentView()->layer()->setCornerRadius(2);
        contentView()->setClipsToBounds(true);
    }
    ~ImageCell() override { --cellsAlive; }
    void layoutSubviews() override {
        UICollectionViewCell::layoutSubviews();
        imageView->setFrame(contentView()->bounds());
    }
    std::shared_ptr<UIImageView> imageView;
};

// The application's grid: 12-point side insets, 6 between items and rows, items 185:113.
struct Grid : UICollectionViewDataSource, UICollectionViewDelegateFlowLayout {
    std::vector<UIImagePtr> pictures;
    CGSize item;

    NSInteger numberOfItemsInSection(UICollectionView&, NSInteger) override { return 1000; }
    UICollectionViewCellPtr cellForItemAtIndexPath(UICollectionView& cv, const NSIndexPath& ip) override {
        auto cell =
            std::static_pointer_cast<ImageCell>(cv.dequeueReusableCellWithReuseIdentifier("image", ip));
        cell->imageView->setImage(pictures[static_cast<std::size_t>(ip.item) % pictures.size()]);
        return cell;
    }
    std::optional<CGSize> sizeForItemAtIndexPath(UICollectionView&, UICollectionViewLayout&,
                                                 const NSIndexPath&) override {
        return item;
    }
    std::optional<UIEdgeInsets> insetForSectionAtIndex(UICollectionView&, UICollectionViewLayout&,
                                                       NSInteger) override {
        return UIEdgeInsetsMake(0, 12, 0, 12);
    }
    std::optional<CGFloat> minimumLineSpacingForSectionAtIndex(UICollectionView&, UICollectionViewLayout&,
                                                               NSInteger) override {
        return 6;
    }
    std::optional<CGFloat> minimumInteritemSpacingForSectionAtIndex(UICollectionView&,
                                                                    UICollectionViewLayout&,
                                                                    NSInteger) override {
        return 6;
    }
};

// A window on the profile's screen holding the grid's collection view, and the renderer of that
// screen at scale 2. Arg: 0 = 375 x 667, 1 = 414 x 896.
struct GridScreen {
    explicit GridScreen(std::int64_t arg) {
        RunLoop::main().useManualClock();
        UIScreen::mainScreen().setProfile(*UIScreen::profileNamed(arg == 0 ? "8" : "xr"));
        screen = UIScreen::mainScreen().bounds().size;
        const CGRect bounds{{0, 0}, screen};
        window = std::make_shared<UIWindow>(bounds);
        window->setBackgroundColor(UIColor::whiteColor());
        grid = std::make_shared<Grid>();
        const CGFloat w = (screen.width - 36) / 3;
        grid->item = {w, w * 185 / 113};
        view = std::make_shared<UICollectionView>(bounds, std::make_shared<UICollectionViewFlowLayout>());
        view->contentInsetAdjustmentBehavior = UIScrollViewContentInsetAdjustmentBehavior::Never;
        view->registerClass<ImageCell>("image");
        view->setDataSource(grid);
        view->setDelegate(grid);
        window->addSubview(view);
        window->makeKeyAndVisible();
        renderer = std::make_unique<ScreenRenderer>(screen, 2);
    }
    ~GridScreen() { window->setHidden(true); }

    CGSize screen;
    std::shared_ptr<UIWindow> window;
    std::shared_ptr<Grid> grid;
    std::shared_ptr<UICollectionView> view;
    std::unique_ptr<ScreenRenderer> renderer;
};

// Arg as for GridScreen.
void BM_ScrollImageGrid(benchmark::State& state) {
    GridScreen g(state.range(0));
    const CGSize screen = g.screen;
    auto& view = g.view;
    auto& renderer = *g.renderer;
    for (int i = 0; i < 12; ++i) g.grid->pictures.push_back(makePicture(i));
    renderer.update();

    const CGFloat bottom = view->contentSize().height - screen.height;
    CGFloat y = 0;
    int maxAlive = 0;
    double visible = 0, pixels = 0;
    for (auto _ : state) {
        y += 16;
        if (y > bottom) y = 0;
        view->setContentOffset({0, y});
        for (const auto& r : renderer.update()) pixels += double(r.width) * r.height;
        maxAlive = std::max(maxAlive, cellsAlive);
        visible += static_cast<double>(view->visibleCells().size());
    }
    state.counters["cells_alive_max"] = maxAlive;
    state.counters["cells_visible_mean"] = visible / static_cast<double>(state.iterations());
    // The share of the screen drawn again per frame (all of it: the whole grid moves).
    state.counters["redrawn"] =
        pixels / double(state.iterations()) / (screen.width * 2 * screen.height * 2);
    // Frames per screen height scrolled.
    state.counters["frames_per_screen"] = screen.height / 16;
}
BENCHMARK(BM_ScrollImageGrid)->Arg(0)->Arg(1)->ArgName("tall_screen")->Unit(benchmark::kMillisecond);

constexpr int kNewPictures = 300;

// CPU seconds the calling thread has used.
double threadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Each pass gets 300 pictures of 320 x 560 pixels that were never drawn (so none has a scaled copy
// yet) and scrolls over them from the top, 16 points a frame; the main queue is served after each
// frame, as the run loop does, so the copies made meanwhile replace the pictures. Every frame of a
// pass counts, the first (where a screenful of new pictures appears at once) too. Arg as above.
void BM_ScrollNewPictures(benchmark::State& state) {
    auto& loop = RunLoop::main();
    GridScreen g(state.range(0));
    auto& grid = g.grid;
    auto& view = g.view;
    auto& renderer = *g.renderer;
    // The screen's first frame (the process's first drawing) is not a scrolling frame: drawn before
    // the passes, over a picture that needs no copy, as the grid case does.
    grid->pictures.push_back(makePicture(0));
    renderer.update();

    // The rows that hold the 300 pictures, scrolled until the last of them has left the top.
    const CGFloat passEnd = (kNewPictures / 3) * (grid->item.height + 6);
    double slowest = 0, total = 0, slowestCPU = 0, totalCPU = 0, frames = 0;
    int seed = 0;
    for (auto _ : state) {
        state.PauseTiming();
        grid->pictures.clear();
        for (int i = 0; i < kNewPictures; ++i) grid->pictures.push_back(makePicture(seed++, {160, 280}));
        view->setContentOffset({0, 0});
        view->reloadData();
        state.ResumeTiming();
        for (CGFloat y = 0; y <= passEnd; y += 16) {
            const auto start = std::chrono::steady_clock::now();
            const double cpuStart = threadSeconds();
            view->setContentOffset({0, y});
            loop.drain();  // what the run loop does each turn: main-queue tasks, then the redraw
            renderer.update();
            const double frame = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            const double cpu = threadSeconds() - cpuStart;
            slowest = std::max(slowest, frame);
            slowestCPU = std::max(slowestCPU, cpu);
            total += frame;
            totalCPU += cpu;
            frames += 1;
        }
    }
    state.counters["frame_time"] = total / frames;
    state.counters["frame_time_max"] = slowest;
    // The main thread's own work per frame: what a loaded machine's waits for a core leave out.
    state.counters["frame_cpu"] = totalCPU / frames;
    state.counters["frame_cpu_max"] = slowestCPU;
    state.counters["frames_per_pass"] = frames / double(state.iterations());
    grid->pictures.clear();
    loop.drain();
    WebImageManager::shared().imageCache().clearMemory();
}
BENCHMARK(BM_ScrollNewPictures)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("tall_screen")
    ->Iterations(3)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
