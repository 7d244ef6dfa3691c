// The tracking explainer and the system prompt it explains, on every device profile: the explainer's
// arrow points at the prompt's "允许" button.

#include <gtest/gtest.h>

#include <vector>

#include "Common/IDFATrackViewController.hpp"
#include "Foundation/NSStringUtils.hpp"
#include "Foundation/Scenario.hpp"
#include "SDKs/ATTrackingManager.hpp"
#include "SDKs/ATTrackingPromptView.hpp"
#include "Support/ShellTestSupport.hpp"
#include "UIKit/ScreenRenderer.hpp"

namespace {

class TrackingExplainerTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        // The tracking state and the scenario are process-wide; both are put back in TearDown so
        // that later tests do not inherit them.
        ATTrackingManager::reset();
        Scenario::set({{"tracking", {{"delay", 30}}}});
    }
    void TearDown() override {
        ATTrackingManager::reset();
        Scenario::clear();
        ShellTest::TearDown();
    }
};

// The arrow as drawn with the explainer's window alone: its top, its bottom and the row where it is
// widest (the base of its head), in points.
struct Arrow {
    // -1 marks an edge that was not found, as 0 is a valid row; the test checks top before using
    // the rest.
    CGFloat top = -1, bottom = -1, widest = -1;
};

Arrow drawnArrow(UIWindow& explainer) {
    std::vector<UIWindow*> others;
    // The visible windows are collected before any is hidden, so exactly these can be shown again
    // and windows that were already hidden stay so.
    for (UIWindow* window : UIWindow::visibleWindowsFrontToBack())
        if (window != &explainer) others.push_back(window);
    for (UIWindow* window : others) window->setHidden(true);
    ScreenRenderer renderer(UIScreen::mainScreen().bounds().size, UIScreen::mainScreen().scale());
    renderer.update();
    const auto image = renderer.snapshot();
    for (UIWindow* window : others) window->setHidden(false);

    const auto& bitmap = image->CGImage();
    Arrow arrow;
    int widest = 0;
    for (int y = 0; y < bitmap->height(); ++y) {
        int width = 0;
        for (int x = 0; x < bitmap->width(); ++x) {
            std::uint8_t rgba[4];
            bitmap->pixelRGBA(x, y, rgba);
            // Counts nearly opaque pixels of a pinkish red: (255, 80, 140) passes, while white
            // fails on green and pure red on blue.
            if (rgba[3] > 128 && rgba[0] > 200 && rgba[1] < 120 && rgba[2] > 90 && rgba[2] < 200) ++width;
        }
        if (width == 0) continue;
        if (arrow.top < 0) arrow.top = y / renderer.scale();
        // The bottom is the lower edge of the row, hence y + 1: at scale 2, row 9 spans 4.5 to 5
        // points.
        arrow.bottom = (y + 1) / renderer.scale();
        // The strict comparison keeps the topmost of several equally wide rows.
        if (width > widest) {
            widest = width;
            arrow.widest = y / renderer.scale();
        }
    }
    return arrow;
}

TEST_F(TrackingExplainerTest, TheArrowPointsAtTheAllowButtonOnEveryScreen) {
    for (const char* profile : {"se", "8", "8plus", "x", "xr"}) {
        SCOPED_TRACE(profile);
        useProfile(profile);
        // Each profile needs a prompt of its own, laid out for the screen just selected.
        ATTrackingManager::reset();
        const CGRect screen = UIScreen::mainScreen().bounds();
        auto explainer = std::make_shared<UIWindow>(screen);
        explainer->setWindowLevel(1);
        explainer->setRootViewController(std::make_shared<IDFATrackViewController>());
        explainer->setHidden(false);
        ATTrackingManager::requestTrackingAuthorizationWithCompletionHandler(nullptr);
        auto prompt = ATTrackingManager::promptView();
        ASSERT_NE(prompt, nullptr);

        const Arrow arrow = drawnArrow(*explainer);
        ASSERT_GE(arrow.top, 0) << "no arrow on the screen";
        // The head is widest at its base and shorter than the shaft. With top 100, base 120 and
        // bottom 180 the distances are 20 and 60, so the head is on top.
        EXPECT_LT(arrow.widest - arrow.top, arrow.bottom - arrow.widest) << "the arrow points up";

        // Converting to a null view gives window coordinates, comparable with the arrow measured
        // on the full-screen drawing.
        const CGRect allow = prompt->allowButton->convertRectToView(prompt->allowButton->bounds(), nullptr);
        EXPECT_NEAR(arrow.top, CGRectGetMaxY(allow), 8) << NSStringFromCGRect(allow);
        // The button has to straddle the vertical middle of the screen.
        EXPECT_LT(CGRectGetMinX(allow), CGRectGetMidX(screen));
        EXPECT_GT(CGRectGetMaxX(allow), CGRectGetMidX(screen));
        explainer->setHidden(true);
    }
}

}  // namespace
