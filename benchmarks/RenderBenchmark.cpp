// The cost of drawing a 375x812 screen of 60 views with text and images at scale 2: every frame
// redrawn whole, and a frame where one label changed (only its area is drawn again).

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "Foundation/RunLoop.hpp"
#include "Graphics/UIGraphics.hpp"
#include "UIKit/CAGradientLayer.hpp"
#include "UIKit/ScreenRenderer.hpp"
#include "UIKit/UIImageView.hpp"
#include "UIKit/UILabel.hpp"
#include "UIKit/UIScreen.hpp"
#include "UIKit/UIWindow.hpp"

namespace {

// Draws 320 x 240 pixels (160 x 120 points at scale 2), more than the 192 x 144 the picture's view
// covers, so drawing it includes scaling down. Both are 4:3, so aspect fill crops nothing.
UIImagePtr makePicture(int seed) {
    UIGraphicsBeginImageContextWithOptions({160, 120}, true, 2);
    CGContext* ctx = UIGraphicsGetCurrentContext();
    // Green repeats every 8 seeds, so 20 pictures share 8 gradients.
    auto gradient = CGGradient::create({{0.2, 0.1 * (seed % 8), 0.6, 1}, {1, 0.6, 0.3, 1}});
    ctx->drawLinearGradient(gradient, {0, 0}, {160, 120}, 3);
    ctx->setFillColor({1, 1, 1, 0.8});
    ctx->fillEllipseInRect({{40, 30}, {50, 50}});
    auto image = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    return image;
}

// 20 cells of three views each: a rounded picture, a title and a caption.
struct Screen {
    std::shared_ptr<UIWindow> window;
    std::vector<std::shared_ptr<UILabel>> titles;
    std::unique_ptr<ScreenRenderer> renderer;

    Screen() {
        UIScreen::mainScreen().setProfile(*UIScreen::profileNamed("8"));  // scale 2
        const CGRect bounds{{0, 0}, {375, 812}};
        window = std::make_shared<UIWindow>(bounds);
        auto background = CAGradientLayer::layer();
        background->setFrame(bounds);
        background->setColors(
            {UIColor::colorWithRed(1, 0.6, 0.43, 1), UIColor::colorWithRed(0.36, 0.26, 1, 1)});
        // Index 0 puts the gradient beneath the layers of the views added below.
        window->layer()->insertSublayerAtIndex(background, 0);
        for (int i = 0; i < 20; ++i) {
            // Two columns, ten rows: cell 7 is column 1, row 3, at x = 193.5, y = 249. The last
            // row starts at 723 and its pictures end at 795, inside the 812-point height.
            const CGFloat x = 12 + (i % 2) * 181.5, y = 12 + (i / 2) * 79;
            auto picture = std::make_shared<UIImageView>(CGRectMake(x, y, 96, 72));
            picture->setImage(makePicture(i));
            picture->setContentMode(UIViewContentMode::ScaleAspectFill);
            picture->layer()->setCornerRadius(10);
            picture->setClipsToBounds(true);
            window->addSubview(picture);
            auto title = std::make_shared<UILabel>(CGRectMake(x + 102, y + 8, 72, 22));
            title->setText("壁纸 " + std::to_string(i + 1));
            title->setFont(UIFont::boldSystemFontOfSize(15));
            title->setTextColor(UIColor::whiteColor());
            window->addSubview(title);
            titles.push_back(title);
            auto caption = std::make_shared<UILabel>(CGRectMake(x + 102, y + 34, 72, 32));
            caption->setText("Live · 高清动态");
            caption->setFont(UIFont::systemFontOfSize(11));
            caption->setNumberOfLines(2);
            caption->setTextColor(UIColor::colorWithWhite(1, 0.8));
            window->addSubview(caption);
        }
        window->makeKeyAndVisible();
        renderer = std::make_unique<ScreenRenderer>(bounds.size, 2);
        // Draws the first frame here, so the benchmark loops don't time it.
        renderer->update();
    }
};

void BM_FullRedraw(benchmark::State& state) {
    RunLoop::main().useManualClock();
    Screen screen;
    for (auto _ : state) {
        // An update draws only what changed, and nothing changes between these frames, so each one
        // has to ask for the full redraw.
        screen.renderer->setNeedsFullRedraw();
        benchmark::DoNotOptimize(screen.renderer->update());
    }
}
BENCHMARK(BM_FullRedraw)->Unit(benchmark::kMillisecond);

// Times one text change plus the update that follows, and sums the areas of the rectangles the
// update returns. If exactly the label's 72 x 22 points were redrawn, that would be 144 x 44 =
// 6,336 pixels, about 0.5% of the 750 x 1624 screen.
void BM_OneLabelChanged(benchmark::State& state) {
    RunLoop::main().useManualClock();
    Screen screen;
    long n = 0;
    double pixels = 0;
    for (auto _ : state) {
        // The number runs 1 to 99, then 0, so consecutive frames never set the same text and every
        // frame has a change to draw. It also stays within two digits.
        screen.titles[7]->setText("壁纸 " + std::to_string(++n % 100));
        for (const auto& r : screen.renderer->update()) pixels += double(r.width) * r.height;
    }
    // The share of the screen drawn again per frame.
    state.counters["redrawn"] = pixels / double(state.iterations()) / (750.0 * 1624.0);
}
BENCHMARK(BM_OneLabelChanged)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
