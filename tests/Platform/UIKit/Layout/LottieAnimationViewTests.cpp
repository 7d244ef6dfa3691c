/*
 * Tests a view that plays vector animations loaded by name: its size, its progress over time, its
 * completion calls and what it draws. Time moves only through advance() on a manual clock, so
 * progress can be compared with exact fractions of the one-second "loading" animation. The fixture
 * supplies a visible window, because a run moves on only while its view is in one. Drawing is
 * checked in two ways: by counting painted pixels in an image, and by asking a screen renderer
 * which areas changed.
 */
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "Foundation/NSBundle.hpp"
#include "Foundation/RunLoop.hpp"
#include "Foundation/SystemLog.hpp"
#include "Graphics/UIGraphics.hpp"
#include "Support/TestSupport.hpp"
#include "UIKit/LottieAnimationView.hpp"
#include "UIKit/ScreenRenderer.hpp"
#include "UIKit/UIScreen.hpp"
#include "UIKit/UIWindow.hpp"

namespace {

// The manual clock counts seconds since 1970 in a double.
constexpr double kClockPrecision = 1e-6;

// Pixels that are not fully transparent in a view drawn into an image of its size.
int paintedPixels(const UIViewPtr& view, CGFloat scale) {
    // The context has the view's size in points, and the scale sets the pixels: a 200 by 100 view
    // at scale 2 gives 400 by 200. Counts can be compared only at the same size and scale.
    UIGraphicsBeginImageContextWithOptions(view->bounds().size, false, scale);
    // Draws the layer directly, so the view needs neither a window nor a screen update.
    view->layer()->renderInContext(*UIGraphicsGetCurrentContext());
    auto image = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    int painted = 0;
    const auto& bitmap = image->CGImage();
    for (int y = 0; y < bitmap->height(); ++y)
        for (int x = 0; x < bitmap->width(); ++x) {
            std::uint8_t p[4];
            bitmap->pixelRGBA(x, y, p);
            // The fourth byte is alpha, so faint, partly covered edge pixels count as painted too.
            if (p[3] > 0) ++painted;
        }
    return painted;
}

class LottieAnimationViewTest : public ManualClockTest {
protected:
    // The window is made after the base set-up and the clearing of the log, so views added to it
    // start with both in place.
    void SetUp() override {
        ManualClockTest::SetUp();
        SystemLog::clearRecorded();
        window = std::make_shared<UIWindow>(UIScreen::mainScreen().bounds());
        window->makeKeyAndVisible();
    }
    // The window goes first, releasing the views it holds before the base class takes down its
    // part.
    void TearDown() override {
        window.reset();
        ManualClockTest::TearDown();
    }
    // A 1-second, 30-frame animation of the application's resources, in the window.
    LottieAnimationViewPtr loadingInWindow() {
        // Loading by name sets the frame to the natural size, so the smaller frame has to be set
        // afterwards.
        auto view = LottieAnimationView::animationNamed("loading");
        view->setFrame(CGRectMake(0, 0, 100, 100));
        window->addSubview(view);
        return view;
    }
    std::shared_ptr<UIWindow> window;
};

struct NaturalSizeCase {
    std::string name;
    CGSize size;
};

class LottieResourceTest : public LottieAnimationViewTest,
                           public ::testing::WithParamInterface<NaturalSizeCase> {};

TEST_P(LottieResourceTest, TakesTheAnimationsNaturalSize) {
    auto view = LottieAnimationView::animationNamed(GetParam().name);
    // Stops here when nothing was loaded, as the checks below would then describe an empty view.
    ASSERT_TRUE(view->hasAnimation());
    EXPECT_EQ(view->naturalSize(), GetParam().size);
    EXPECT_EQ(view->frame(), CGRectMake(0, 0, GetParam().size.width, GetParam().size.height));
    EXPECT_EQ(view->intrinsicContentSize(), GetParam().size);
    EXPECT_GT(view->animationDuration(), 0);
    EXPECT_EQ(view->contentMode(), UIViewContentMode::ScaleAspectFit);
    EXPECT_FALSE(view->isAnimationPlaying());
    // The view has not been played or put in a window, so the picture comes from loading alone.
    EXPECT_GT(paintedPixels(view, 1), 0) << "the first frame shows something";
}

INSTANTIATE_TEST_SUITE_P(Resources, LottieResourceTest,
                         ::testing::Values(NaturalSizeCase{"loading", {642, 570}},
                                           NaturalSizeCase{"loadingRound", {390, 390}},
                                           NaturalSizeCase{"idfaredict", {400, 400}},
                                           NaturalSizeCase{"scrollgesture.json", {300, 400}}),
                         [](const auto& info) {
                             // A dot is not allowed in a test name, so "scrollgesture.json"
                             // becomes scrollgesture. For a name without a dot, find returns npos
                             // and substr keeps the whole name.
                             std::string n = info.param.name;
                             return n.substr(0, n.find('.'));
                         });

TEST_F(LottieAnimationViewTest, ProgressFollowsTheClockAndLoops) {
    auto view = loadingInWindow();
    // The checks below read seconds as progress, which is right only for a duration of exactly one
    // second.
    ASSERT_DOUBLE_EQ(view->animationDuration(), 1.0);
    view->loopAnimation = true;
    bool called = false;
    view->playWithCompletion([&](bool) { called = true; });
    EXPECT_TRUE(view->isAnimationPlaying());
    advance(0.25);
    EXPECT_NEAR(view->animationProgress(), 0.25, kClockPrecision);
    const std::size_t quarterFrame = view->currentFrame();
    EXPECT_GT(quarterFrame, 0u);
    // The total is now 1.25 seconds, which wraps to 0.25 and must give the same frame as before.
    advance(1.0);
    EXPECT_NEAR(view->animationProgress(), 0.25, kClockPrecision) << "a loop wraps around";
    EXPECT_EQ(view->currentFrame(), quarterFrame);
    EXPECT_TRUE(view->isAnimationPlaying());
    EXPECT_FALSE(called) << "a loop never finishes by itself";

    // The new speed counts from the current position: 0.25 + 0.25 * 2 = 0.75. Elapsed time is not
    // scaled again.
    view->setAnimationSpeed(2);
    advance(0.25);
    EXPECT_NEAR(view->animationProgress(), 0.75, kClockPrecision);

    // A pause ends the wait as well: the completion, not called by the loop, has been called by
    // the time of the check below.
    view->pause();
    advance(3);
    EXPECT_NEAR(view->animationProgress(), 0.75, kClockPrecision) << "paused where it stood";
    EXPECT_TRUE(called);
    EXPECT_EQ(RunLoop::main().pendingTimerCount(), 0u) << "no clock work while paused";

    // Unlike a pause, a stop goes back to the start.
    view->stop();
    EXPECT_EQ(view->animationProgress(), 0);
}

TEST_F(LottieAnimationViewTest, OneRunEndsWithCompletionTrueOnTime) {
    auto view = loadingInWindow();
    std::vector<bool> results;
    view->playWithCompletion([&](bool finished) { results.push_back(finished); });
    advance(0.99);
    EXPECT_TRUE(results.empty());
    EXPECT_TRUE(view->isAnimationPlaying());
    // Brings the total to the full second in two steps, so the run must end at this moment despite
    // rounding in the clock.
    advance(0.01);
    ASSERT_EQ(results, std::vector<bool>{true});
    EXPECT_FALSE(view->isAnimationPlaying());
    EXPECT_EQ(view->animationProgress(), 1);
    // More time after the end must not call the completion again.
    advance(2);
    EXPECT_EQ(results.size(), 1u);

    // Playing a finished run starts it again; a second play ends the first one's wait.
    view->playWithCompletion([&](bool finished) { results.push_back(finished); });
    advance(0.5);
    EXPECT_NEAR(view->animationProgress(), 0.5, kClockPrecision);
    // The second play calls the waiting completion with false at once but keeps the position: the
    // run goes on from 0.5, which is why another half second completes it with true.
    view->playWithCompletion([&](bool finished) { results.push_back(finished); });
    EXPECT_EQ(results, (std::vector<bool>{true, false}));
    advance(0.5);
    EXPECT_EQ(results, (std::vector<bool>{true, false, true}));
}

// Each completion is called exactly once, with false when the run is cut short, whether by a stop
// or by removal.
TEST_F(LottieAnimationViewTest, StoppingOrLeavingTheSuperviewEndsTheWaitWithFalse) {
    auto view = loadingInWindow();
    view->loopAnimation = true;
    std::vector<bool> results;
    view->playWithCompletion([&](bool finished) { results.push_back(finished); });
    advance(0.4);
    view->stop();
    EXPECT_EQ(results, std::vector<bool>{false});
    EXPECT_EQ(view->animationProgress(), 0);

    view->playWithCompletion([&](bool finished) { results.push_back(finished); });
    view->removeFromSuperview();
    EXPECT_EQ(results, (std::vector<bool>{false, false}));

    auto other = loadingInWindow();
    other->playWithCompletion([&](bool finished) { results.push_back(finished); });
    other->removeFromSuperview();
    // Destroying the view after its removal must not call the completion a second time, so three
    // plays give three results.
    other.reset();
    EXPECT_EQ(results.size(), 3u);
}

TEST_F(LottieAnimationViewTest, OutOfAWindowTheRunStandsStill) {
    auto view = LottieAnimationView::animationNamed("loading");
    view->loopAnimation = true;
    view->play();  // before it is shown, as the overlays do
    // Time outside a window does not count, so the run starts at 0 when the view is added below
    // and not at 0.5.
    advance(0.5);
    EXPECT_EQ(view->animationProgress(), 0);
    EXPECT_EQ(RunLoop::main().pendingTimerCount(), 0u) << "no clock work outside a window";

    window->addSubview(view);
    advance(0.3);
    EXPECT_NEAR(view->animationProgress(), 0.3, kClockPrecision);
    auto holder = std::make_shared<UIView>();
    window->addSubview(holder);
    // Moves the view from one parent to another inside the same window. The run carries on through
    // the move: 0.3 + 0.1 = 0.4.
    holder->addSubview(view);  // still in the window
    advance(0.1);
    EXPECT_NEAR(view->animationProgress(), 0.4, kClockPrecision);
    // Here a parent leaves the window and the view keeps its own superview. The run is then held,
    // not ended: it still counts as playing, and the five seconds are not added.
    holder->removeFromSuperview();
    advance(5);
    EXPECT_NEAR(view->animationProgress(), 0.4, kClockPrecision);
    EXPECT_TRUE(view->isAnimationPlaying());
    window->addSubview(holder);
    advance(0.2);
    EXPECT_NEAR(view->animationProgress(), 0.6, kClockPrecision) << "goes on where it stood";
}

TEST_F(LottieAnimationViewTest, RedrawsOnlyWhenTheFrameChangesAndNotWhileHidden) {
    auto view = loadingInWindow();
    // This is a third of the natural 642 by 570, so the animation fills the frame without empty
    // bands. It spans 100 to 314 points across.
    view->setFrame(CGRectMake(100, 100, 214, 190));
    const CGFloat scale = 2;
    ScreenRenderer renderer(UIScreen::mainScreen().bounds().size, scale);
    // The first update draws the whole screen. The second must find nothing to do, so that damage
    // seen later comes from the animation.
    renderer.update();
    EXPECT_TRUE(renderer.update().empty());

    view->loopAnimation = true;
    view->play();
    // One frame of the 30 per second, the smallest step that has to cause a redraw.
    advance(1.0 / 30);
    auto damage = renderer.update();
    ASSERT_FALSE(damage.empty()) << "a new frame is drawn";
    for (const auto& r : damage) {
        // Damage is in pixels and the frame in points, hence the factor: at scale 2 the range is
        // 200 to 628, with two pixels of slack for rounding outwards.
        EXPECT_GE(r.x, 100 * scale - 2);
        EXPECT_LE(r.x + r.width, 314 * scale + 2) << "only the animation's area";
    }
    const auto before = renderer.snapshot();
    advance(0.25);
    renderer.update();
    const auto after = renderer.snapshot();
    EXPECT_NE(*UIImagePNGRepresentation(before), *UIImagePNGRepresentation(after)) << "the arc turned";

    view->setHidden(true);
    // Hiding changes the screen itself. This update takes up that change, so the next one shows
    // only what the hidden animation asks for.
    renderer.update();
    advance(0.5);
    EXPECT_TRUE(renderer.update().empty()) << "a hidden animation asks for no drawing";
    view->setHidden(false);
    advance(0.1);
    EXPECT_FALSE(renderer.update().empty());

    view->pause();
    // Takes up what is still due from the last frame before the paused second is measured.
    renderer.update();
    advance(1);
    EXPECT_TRUE(renderer.update().empty()) << "a paused animation asks for no drawing";
}

TEST_F(LottieAnimationViewTest, RendersTheFrameInsideTheViewByContentMode) {
    auto view = LottieAnimationView::animationNamed("loadingRound");
    // The animation is 390 by 390. Fitted it is 100 points wide, limited by the height; filled it
    // is 200 wide, and the part beyond the view's height is cut off.
    view->setFrame(CGRectMake(0, 0, 200, 100));
    // A background would paint the whole view, and both counts would then be equal.
    view->setBackgroundColor(nullptr);
    const int fit = paintedPixels(view, 2);
    EXPECT_GT(fit, 0);
    view->setContentMode(UIViewContentMode::ScaleAspectFill);
    view->setClipsToBounds(true);
    EXPECT_GT(paintedPixels(view, 2), fit) << "filled, the ring is drawn larger";
}

TEST_F(LottieAnimationViewTest, AMissingOrBrokenAnimationGivesAnEmptyView) {
    TempDir dir;
    // Cut off in the middle, so it cannot be parsed, while the next file is valid JSON without any
    // animation in it.
    writeFile(dir / "broken.json", "{\"v\":\"5.5.2\", \"layers\": [");
    writeFile(dir / "empty.json", "{}");
    NSBundle bundle(dir.path().string());
    for (const std::string name : {"missing", "broken", "empty", "../loading"}) {
        // Cleared per name, so that the count below means exactly one message for each failed
        // load.
        SystemLog::clearRecorded();
        auto view = LottieAnimationView::animationNamed(name, bundle);
        EXPECT_FALSE(view->hasAnimation()) << name;
        EXPECT_EQ(view->frame(), CGRectZero) << name;
        // UIKit's value of -1 stands for no size of its own in that direction.
        EXPECT_EQ(view->intrinsicContentSize(), CGSizeMake(-1, -1)) << name;
        EXPECT_EQ(SystemLog::recordedLines().size(), 1u) << name;
        // Left empty until the completion runs, which tells a call with false apart from no call
        // at all.
        std::optional<bool> result;
        window->addSubview(view);
        // The empty view has a zero frame, so it gets a real size here to give the pixel count
        // something to look at.
        view->setFrame(CGRectMake(0, 0, 50, 50));
        view->playWithCompletion([&](bool finished) { result = finished; });
        advance(1);
        EXPECT_EQ(result, std::optional<bool>(false)) << name;
        EXPECT_FALSE(view->isAnimationPlaying());
        EXPECT_EQ(paintedPixels(view, 1), 0) << name;
    }

    // A good animation replaces a missing one, and a bad name afterwards empties the view again.
    auto view = LottieAnimationView::animationNamed("missing");
    EXPECT_TRUE(view->setAnimationNamed("loading"));
    EXPECT_EQ(view->naturalSize(), CGSizeMake(642, 570));
    // A failed load does not keep the previous animation: the view ends up empty and the call
    // returns false.
    EXPECT_FALSE(view->setAnimationNamed("broken", bundle));
    EXPECT_FALSE(view->hasAnimation());
}

}  // namespace
