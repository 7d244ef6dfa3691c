/*
 * Drives scroll views with simulated drags, holds and wheel steps on the test clock and checks
 * offsets, delegate calls and resting places. Most tests build a view, attach a recorder, move the
 * finger, then let all movement run out before they look at the final offset. Expected distances
 * are 10 points shorter than the finger's path, because the content starts to follow only once the
 * pan has begun. Small delegates and observers in between act on the scroll view from inside its
 * callbacks, to show in which order and at what moment they are called.
 */
#include <algorithm>
#include <cmath>

#include "Platform/UIKit/Scrolling/ScrollTestSupport.hpp"
#include "UIKit/UIPanGestureRecognizer.hpp"
#include "UIKit/UITapGestureRecognizer.hpp"

namespace {

using Events = std::vector<std::string>;

// Gives positive infinity for an empty list, which would pass a "not below 0" check, so callers
// must first make sure that something was recorded.
CGFloat minY(const std::vector<CGPoint>& points) {
    CGFloat m = HUGE_VAL;
    for (auto& p : points) m = std::min(m, p.y);
    return m;
}
CGFloat maxY(const std::vector<CGPoint>& points) {
    CGFloat m = -HUGE_VAL;
    for (auto& p : points) m = std::max(m, p.y);
    return m;
}

TEST_F(ScrollTest, FlickDeceleratesToTheTargetWithThePlatformsEventOrder) {
    auto s = makeScrollView(CGRectMake(0, 100, 375, 600), {375, 5000});
    auto r = record(*s);
    // The last argument false keeps the finger down, so the state can be checked in mid-drag
    // before the separate lift.
    drag({200, 600}, {200, 300}, 0.2, false);
    EXPECT_TRUE(s->isTracking());
    EXPECT_TRUE(s->isDragging());
    EXPECT_NEAR(s->contentOffset().y, 290, 1) << "the content follows the finger from where the pan began";
    up(200, 300);
    EXPECT_FALSE(s->isTracking());
    EXPECT_FALSE(s->isDragging());
    EXPECT_TRUE(s->isDecelerating());
    // The finger covers 300 points in 200 ms, about 1.5 points per millisecond; it moves up, which
    // makes the offset grow, so the sign is positive.
    EXPECT_GT(r->releaseVelocity.y, 1) << "points per millisecond, towards larger offsets";
    EXPECT_LT(r->releaseVelocity.y, 2);

    settle();
    EXPECT_FALSE(s->isDecelerating());
    // The recorder merges neighbouring didScroll calls, so the two entries stand for the drag and
    // the deceleration, not for two frames.
    EXPECT_EQ(r->events,
              (Events{"willBeginDragging", "didScroll", "willEndDragging", "didEndDragging(decelerate)",
                      "willBeginDecelerating", "didScroll", "didEndDecelerating"}));
    EXPECT_GT(s->contentOffset().y, 700) << "the flick carried on after the finger lifted";
    EXPECT_DOUBLE_EQ(s->contentOffset().y, r->proposedTarget.y) << "it rests where willEndDragging said";
    EXPECT_EQ(RunLoop::main().pendingTimerCount(), 0u) << "nothing runs at rest";
}

TEST_F(ScrollTest, TheDelegateMayMoveTheRestingPlace) {
    auto s = makeScrollView(CGRectMake(0, 100, 375, 600), {375, 5000});
    auto r = record(*s);
    // The target comes by reference, and what is written here replaces the proposed resting place.
    // 1000 lies within the range 0 to 4400 and so is not clamped.
    r->retarget = [](CGPoint& target) { target.y = 1000; };
    drag({200, 600}, {200, 300}, 0.2);
    settle();
    EXPECT_DOUBLE_EQ(s->contentOffset().y, 1000);
    EXPECT_EQ(r->count("didEndDecelerating"), 1);
}

TEST_F(ScrollTest, AReleaseWithoutVelocityDoesNotDecelerate) {
    auto s = makeScrollView(CGRectMake(0, 100, 375, 600), {375, 5000});
    auto r = record(*s);
    // The pause before the lift lets the velocity drop to nothing; the same drag lifted in motion
    // would decelerate.
    dragAndHold({200, 600}, {200, 400}, 0.3);
    EXPECT_FALSE(s->isDecelerating());
    EXPECT_EQ(r->events,
              (Events{"willBeginDragging", "didScroll", "willEndDragging", "didEndDragging(stop)"}));
    EXPECT_NEAR(s->contentOffset().y, 190, 1);
}

struct PagingCase {
    // Becomes part of the test's name, so it must be unique and contain no spaces or punctuation.
    const char* name;
    CGFloat startPage;
    // Negative values move the finger left, which turns towards higher pages.
    CGFloat dx;  // finger movement
    double seconds;
    bool hold;  // stop before lifting
    CGFloat expectedPage;
};

class PagingTest : public ScrollTest, public ::testing::WithParamInterface<PagingCase> {};

TEST_P(PagingTest, SnapsToAPageAfterTheDrag) {
    const PagingCase& c = GetParam();
    auto s = makeScrollView(CGRectMake(0, 100, 375, 500), {375 * 4, 500});
    s->pagingEnabled = true;
    // Set before the recorder is attached, so that this jump does not show up among the recorded
    // calls.
    s->setContentOffset({c.startPage * 375, 0});
    auto r = record(*s);
    if (c.hold)
        dragAndHold({200, 300}, {200 + c.dx, 300}, c.seconds);
    else
        drag({200, 300}, {200 + c.dx, 300}, c.seconds);
    EXPECT_DOUBLE_EQ(r->proposedTarget.x, c.expectedPage * 375) << "willEndDragging proposes the page";
    settle();
    EXPECT_DOUBLE_EQ(s->contentOffset().x, c.expectedPage * 375);
    EXPECT_DOUBLE_EQ(s->contentOffset().y, 0);
    // A deceleration that begins must also end. The count may be zero, for a drag that is let go
    // where it should rest.
    EXPECT_EQ(r->count("willBeginDecelerating"), r->count("didEndDecelerating"));
    EXPECT_LE(r->count("didEndDecelerating"), 1);
}

// Half a page is 187.5 points. A slow drag of 230 moves 220 and turns the page; one of 150 moves
// 140 and springs back. The fast flick moves just 70 but turns on its 0.8 points per millisecond,
// while 40 points in 0.3 s is too slow. The flick of 500 covers more than a page and still turns
// only one. Page 3 is the last of four, so a flick beyond it stays.
INSTANTIATE_TEST_SUITE_P(Drags, PagingTest,
                         ::testing::Values(PagingCase{"SlowDragPastHalf", 0, -230, 1.0, true, 1},
                                           PagingCase{"SlowDragShortOfHalf", 1, -150, 1.0, true, 1},
                                           PagingCase{"FastFlick", 0, -80, 0.1, false, 1},
                                           PagingCase{"FastFlickBack", 2, 80, 0.1, false, 1},
                                           PagingCase{"ShortSlowFlickStays", 1, -40, 0.3, false, 1},
                                           PagingCase{"LongFlickTurnsOnePage", 0, -500, 0.15, false, 1},
                                           PagingCase{"FlickPastTheLastPage", 3, -120, 0.1, false, 3},
                                           PagingCase{"DragBackPastHalf", 2, 230, 1.0, true, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ScrollTest, ShortContentBouncesOnlyWhenAlwaysBounceVertical) {
    auto s = makeScrollView(CGRectMake(0, 100, 375, 600), {375, 300});
    auto r = record(*s);
    drag({200, 300}, {200, 500}, 0.3);
    settle();
    // The content is 300 high in a view of 600, so there is no range to scroll and the pan must
    // not even begin.
    EXPECT_TRUE(r->events.empty()) << "short content neither drags nor bounces";
    EXPECT_EQ(s->contentOffset(), CGPointZero);

    s->alwaysBounceVertical = true;
    drag({200, 300}, {200, 500}, 0.3, false);
    const CGFloat pulled = s->contentOffset().y;
    EXPECT_LT(pulled, -20);
    // The finger moved 200, of which 190 come after the pan began; past the edge the content
    // follows with only part of that.
    EXPECT_GT(pulled, -190) << "rubber-banded: less than the finger moved";
    EXPECT_EQ(s->contentOffset().x, 0) << "the horizontal axis has no room";
    up(200, 500);
    settle();
    EXPECT_EQ(s->contentOffset(), CGPointZero) << "springs back after release";
    // The recorder was still empty after the first drag, so this list belongs to the second alone.
    // Springing back to the edge is reported as a deceleration.
    EXPECT_EQ(r->events,
              (Events{"willBeginDragging", "didScroll", "willEndDragging", "didEndDragging(decelerate)",
                      "willBeginDecelerating", "didScroll", "didEndDecelerating"}));
}

TEST_F(ScrollTest, BouncingFlickOvershootsTheEndAndSettlesOnIt) {
    auto s = makeScrollView(CGRectMake(0, 100, 375, 600), {375, 1200});
    auto r = record(*s);
    // The drag itself ends near 390, inside the range of 0 to 600, so it is the deceleration that
    // carries the content past the end.
    drag({200, 650}, {200, 250}, 0.15);
    settle();
    // Half a point beyond the edge tells a real overshoot from a rounding error.
    EXPECT_GT(maxY(r->scrolled), 600.5) << "passes the bottom edge";
    EXPECT_DOUBLE_EQ(s->contentOffset().y, 600);
    EXPECT_DOUBLE_EQ(r->proposedTarget.y, 600) << "the proposed target is within the range";
}

TEST_F(ScrollTest, WithoutBouncesTheOffsetNeverLeavesTheRange) {
    auto s = makeScrollView(CGRectMake(0, 100, 375, 600), {375, 1200});
    s->bounces = false;
    auto r = record(*s);
    drag({200, 300}, {200, 600}, 0.3);  // pulls down at the top
    drag({200, 650}, {200, 150}, 0.1);  // flicks hard towards the bottom
    settle();
    drag({200, 150}, {200, 700}, 0.1);  // and back to the top
    settle();
    // Without any recorded offset, the smallest and largest values would be infinities and the two
    // range checks would pass for nothing.
    ASSERT_FALSE(r->scrolled.empty());
    EXPECT_GE(minY(r->scrolled), 0);
    EXPECT_LE(maxY(r->scrolled), 600);
    // The hard flick must actually reach the edge; otherwise the upper bound would never have been
    // put to the test.
    EXPECT_DOUBLE_EQ(maxY(r->scrolled), 600);
    EXPECT_DOUBLE_EQ(s->contentOffset().y, 0);
}

TEST_F(ScrollTest, TouchDuringDecelerationStopsItAndNeverReachesTheContent) {
    auto s = makeScrollView(CGRectMake(0, 100, 375, 600), {375, 5000});
    std::vector<std::string> log;
    auto content = std::make_shared<TouchLogView>("content", &log, CGRectMake(0, 0, 375, 5000));
    s->addSubview(content);
    int taps = 0;
    content->addGestureRecognizer(
        std::make_shared<UITapGestureRecognizer>([&](UIGestureRecognizer&) { ++taps; }));
    auto r = record(*s);
    drag({200, 600}, {200, 300}, 0.2);
    advance(0.3);
    // The rest of the test depends on catching a view in motion, so it stops here if the view has
    // already come to rest.
    ASSERT_TRUE(s->isDecelerating());
    // Drops what the content saw of the first drag, so that the log speaks only for the catching
    // touch.
    log.clear();
    down(200, 400);
    EXPECT_FALSE(s->isDecelerating());
    EXPECT_TRUE(s->isTracking());
    const CGPoint caught = s->contentOffset();
    up(200, 400);
    // Gives a deceleration that was merely paused, or a tap that was merely delayed, the time to
    // show itself.
    settle();
    EXPECT_EQ(s->contentOffset(), caught);
    EXPECT_EQ(taps, 0) << "the tap that stopped the scroll is not a tap on the content";
    EXPECT_TRUE(log.empty()) << "the content never saw the touch";
    EXPECT_EQ(r->count("didEndDecelerating"), 0) << "a caught deceleration does not report its end";
    EXPECT_FALSE(s->isTracking());

    tap(200, 400);
    EXPECT_EQ(taps, 1) << "at rest, taps reach the content again";
}

TEST_F(ScrollTest, CatchingADecelerationLetsTheFingerDragOnAtOnce) {
    auto s = makeScrollView(CGRectMake(0, 100, 375, 600), {375, 5000});
    auto r = record(*s);
    drag({200, 600}, {200, 300}, 0.2);
    advance(0.3);
    // Cleared before the finger lands, so a didEndDecelerating caused by the catch would appear in
    // the list below.
    r->clear();
    const CGPoint caught = s->contentOffset();
    dragAndHold({200, 600}, {200, 400}, 0.3);
    // The new drag counts from the offset where the content was caught, not from the target the
    // first flick was heading for.
    EXPECT_NEAR(s->contentOffset().y, caught.y + 190, 1);
    EXPECT_EQ(r->events,
              (Events{"willBeginDragging", "didScroll", "willEndDragging", "didEndDragging(stop)"}));
}

TEST_F(ScrollTest, ScrollEnabledOffStopsDraggingAndTheWheel) {
    auto s = makeScrollView(CGRectMake(0, 100, 375, 600), {375, 5000});
    auto r = record(*s);
    drag({200, 600}, {200, 400}, 0.3, false);
    ASSERT_TRUE(s->isDragging());
    // Switching off in mid-drag must end the drag at once and tell the delegate, without waiting
    // for the finger to lift.
    s->setScrollEnabled(false);
    EXPECT_FALSE(s->isDragging());
    EXPECT_FALSE(s->panGestureRecognizer()->isEnabled());
    EXPECT_EQ(r->events.back(), "didEndDragging(stop)");
    // Ends the touch that is still down, so that the next drag starts with a new one.
    up(200, 400);
    const CGPoint at = s->contentOffset();
    drag({200, 600}, {200, 300}, 0.2);
    settle();
    EXPECT_EQ(s->contentOffset(), at);
    // False means the view did not take the wheel, which leaves it to be offered to an outer view.
    EXPECT_FALSE(s->scrollWheel(0, 50));

    s->setScrollEnabled(true);
    EXPECT_TRUE(s->panGestureRecognizer()->isEnabled());
    EXPECT_TRUE(s->scrollWheel(0, 50));
    EXPECT_EQ(s->contentOffset().y, at.y + 50);
}

// The page of a screen with a carousel and a feed grid at its bottom: the grid may scroll only once the
// page has reached its bottom, which the page's own didScroll decides.
struct PageWithGrid : UIScrollViewDelegate {
    std::shared_ptr<UIScrollView> page, grid;
    void scrollViewDidScroll(UIScrollView& s) override {
        // The grid may share this delegate without its own scrolling deciding whether it is
        // enabled.
        if (&s != page.get()) return;
        // True within 5 points of the bottom: with a content height of 1500 and a view height of
        // 812, that is from offset 683 on, where the largest offset is 688.
        grid->setScrollEnabled(page->contentSize().height - s.contentOffset().y <=
                               s.bounds().size.height + 5);
    }
};

TEST_F(ScrollTest, NestedGridScrollsOnlyWhenEnabledElseThePageScrolls) {
    auto holder = std::make_shared<PageWithGrid>();
    holder->page = makeScrollView(CGRectMake(0, 0, 375, 812), {375, 1500});
    holder->page->bounces = false;
    holder->grid = makeScrollView(CGRectMake(0, 700, 375, 800), {375, 4000}, holder->page.get());
    // The delegate decides only when the page scrolls, so the state before the first scroll has to
    // be set by hand.
    holder->grid->setScrollEnabled(false);
    holder->page->delegate = holder;
    auto gridEvents = record(*holder->grid);
    auto& page = *holder->page;
    auto& grid = *holder->grid;

    // A drag that starts on the grid moves the page while the grid is off.
    dragAndHold({200, 760}, {200, 460}, 0.3);
    EXPECT_NEAR(page.contentOffset().y, 290, 1);
    EXPECT_EQ(grid.contentOffset().y, 0);
    EXPECT_FALSE(grid.isScrollEnabled());

    // The page reaches its bottom within the same drag; the grid turns on but this drag stays the page's.
    dragAndHold({200, 760}, {200, 160}, 0.5);
    EXPECT_DOUBLE_EQ(page.contentOffset().y, 688) << "clamped at the bottom: the page does not bounce";
    EXPECT_TRUE(grid.isScrollEnabled());
    EXPECT_EQ(grid.contentOffset().y, 0);
    EXPECT_TRUE(gridEvents->events.empty());

    // Now a drag on the grid scrolls the grid only.
    dragAndHold({200, 600}, {200, 300}, 0.3);
    EXPECT_NEAR(grid.contentOffset().y, 290, 1);
    EXPECT_DOUBLE_EQ(page.contentOffset().y, 688);

    // Turned off again at run time, the grid hands drags back to the page.
    grid.setScrollEnabled(false);
    // The finger moves down, so the page goes back up by 290, away from the zone near the bottom
    // where it would turn the grid on again.
    dragAndHold({200, 300}, {200, 600}, 0.3);
    EXPECT_NEAR(page.contentOffset().y, 688 - 290, 1);
    EXPECT_NEAR(grid.contentOffset().y, 290, 1);
    EXPECT_FALSE(grid.isScrollEnabled()) << "the page's didScroll keeps it off away from the bottom";
}

TEST_F(ScrollTest, HorizontalPagerWithVerticalListsRoutesByDirection) {
    auto pager = makeScrollView(CGRectMake(0, 100, 375, 600), {375 * 3, 600});
    pager->pagingEnabled = true;
    std::vector<std::shared_ptr<UIScrollView>> lists;
    for (int i = 0; i < 3; ++i)
        lists.push_back(makeScrollView(CGRectMake(375 * i, 0, 375, 600), {375, 3000}, pager.get()));
    auto pagerEvents = record(*pager);
    auto listEvents = record(*lists[0]);

    // Slightly slanted, as real drags are: 10 points across against 250 down the list, so the
    // vertical direction wins.
    dragAndHold({200, 600}, {190, 350}, 0.3);
    EXPECT_NEAR(lists[0]->contentOffset().y, 240, 0.5) << "a vertical drag scrolls the list";
    EXPECT_EQ(lists[0]->contentOffset().x, 0);
    EXPECT_EQ(pager->contentOffset(), CGPointZero);
    EXPECT_TRUE(pagerEvents->events.empty());

    listEvents->clear();
    // Now 200 across against 20 down. The movement of about 190 points is past half a page, and
    // the drag is lifted in motion.
    drag({300, 400}, {100, 420}, 0.15);
    settle();
    EXPECT_DOUBLE_EQ(pager->contentOffset().x, 375) << "a horizontal drag turns the pager's page";
    EXPECT_EQ(pager->contentOffset().y, 0);
    EXPECT_TRUE(listEvents->events.empty()) << "the list never began dragging";
    EXPECT_NEAR(lists[0]->contentOffset().y, 240, 0.5);

    // The list of the new page takes vertical drags too.
    dragAndHold({200, 600}, {200, 400}, 0.3);
    // The pager stands at 375, so the same point on the screen now falls on the second list.
    EXPECT_NEAR(lists[1]->contentOffset().y, 190, 1);
    EXPECT_DOUBLE_EQ(pager->contentOffset().x, 375);
}

TEST_F(ScrollTest, DirectionalLockKeepsADragOnItsFirstAxis) {
    // Larger than the view in both directions, so an x of 0 comes from the lock and not from a
    // lack of room.
    auto s = makeScrollView(CGRectMake(0, 100, 375, 600), {2000, 3000});
    s->directionalLockEnabled = true;
    dragAndHold({300, 600}, {260, 300}, 0.3);
    EXPECT_EQ(s->contentOffset().x, 0);
    EXPECT_GT(s->contentOffset().y, 250);

    s->directionalLockEnabled = false;
    s->setContentOffset(CGPointZero);
    // The same path with the lock off: the 40 points across now count as well.
    dragAndHold({300, 600}, {260, 300}, 0.3);
    EXPECT_GT(s->contentOffset().x, 20);
}

TEST_F(ScrollTest, WheelMovesWithinTheRangeAndPassesOnWhatItCannotTake) {
    auto outer = makeScrollView(CGRectMake(0, 0, 375, 812), {375, 2000});
    // 600 of content in a height of 400 gives the inner view a range of 200, so two steps of 150
    // are enough to hit its end.
    auto inner = makeScrollView(CGRectMake(0, 100, 375, 400), {375, 600}, outer.get());
    auto r = record(*inner);
    window->handleScrollWheel({100, 200}, 0, 150);
    EXPECT_EQ(inner->contentOffset().y, 150);
    EXPECT_EQ(outer->contentOffset().y, 0);
    EXPECT_EQ(r->events, (Events{"didScroll"}));
    window->handleScrollWheel({100, 200}, 0, 150);
    EXPECT_EQ(inner->contentOffset().y, 200) << "clamped at the end";
    window->handleScrollWheel({100, 200}, 0, 150);
    EXPECT_EQ(inner->contentOffset().y, 200);
    // Exactly one step of 150. The 100 points left over when the inner view was clamped did not go
    // to the outer one; a step passes on only when the inner view cannot move at all.
    EXPECT_EQ(outer->contentOffset().y, 150) << "the outer view takes what the inner cannot";
    EXPECT_FALSE(inner->scrollWheel(40, 0)) << "no horizontal room";
    // True as long as the view moves at all, even though just 200 of the 500 points can be used.
    EXPECT_TRUE(inner->scrollWheel(0, -500));
    EXPECT_EQ(inner->contentOffset().y, 0);
    settle();
    EXPECT_EQ(RunLoop::main().pendingTimerCount(), 0u);
}

TEST_F(ScrollTest, IndicatorsShowWhileScrollingAsLayersAndFade) {
    auto s = makeScrollView(CGRectMake(0, 100, 375, 600), {375, 3000});
    auto child = std::make_shared<UIView>(CGRectMake(0, 0, 375, 3000));
    s->addSubview(child);
    drag({200, 600}, {200, 400}, 0.3, false);
    const CALayerPtr bar = s->verticalScrollIndicatorLayer();
    ASSERT_TRUE(bar);
    EXPECT_FALSE(bar->isHidden());
    EXPECT_EQ(bar->superlayer(), s->layer().get());
    EXPECT_EQ(s->layer()->sublayers().back(), bar) << "drawn above the content";
    EXPECT_EQ(s->subviews().size(), 1u) << "not a subview";
    const CGRect f = bar->frame();
    // The bar lies in the scroll view's own layer, whose coordinates move with the content, so it
    // must add the offset to stay 3 points from the visible right edge.
    EXPECT_NEAR(CGRectGetMaxX(f), s->contentOffset().x + 375 - 3, 0.01);
    EXPECT_GE(f.origin.y, s->contentOffset().y);
    // The track is the height less 3 points at each end, 594, and a fifth of the content is
    // visible, so the bar is about 118.8 long.
    EXPECT_NEAR(f.size.height, (600 - 6) * 600.0 / 3000, 0.5) << "as long as the visible share";
    // The layer may be missing altogether or exist and be hidden; both count as no bar.
    EXPECT_FALSE(s->horizontalScrollIndicatorLayer() && !s->horizontalScrollIndicatorLayer()->isHidden())
        << "no horizontal room, no horizontal bar";

    up(200, 400);
    settle();
    EXPECT_TRUE(bar->isHidden()) << "faded once the view came to rest";

    s->showsVerticalScrollIndicator = false;
    drag({200, 600}, {200, 400}, 0.3, false);
    EXPECT_TRUE(bar->isHidden());
    up(200, 400);
}

TEST_F(ScrollTest, AnimatedOffsetReportsEveryStepAndEndsOnce) {
    auto s = makeScrollView(CGRectMake(0, 100, 375, 600), {375, 3000});
    auto r = record(*s);
    s->setContentOffset({0, 900}, true);
    EXPECT_TRUE(s->isScrollAnimating());
    EXPECT_EQ(s->contentOffset().y, 0) << "nothing moves before the first frame";
    advance(0.15);
    const CGFloat halfway = s->contentOffset().y;
    // A wide band around 450, the middle of the way, so the check does not depend on the exact
    // curve.
    EXPECT_GT(halfway, 300);
    EXPECT_LT(halfway, 600);
    settle();
    EXPECT_EQ(s->contentOffset().y, 900);
    EXPECT_FALSE(s->isScrollAnimating());
    EXPECT_EQ(r->events, (Events{"didScroll", "didEndScrollingAnimation"}));
    // Must stop the test when there are too few samples, since the code below reads the entries at
    // index 8 and 9.
    ASSERT_GT(r->scrolled.size(), 10u);
    EXPECT_TRUE(std::is_sorted(r->scrolled.begin(), r->scrolled.end(),
                               [](CGPoint a, CGPoint b) { return a.y < b.y; }));
    // Ease in and out: small steps at both ends, larger ones in the middle.
    const CGFloat first = r->scrolled[0].y, mid = r->scrolled[9].y - r->scrolled[8].y;
    EXPECT_LT(first, mid);

    // A second animation replacing the first ends once; an offset set at once ends it silently.
    r->clear();
    s->setContentOffset({0, 0}, true);
    advance(0.1);
    s->setContentOffset({0, 300}, true);
    settle();
    // The replaced animation must not report an end of its own; only the one that reaches 300
    // does.
    EXPECT_EQ(r->count("didEndScrollingAnimation"), 1);
    EXPECT_EQ(s->contentOffset().y, 300);
    r->clear();
    s->setContentOffset({0, 1200}, true);
    advance(0.1);
    // An immediate set cancels the running animation; had it kept going, the view would drift away
    // from 50 while everything settles.
    s->setContentOffset({0, 50}, false);
    settle();
    EXPECT_EQ(r->count("didEndScrollingAnimation"), 0);
    EXPECT_EQ(s->contentOffset().y, 50);
    EXPECT_EQ(RunLoop::main().pendingTimerCount(), 0u);
}

TEST_F(ScrollTest, ScrollToTopAnimatesAndAsksTheDelegate) {
    auto s = makeScrollView(CGRectMake(0, 100, 375, 600), {375, 3000});
    // A top inset of 20 moves the smallest offset to -20, so that and not 0 is where the top lies.
    s->setContentInset({20, 0, 0, 0});
    s->setContentOffset({0, 800});
    auto r = record(*s);
    s->scrollToTop();
    settle();
    EXPECT_EQ(s->contentOffset().y, -20);
    // The end of this animation is reported as didScrollToTop and not also as
    // didEndScrollingAnimation.
    EXPECT_EQ(r->events, (Events{"didScroll", "didScrollToTop"}));
    s->scrollsToTop = false;
    s->setContentOffset({0, 800});
    s->scrollToTop();
    settle();
    EXPECT_EQ(s->contentOffset().y, 800);
}

// Offsets changes reach the subclass hook, then the delegate, then observers; observers also hear of
// the pan's state changes, content size and inset changes.
struct HookedScrollView : UIScrollView {
    using UIScrollView::UIScrollView;
    // Not owned, and used by the hook without a null check, so it must be set before the first
    // change of offset.
    std::vector<std::string>* log = nullptr;
    void contentOffsetDidChange(CGPoint) override { log->push_back("hook"); }
};
struct LogDelegate : UIScrollViewDelegate {
    std::vector<std::string>* log = nullptr;
    void scrollViewDidScroll(UIScrollView&) override { log->push_back("delegate"); }
};
struct LogObserver : UIScrollViewObserver {
    std::vector<std::string>* log = nullptr;
    // The old offset goes into the entry, so the log also shows that observers are handed the
    // value from before the change.
    void scrollViewContentOffsetDidChange(UIScrollView&, CGPoint old) override {
        log->push_back("observer(from " + std::to_string(int(old.y)) + ")");
    }
    void scrollViewContentSizeDidChange(UIScrollView&) override { log->push_back("size"); }
    void scrollViewContentInsetDidChange(UIScrollView&) override { log->push_back("inset"); }
    void scrollViewPanStateDidChange(UIScrollView& s) override {
        const auto state = s.panGestureRecognizer()->state();
        if (state == UIGestureRecognizerState::Began) log->push_back("pan began");
        // The two texts tell whether observers hear of the end before or after the scroll view has
        // finished its own handling of the drag.
        if (state == UIGestureRecognizerState::Ended)
            log->push_back(s.isDragging() ? "pan ended while dragging" : "pan ended");
    }
};

TEST_F(ScrollTest, HookDelegateAndObserversHearOfChangesInThatOrder) {
    std::vector<std::string> log;
    auto s = std::make_shared<HookedScrollView>(CGRectMake(0, 100, 375, 600));
    s->contentInsetAdjustmentBehavior = UIScrollViewContentInsetAdjustmentBehavior::Never;
    s->log = &log;
    window->addSubview(s);
    auto d = std::make_shared<LogDelegate>();
    d->log = &log;
    s->delegate = d;
    auto o = std::make_shared<LogObserver>();
    o->log = &log;
    s->addObserver(o);
    s->setContentSize({375, 3000});
    s->setContentInset({0, 0, 50, 0});
    s->setContentOffset({0, 10});
    EXPECT_EQ(log, (std::vector<std::string>{"size", "inset", "hook", "delegate", "observer(from 0)"}));
    log.clear();
    // 20 points are just enough to begin the pan and still move the content a little.
    dragAndHold({200, 600}, {200, 580}, 0.2);
    // The comparison below copies the first four entries, which needs a log at least that long.
    ASSERT_GE(log.size(), 5u);
    EXPECT_EQ(std::vector<std::string>(log.begin(), log.begin() + 4),
              (std::vector<std::string>{"pan began", "hook", "delegate", "observer(from 10)"}));
    EXPECT_EQ(log.back(), "pan ended") << "told once the view has acted on it: no longer dragging";
    s->removeObserver(o.get());
    log.clear();
    s->setContentOffset({0, 0});
    // With the observer removed, the hook and the delegate are still told, in the same order.
    EXPECT_EQ(log, (std::vector<std::string>{"hook", "delegate"}));
}

// A refresh footer makes room for itself when the finger lets go past the end.
struct FooterLikeObserver : UIScrollViewObserver {
    void scrollViewPanStateDidChange(UIScrollView& s) override {
        // Acts once, at the lift, and only if the content was pulled more than 40 points past the
        // end; a smaller pull leaves the inset as it is.
        if (s.panGestureRecognizer()->state() == UIGestureRecognizerState::Ended &&
            s.contentOffset().y > s.maximumContentOffset().y + 40)
            s.setContentInset({0, 0, 50, 0});
    }
};

TEST_F(ScrollTest, TheBounceBackHonoursAnInsetSetOnRelease) {
    auto s = makeScrollView(CGRectMake(0, 100, 375, 600), {375, 1200});
    s->setContentOffset({0, 600});
    auto o = std::make_shared<FooterLikeObserver>();
    s->addObserver(o);
    dragAndHold({200, 600}, {200, 300}, 0.3);
    // The finger held still before lifting, so there is no velocity; the view moves because it
    // lies outside its range and has to return.
    EXPECT_TRUE(s->isDecelerating());
    settle();
    // The return must aim for the range as it is after the observer's change: 1200 + 50 - 600 =
    // 650, not the earlier end at 600.
    EXPECT_DOUBLE_EQ(s->contentOffset().y, 650);
}

}  // namespace
