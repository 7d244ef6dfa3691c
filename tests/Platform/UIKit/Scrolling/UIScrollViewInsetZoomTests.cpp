/*
 * Checks how insets and zoom scale shape a scroll view's offset limits, content size and delegate
 * events. The inset cases place one view in the window and compare its adjusted inset and both
 * vertical limits with a table. The zoom tests share a fixture whose recorder both names the view
 * to zoom and logs the callbacks, and they change the scale directly, by an animated rect or by
 * pinches sent through the window. After an animated change, settle() has to run before the final
 * values and the end event are checked.
 */
#include <algorithm>

#include "Platform/UIKit/Scrolling/ScrollTestSupport.hpp"

namespace {

using Behavior = UIScrollViewContentInsetAdjustmentBehavior;
using Events = std::vector<std::string>;

struct InsetCase {
    // Becomes the last part of the generated test's name, so it must be unique in the table and
    // hold only letters, digits and underscores.
    const char* name;
    Behavior behavior;
    CGRect frame;
    CGFloat contentHeight;
    bool alwaysBounceVertical;
    UIEdgeInsets contentInset;
    // The whole adjusted inset, the content inset included, not just the part the safe area adds.
    UIEdgeInsets expected;
};

class AdjustedInsetTest : public ScrollTest, public ::testing::WithParamInterface<InsetCase> {};

// The screen is 375 x 812 with a safe area of 44 points at the top and 34 at the bottom.
TEST_P(AdjustedInsetTest, AddsTheSafeAreaAsTheBehaviourSays) {
    const InsetCase& c = GetParam();
    auto s = std::make_shared<UIScrollView>(c.frame);
    s->contentInsetAdjustmentBehavior = c.behavior;
    s->alwaysBounceVertical = c.alwaysBounceVertical;
    s->setContentInset(c.contentInset);
    s->setContentSize({c.frame.size.width, c.contentHeight});
    // The safe area belongs to the window, so the inset and the limits are read only once the view
    // is in it.
    window->addSubview(s);
    EXPECT_EQ(s->adjustedContentInset(), c.expected);
    EXPECT_EQ(s->minimumContentOffset().y, -c.expected.top);
    // The max keeps the range from turning inside out for short content. With Always and 300
    // points, 300 + 34 - 812 is -478, so the maximum stays at the minimum of -44; with 3000 points
    // it is 2222.
    EXPECT_EQ(s->maximumContentOffset().y,
              std::max(-c.expected.top, c.contentHeight + c.expected.bottom - c.frame.size.height));
}

const CGRect kFullScreen = CGRectMake(0, 0, 375, 812);
// In OnlyTheOverlapCounts the view runs from 20 to 790. The safe part of the screen runs from 44
// to 812 - 34 = 778, so 24 points are covered at the top and 12 at the bottom. The view from 100
// to 700 touches neither edge and gets nothing.
INSTANTIATE_TEST_SUITE_P(
    Behaviours, AdjustedInsetTest,
    ::testing::Values(
        InsetCase{"NeverKeepsTheContentInset",
                  Behavior::Never,
                  kFullScreen,
                  3000,
                  false,
                  {10, 0, 5, 0},
                  {10, 0, 5, 0}},
        InsetCase{"AlwaysAddsAllOfIt", Behavior::Always, kFullScreen, 300, false, {}, {44, 0, 34, 0}},
        InsetCase{
            "AutomaticSkipsAnAxisThatDoesNotScroll", Behavior::Automatic, kFullScreen, 300, false, {}, {}},
        InsetCase{"AutomaticAddsItForTallContent",
                  Behavior::Automatic,
                  kFullScreen,
                  3000,
                  false,
                  {10, 0, 0, 0},
                  {54, 0, 34, 0}},
        InsetCase{"ScrollableAxesCountsAlwaysBounce",
                  Behavior::ScrollableAxes,
                  kFullScreen,
                  300,
                  true,
                  {},
                  {44, 0, 34, 0}},
        InsetCase{
            "ScrollableAxesSkipsShortContent", Behavior::ScrollableAxes, kFullScreen, 300, false, {}, {}},
        InsetCase{"AViewClearOfTheUnsafeAreaGetsNothing",
                  Behavior::Always,
                  CGRectMake(0, 100, 375, 600),
                  3000,
                  false,
                  {},
                  {}},
        InsetCase{"OnlyTheOverlapCounts",
                  Behavior::Always,
                  CGRectMake(0, 20, 375, 770),
                  3000,
                  false,
                  {},
                  {24, 0, 12, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ScrollTest, ContentAtItsTopStartsBelowTheUnsafeArea) {
    auto s = std::make_shared<UIScrollView>(kFullScreen);
    s->setContentSize({375, 3000});
    window->addSubview(s);
    window->layoutIfNeeded();
    EXPECT_EQ(s->contentOffset().y, -44);
    // Lowers the minimum to -(44 + 20) = -64. The old offset of -44 is still in range, so nothing
    // forces it to move.
    s->setContentInset({20, 0, 0, 0});
    EXPECT_EQ(s->contentOffset().y, -44) << "an inset the caller sets moves nothing";
    EXPECT_EQ(s->minimumContentOffset().y, -64);
}

struct ZoomFixture : ScrollTest {
    void SetUp() override {
        ScrollTest::SetUp();
        // The content is exactly as large as the view, so at scale 1 there is no room to scroll
        // and every offset the tests expect comes from zooming.
        scroll = makeScrollView(CGRectMake(0, 100, 300, 300), {300, 300});
        image = std::make_shared<UIView>(CGRectMake(0, 0, 300, 300));
        scroll->addSubview(image);
        recorder = record(*scroll);
        // get() passes no ownership; the image member keeps the view alive while the recorder
        // points at it.
        recorder->zoomingView = image.get();
        scroll->minimumZoomScale = 1;
        scroll->maximumZoomScale = 3;
    }
    std::shared_ptr<UIScrollView> scroll;
    std::shared_ptr<UIView> image;
    std::shared_ptr<ScrollRecorder> recorder;
};

TEST_F(ZoomFixture, ZoomScaleIsClampedAndScalesTheViewForZooming) {
    // 5 is cut to the maximum of 3. The content point in the middle, 150, moves to 450, and taking
    // off half the view's 300 points leaves an offset of 300.
    scroll->setZoomScale(5);
    EXPECT_EQ(scroll->zoomScale(), 3);
    EXPECT_EQ(image->transform().a, 3);
    EXPECT_EQ(image->frame(), CGRectMake(0, 0, 900, 900));
    EXPECT_EQ(scroll->contentSize(), CGSizeMake(900, 900));
    EXPECT_EQ(scroll->contentOffset(), CGPointMake(300, 300)) << "zoomed about the middle of the view";
    EXPECT_EQ(recorder->events, (Events{"didScroll", "didZoom"}));
    // 0.2 is raised to the minimum of 1, where the content just fits and zero is the only offset
    // left.
    scroll->setZoomScale(0.2);
    EXPECT_EQ(scroll->zoomScale(), 1);
    EXPECT_EQ(scroll->contentOffset(), CGPointZero);
    EXPECT_EQ(scroll->contentSize(), CGSizeMake(300, 300));
}

TEST_F(ZoomFixture, AnimatedZoomToRectReportsEachStepAndItsEnd) {
    // Filling 300 points with 60 would take a scale of 5, so the maximum of 3 applies. The rect's
    // centre, 130, lands at 390, and 390 - 150 gives the offset of 240.
    scroll->zoomToRect(CGRectMake(100, 100, 60, 60), true);
    settle();
    EXPECT_EQ(scroll->zoomScale(), 3) << "as close as the maximum allows";
    EXPECT_EQ(scroll->contentOffset(), CGPointMake(240, 240)) << "the rect's centre in the middle";
    EXPECT_GT(recorder->zooms.size(), 5u);
    // Sorted scales mean the animation neither overshoots nor steps back on its way to 3.
    EXPECT_TRUE(std::is_sorted(recorder->zooms.begin(), recorder->zooms.end()));
    EXPECT_EQ(recorder->count("didEndZooming(300%)"), 1);
    EXPECT_EQ(recorder->events.back(), "didEndZooming(300%)");
}

TEST_F(ZoomFixture, PinchPastTheMaximumBouncesBack) {
    // In window coordinates. The view starts 100 points down, so this is its own middle, (150,
    // 150), which gives the final offset 150 * 3 - 150 = 300.
    const CGPoint centre = {150, 250};
    window->handlePinch(centre, 1, UITouchPhase::Began);
    EXPECT_TRUE(scroll->isZooming());
    window->handlePinch(centre, 2, UITouchPhase::Moved);
    window->handlePinch(centre, 4, UITouchPhase::Moved);
    const CGFloat pinched = scroll->zoomScale();
    EXPECT_GT(pinched, 3) << "resists past the maximum but follows";
    EXPECT_LT(pinched, 4);
    // Lifting the fingers ends the pinch at once, but the scale is still past 3, so the way back
    // runs as a separate bounce and the end is reported only after it.
    window->handlePinch(centre, 4, UITouchPhase::Ended);
    EXPECT_FALSE(scroll->isZooming());
    EXPECT_TRUE(scroll->isZoomBouncing());
    settle();
    EXPECT_FALSE(scroll->isZoomBouncing());
    EXPECT_EQ(scroll->zoomScale(), 3);
    EXPECT_EQ(scroll->contentSize(), CGSizeMake(900, 900));
    EXPECT_NEAR(scroll->contentOffset().x, 300, 1e-6) << "the pinch's centre stays put";
    EXPECT_NEAR(scroll->contentOffset().y, 300, 1e-6);
    EXPECT_EQ(recorder->events.front(), "willBeginZooming");
    EXPECT_EQ(recorder->events.back(), "didEndZooming(300%)");
    EXPECT_EQ(recorder->count("didEndZooming(300%)"), 1);
    EXPECT_EQ(RunLoop::main().pendingTimerCount(), 0u);

    scroll->bouncesZoom = false;
    // Drops the first pinch's scales and events, so the minimum below covers the second pinch
    // alone.
    recorder->clear();
    window->handlePinch(centre, 1, UITouchPhase::Began);
    window->handlePinch(centre, 0.2, UITouchPhase::Moved);
    window->handlePinch(centre, 0.2, UITouchPhase::Ended);
    // Without the bounce the scale is held at the limit during the pinch itself, so no reported
    // value falls below 1.
    EXPECT_EQ(*std::min_element(recorder->zooms.begin(), recorder->zooms.end()), 1);
    EXPECT_EQ(recorder->events.back(), "didEndZooming(100%)");
}

TEST_F(ZoomFixture, NoPinchWithoutAViewForZoomingOrRoomToZoom) {
    recorder->zoomingView = nullptr;
    window->handlePinch({150, 250}, 1, UITouchPhase::Began);
    window->handlePinch({150, 250}, 2, UITouchPhase::Moved);
    window->handlePinch({150, 250}, 2, UITouchPhase::Ended);
    EXPECT_EQ(scroll->zoomScale(), 1);
    EXPECT_TRUE(recorder->events.empty());

    recorder->zoomingView = image.get();
    // Now there is a view to zoom, but the minimum and maximum are both 1, which alone must keep a
    // pinch from starting.
    scroll->maximumZoomScale = 1;
    window->handlePinch({150, 250}, 1, UITouchPhase::Began);
    EXPECT_FALSE(scroll->isZooming());
}

}  // namespace
