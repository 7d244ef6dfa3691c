// The pull-up footer's state machine over a scroll view driven by offsets and pan-state changes.

#include <gtest/gtest.h>

#include "Support/TouchTestSupport.hpp"
#include "UIKit/RefreshFooter.hpp"

namespace {

// The footer with the finger's state in the test's hands.
class FingerFooter : public RefreshFooter {
public:
    bool dragging = false;

protected:
    // Answers from the flag instead of the scroll view's gesture, so an offset set by code can
    // stand for a finger's drag.
    bool isUserDragging(const UIScrollView&) const override { return dragging; }
};

class RefreshFooterTest : public TouchTest {
protected:
    void SetUp() override {
        TouchTest::SetUp();
        scroll = std::make_shared<UIScrollView>(CGRectMake(0, 0, 375, 600));
        scroll->contentInsetAdjustmentBehavior = UIScrollViewContentInsetAdjustmentBehavior::Never;
        // With 1000 points of content in a 600-point view the content ends at offset 400, the base
        // of the offsets used in these tests.
        scroll->setContentSize({375, 1000});
        window->addSubview(scroll);
        footer = std::make_shared<FingerFooter>();
        footer->refreshingBlock = [this] { ++actions; };
        // Idle and Pulling share one text here, so tests have to tell them apart by state and not
        // by label.
        footer->setTitle("上拉刷新", RefreshState::Idle);
        footer->setTitle("上拉刷新", RefreshState::Pulling);
        footer->setTitle("正在刷新", RefreshState::Refreshing);
        footer->setTitle("到底了~", RefreshState::NoMoreData);
        footer->attachTo(scroll);
    }
    void TearDown() override {
        // The footer's block captures this fixture, so the footer is let go while the fixture is
        // still whole.
        footer.reset();
        scroll.reset();
        TouchTest::TearDown();
    }
    void pullTo(CGFloat y) {
        // The flag must be set before the offset changes, because the footer reads it during that
        // change. The other way round, the move would look like one made without a finger.
        footer->dragging = true;
        scroll->setContentOffset({0, y});
    }
    void release() {
        // The finger is lifted first and the footer told afterwards. The callback is made by hand
        // because no real gesture runs here.
        footer->dragging = false;
        footer->scrollViewPanStateDidChange(*scroll);
    }

    std::shared_ptr<UIScrollView> scroll;
    std::shared_ptr<FingerFooter> footer;
    int actions = 0;
};

TEST_F(RefreshFooterTest, SitsBelowTheContent) {
    EXPECT_EQ(footer->frame(), CGRectMake(0, 1000, 375, RefreshFooter::kHeight));
    EXPECT_TRUE(scroll->alwaysBounceVertical);
    // The footer follows the new content size without an explicit layout call.
    scroll->setContentSize({375, 1500});
    EXPECT_DOUBLE_EQ(footer->frame().origin.y, 1500);
    // Content shorter than the view: at the view's bottom.
    scroll->setContentSize({375, 200});
    EXPECT_DOUBLE_EQ(footer->frame().origin.y, 600);
    EXPECT_EQ(footer->state(), RefreshState::Idle);
    EXPECT_EQ(footer->stateLabel()->text(), "上拉刷新");
}

TEST_F(RefreshFooterTest, PullReleaseRefreshesOnceThenEndsIdle) {
    // The footer is wholly in view from offset 1000 + 44 - 600 = 444. So 440 falls four points
    // short, 445 is just past it, and going back to 430 undoes the pull.
    pullTo(400);  // the end of the content
    pullTo(440);  // footer partly in view
    EXPECT_EQ(footer->state(), RefreshState::Idle);
    pullTo(445);  // past its whole height
    EXPECT_EQ(footer->state(), RefreshState::Pulling);
    pullTo(430);  // back: no longer enough
    EXPECT_EQ(footer->state(), RefreshState::Idle);
    pullTo(460);
    EXPECT_EQ(footer->state(), RefreshState::Pulling);

    release();
    EXPECT_EQ(footer->state(), RefreshState::Refreshing);
    EXPECT_EQ(footer->stateLabel()->text(), "正在刷新");
    EXPECT_TRUE(footer->loadingView()->isAnimating());
    // The bottom inset grows by the footer's height, which makes 444 a valid resting offset and
    // keeps the footer in view during the refresh.
    EXPECT_DOUBLE_EQ(scroll->contentInset().bottom, RefreshFooter::kHeight);
    EXPECT_DOUBLE_EQ(scroll->contentOffset().y, 444);
    EXPECT_EQ(actions, 0);  // after the footer has made its room
    advance(RefreshFooter::kFastAnimationDuration + 0.01);
    EXPECT_EQ(actions, 1);

    // Movements while refreshing start nothing more.
    pullTo(470);
    release();
    advance(1);
    EXPECT_EQ(actions, 1);
    EXPECT_EQ(footer->state(), RefreshState::Refreshing);

    footer->endRefreshing();
    EXPECT_EQ(footer->state(), RefreshState::Refreshing);  // on the next turn
    // Runs the queued turn without letting time pass; endRefreshing alone changes nothing yet.
    advance(0);
    EXPECT_EQ(footer->state(), RefreshState::Idle);
    EXPECT_DOUBLE_EQ(scroll->contentInset().bottom, 0);
    EXPECT_FALSE(footer->loadingView()->isAnimating());
    EXPECT_EQ(footer->stateLabel()->text(), "上拉刷新");
    advance(1);
    EXPECT_EQ(actions, 1);
}

TEST_F(RefreshFooterTest, FingerDragPastTheEndAndReleaseRefreshes) {
    // A full-screen list dragged by the window's finger.
    auto list = std::make_shared<UIScrollView>(CGRectMake(0, 0, 375, 812));
    list->contentInsetAdjustmentBehavior = UIScrollViewContentInsetAdjustmentBehavior::Never;
    list->setContentSize({375, 1000});  // ends at offset 188
    window->addSubview(list);
    int loads = 0;
    auto real = RefreshFooter::footerWithRefreshingBlock([&] { ++loads; });
    real->attachTo(list);

    // The finger moves up 700 points and stays down, so Pulling can be seen before the release.
    // The threshold here is 188 plus the footer's height.
    drag({187, 760}, {187, 60}, 1.0, /*lift=*/false);
    EXPECT_GT(list->contentOffset().y, 188 + RefreshFooter::kHeight);
    EXPECT_EQ(real->state(), RefreshState::Pulling);
    advance(0.2);
    up(187, 60);
    EXPECT_EQ(real->state(), RefreshState::Refreshing);
    advance(1);
    EXPECT_EQ(loads, 1);
    // The list comes to rest with the footer in view under the content.
    EXPECT_NEAR(list->contentOffset().y, 188 + RefreshFooter::kHeight, 0.5);
    EXPECT_DOUBLE_EQ(list->contentInset().bottom, RefreshFooter::kHeight);

    real->endRefreshing();
    advance(1);
    EXPECT_EQ(real->state(), RefreshState::Idle);
    EXPECT_DOUBLE_EQ(list->contentInset().bottom, 0);
    // With the extra inset gone, 188 is again the furthest resting offset, so the list settles
    // back there.
    EXPECT_NEAR(list->contentOffset().y, 188, 0.5);
    EXPECT_EQ(loads, 1);

    // A short pull that does not bring the whole footer in starts nothing.
    drag({187, 600}, {187, 550}, 0.5, /*lift=*/false);
    EXPECT_EQ(real->state(), RefreshState::Idle);
    advance(0.2);
    up(187, 550);
    advance(1);
    EXPECT_EQ(loads, 1);
}

TEST_F(RefreshFooterTest, ReleaseSeenAsMovementWithoutTheFingerAlsoRefreshes) {
    pullTo(460);
    ASSERT_EQ(footer->state(), RefreshState::Pulling);
    // Only the flag changes, with no pan callback, so the footer must notice the release at the
    // next offset change. The offset 455 is still past the threshold of 444.
    footer->dragging = false;
    scroll->setContentOffset({0, 455});  // bouncing back
    EXPECT_EQ(footer->state(), RefreshState::Refreshing);
    advance(0.3);
    EXPECT_EQ(actions, 1);
}

TEST_F(RefreshFooterTest, NoMoreDataShowsItsTitleAndNeverTriggersUntilReset) {
    pullTo(460);
    release();
    advance(0.3);
    ASSERT_EQ(actions, 1);
    // Like endRefreshing, this takes effect on the next turn, hence the advance by zero. It also
    // gives the footer's room back.
    footer->endRefreshingWithNoMoreData();
    advance(0);
    EXPECT_EQ(footer->state(), RefreshState::NoMoreData);
    EXPECT_EQ(footer->stateLabel()->text(), "到底了~");
    EXPECT_DOUBLE_EQ(scroll->contentInset().bottom, 0);

    // Starts at the end of the content and goes far past 444, a pull that would arm the footer in
    // the Idle state.
    pullTo(400);
    pullTo(520);
    EXPECT_EQ(footer->state(), RefreshState::NoMoreData);
    release();
    // With the finger up, this adds the other way a release can be noticed, so neither path may
    // start a refresh.
    scroll->setContentOffset({0, 400});
    advance(1);
    EXPECT_EQ(actions, 1);
    EXPECT_EQ(footer->stateLabel()->text(), "到底了~");

    footer->resetNoMoreData();
    // The reset is queued as well; pulling works again once that turn has run.
    advance(0);
    EXPECT_EQ(footer->state(), RefreshState::Idle);
    pullTo(460);
    release();
    advance(0.3);
    EXPECT_EQ(actions, 2);
}

TEST_F(RefreshFooterTest, TitlesPerState) {
    struct Case {
        RefreshState state;
        bool hideRefreshingTitle;
        const char* shown;
    };
    // Replaces the text set in SetUp, so each state now shows a title of its own.
    footer->setTitle("松开加载", RefreshState::Pulling);
    // The cases run in order on one footer, so each state is entered from the one before it. The
    // last expects an empty label although Refreshing has a title.
    const Case cases[] = {
        {RefreshState::Pulling, false, "松开加载"},   {RefreshState::Idle, false, "上拉刷新"},
        {RefreshState::NoMoreData, false, "到底了~"}, {RefreshState::Refreshing, false, "正在刷新"},
        {RefreshState::Idle, false, "上拉刷新"},      {RefreshState::Refreshing, true, ""},
    };
    for (const auto& c : cases) {
        // Set before the state changes, so the flag is in place when the label's text is chosen.
        footer->refreshingTitleHidden = c.hideRefreshingTitle;
        footer->setState(c.state);
        EXPECT_EQ(footer->stateLabel()->text(), c.shown);
    }
}

TEST_F(RefreshFooterTest, BeginRefreshingFromCodeCallsTheTargetWhileItLives) {
    struct Owner {
        int loads = 0;
        void loadMore() { ++loads; }
    };
    auto owner = std::make_shared<Owner>();
    auto short_ = std::make_shared<UIScrollView>(CGRectMake(0, 0, 375, 600));
    short_->contentInsetAdjustmentBehavior = UIScrollViewContentInsetAdjustmentBehavior::Never;
    short_->setContentSize({375, 300});
    window->addSubview(short_);
    auto byTarget = RefreshFooter::footerWithRefreshingTarget(owner, &Owner::loadMore);
    byTarget->attachTo(short_);

    // The state and the inset change at once; the target is called only after the footer's
    // animation, so time has to pass first.
    byTarget->beginRefreshing();
    EXPECT_EQ(byTarget->state(), RefreshState::Refreshing);
    // Short content: the footer's room covers the gap below the content too.
    EXPECT_DOUBLE_EQ(short_->contentInset().bottom, RefreshFooter::kHeight + 300);
    advance(0.3);
    EXPECT_EQ(owner->loads, 1);

    byTarget->endRefreshing();
    advance(0.5);
    EXPECT_DOUBLE_EQ(short_->contentInset().bottom, 0);
    // Destroys the owner, because the footer does not keep it alive. Refreshing still starts
    // afterwards and only the call is dropped.
    owner.reset();
    byTarget->beginRefreshing();
    advance(0.3);  // the target is gone: nothing is called, nothing breaks
    EXPECT_EQ(byTarget->state(), RefreshState::Refreshing);
}

TEST_F(RefreshFooterTest, BeginAndEndInOneTurnCallsNothing) {
    footer->beginRefreshing();
    // Comes before the animation that leads to the callback has ended, so the pending call has to
    // be dropped.
    footer->endRefreshing();
    // Long enough for both the queued end and the animation, so a late callback would show up in
    // actions.
    advance(1);
    EXPECT_EQ(footer->state(), RefreshState::Idle);
    EXPECT_EQ(actions, 0);
    EXPECT_DOUBLE_EQ(scroll->contentInset().bottom, 0);
}

}  // namespace
