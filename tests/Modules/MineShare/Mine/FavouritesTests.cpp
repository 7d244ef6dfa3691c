// The favourites screen against canned answers: its bar and pager, the live pages paged by the grid's
// footer (totals of 1 and 3, first answers that bring nothing, a failure mid-list, a pull during a
// request), the live detail paging through the screen, the zoom back, and its page view.

#include <atomic>
#include <set>

#include <gtest/gtest.h>

#include "Common/PageControlSuperView.hpp"
#include "MineShare/MyCollectViewController.hpp"
#include "Modules/MineShare/Mine/MineTestSupport.hpp"
#include "UIKit/UICollectionViewCell.hpp"
#include "UIKit/UINavigationController.hpp"

namespace mine_test {
namespace {

// The favourites screen is driven here through a fake backend that answers page requests and keeps
// a log of them. A test first installs the answers, then opens the screen, pulls the footer or
// lets the detail ask for more, waits until the request is over, and compares the page counter,
// the item lists and the footer with the logged page numbers. That log grows for the whole test,
// so tests that open the screen more than once count from a starting mark. The answers have to be
// in place before the screen is opened, since it requests its first page by itself.
class FavouritesTest : public MineTest {
protected:
    void SetUp() override {
        MineTest::SetUp();
        // The static page asks for its own first page; it gets an empty one.
        backend.answer(static_detail_test::kCollectListPath,
                       static_detail_test::pageJSON({}, 0, backend.base()));
    }
    void TearDown() override {
        // A detail still presented is dismissed first, without animation. The main loop is then
        // drained while the screen and its stack are still alive, so queued work does not run
        // after they are released.
        if (navigation && navigation->presentedViewController())
            navigation->dismissViewControllerAnimated(false);
        RunLoop::main().drain();
        screen.reset();
        navigation.reset();
        MineTest::TearDown();
    }

    // Live favourites of `total` pages of 12, ids "P<page>-<i>"; the pages in `failing` answer 500.
    void serveLivePages(int total, std::set<int> failing = {}) {
        // With a total of 3, pages 1 to 3 bring twelve items each and page 4 would bring none
        // while still reporting 3 pages. Page numbers are parsed from the request itself, so the
        // answer depends on what the screen asks for and not on how often it asks.
        backend.on(kCollectsPath, [total, failing](const SentRequest& sent) {
            const int page = std::atoi(sent.field("page").c_str());
            if (failing.count(page)) return Answer{500, "{}"};
            return Answer{
                200, livePageJSON("P" + std::to_string(page) + "-", page <= total ? 12 : 0, total).dump()};
        });
    }
    std::vector<std::string> pagesAsked() {
        std::vector<std::string> pages;
        // Lists the page numbers in the order they were sent, failed requests included, so a
        // retried page appears twice.
        for (const auto& sent : backend.sentTo(kCollectsPath)) pages.push_back(sent.field("page"));
        return pages;
    }
    // The screen pushed on a navigation stack in the key window; waits for its first live answer.
    MyCollectViewController& open(bool waitForAnswer = true) {
        // The blank root gives the back button a screen to return to.
        navigation = UINavigationController::initWithRootViewController(std::make_shared<UIViewController>());
        show(navigation);
        screen = std::make_shared<MyCollectViewController>();
        navigation->pushViewController(screen, false);
        advance(0);
        // A second screen opened in the same test must pass false: the first screen's request
        // already satisfies a count of 1. Such callers wait for their own, higher count instead.
        if (waitForAnswer) waitForLiveAnswer(1);
        return *screen;
    }
    void waitForLiveAnswer(std::size_t requests) {
        // Both conditions are needed. The count alone is met as soon as the request is sent,
        // before its answer is handled, and isRequesting alone is also false before the request
        // has started.
        waitUntil([&] { return pagesAsked().size() >= requests && !screen->isRequesting(); });
        advance(0.5);
    }
    // The grid's footer pulled: it refreshes, then asks the screen.
    void pull() {
        screen->livepaperV->requestNextPageInResultView();
        advance(0.5);
    }
    bool loadingShown() {
        // The overlay counts as shown only while it is among the screen's subviews; holding the
        // field is not enough.
        for (const auto& view : screen->view()->subviews())
            if (view == screen->lottieLoadingView && view) return true;
        return false;
    }
    std::shared_ptr<PhotoDetailViewController> tapItem(NSInteger index) {
        auto& grid = *screen->livepaperV->mainCV;
        grid.layoutIfNeeded();
        // A grid has cells only for items near its visible area, so the item is scrolled to the
        // middle and laid out before its cell is looked up. The tap then goes to the cell's centre
        // in window coordinates, as a finger's would. The result is null when there is no cell or
        // when something other than a detail was presented.
        grid.scrollToItemAtIndexPath({0, index}, UICollectionViewScrollPosition::CenteredVertically, false);
        grid.layoutIfNeeded();
        auto cell = grid.cellForItemAtIndexPath({0, index});
        if (!cell) return nullptr;
        const CGRect frame = frameInWindow(*cell);
        tapAt({CGRectGetMidX(frame), CGRectGetMidY(frame)});
        advance(1);
        return std::dynamic_pointer_cast<PhotoDetailViewController>(navigation->presentedViewController());
    }

    std::shared_ptr<UINavigationController> navigation;
    std::shared_ptr<MyCollectViewController> screen;
};

TEST_F(FavouritesTest, BarPagerAndPagesOnATallScreenWithThePageView) {
    serveLivePages(1);
    auto& view = open();
    // On this 812-point screen the container starts below the 44-point status bar and is 812 - 44
    // = 768 high. Its own bar takes another 44 points, which puts the pager at 88 with 724 points
    // left.
    EXPECT_EQ(view.collectV->frame(), CGRectMake(0, 44, 375, 768));
    EXPECT_EQ(view.collectV->topSearchOrBackView->frame(), CGRectMake(0, 0, 375, 44));
    EXPECT_EQ(view.collectV->titleLab->text(), "我的收藏");
    EXPECT_DOUBLE_EQ(CGRectGetMidX(view.collectV->titleLab->frame()), 187.5);
    EXPECT_DOUBLE_EQ(view.collectV->backBtn->frame().origin.x, 12);
    EXPECT_DOUBLE_EQ(CGRectGetMidY(view.collectV->backBtn->frame()), 22);

    EXPECT_EQ(view.pageView->frame(), CGRectMake(0, 88, 375, 724));
    EXPECT_EQ(view.pageView->titles, (std::vector<std::string>{"动态壁纸", "静态壁纸"}));
    ASSERT_EQ(view.pageView->views.size(), 2u);
    EXPECT_EQ(view.pageView->views[0], view.livepaperV);
    EXPECT_EQ(view.pageView->views[1], view.secondV);
    for (const auto& page : view.pageView->views) {
        // The pages start 38 points below the pager's top, at 88 + 38 = 126, and are 686 high, so
        // they end exactly at the screen's bottom edge.
        EXPECT_EQ(page->frame().size, CGSizeMake(375, 812 - 88 - 38));
        EXPECT_DOUBLE_EQ(frameInWindow(*page).origin.y, 126);
    }
    EXPECT_EQ(view.livepaperV->type, 3u);
    EXPECT_EQ(view.secondV->staticpaperSubType, StaticPaperSubCollectionView::kSubTypeCollectGrid);
    // The static page sends its request on its own, independently of the live one that open()
    // waited for, so it needs a wait of its own.
    waitUntil([&] { return !backend.sentTo(static_detail_test::kCollectListPath).empty(); });
    EXPECT_EQ(backend.sentTo(kCollectsPath).front().field("pageSize"), "12");

    using K = AnalyticsRecord::Kind;
    EXPECT_EQ(pageViews(), (std::vector<std::pair<K, std::string>>{{K::PageBegin, "我的收藏页"}}));
    const CGRect back = frameInWindow(*view.collectV->backBtn);
    tapAt({CGRectGetMidX(back), CGRectGetMidY(back)});
    advance(1);
    EXPECT_NE(navigation->topViewController(), screen);
    // The page view is ended by leaving the screen: before the tap on the back button only its
    // beginning was recorded.
    EXPECT_EQ(pageViews(), (std::vector<std::pair<K, std::string>>{{K::PageBegin, "我的收藏页"},
                                                                   {K::PageEnd, "我的收藏页"}}));
}

TEST_F(FavouritesTest, PagingWithATotalOfOneAndOfThree) {
    {
        SCOPED_TRACE("total 1");
        serveLivePages(1);
        auto& view = open();
        EXPECT_EQ(view.dataArr.size(), 12u);
        EXPECT_EQ(view.livepaperV->resultDataArr.size(), 12u);
        EXPECT_FALSE(loadingShown());
        // Page 1 of 1 is already the last, so this pull must end the footer without sending
        // anything or moving the counter.
        pull();
        EXPECT_EQ(view.page, 1);
        EXPECT_EQ(view.livepaperV->footer->state(), RefreshState::NoMoreData);
        EXPECT_EQ(view.livepaperV->footer->stateLabel()->text(), "已经到底了~");
        EXPECT_EQ(pagesAsked(), std::vector<std::string>{"1"});
    }
    {
        SCOPED_TRACE("total 3");
        // The first block has already logged a request. Everything below is counted from here, so
        // the waits and the final comparison see only the second screen's pages.
        const std::size_t before = backend.sentTo(kCollectsPath).size();
        serveLivePages(3);
        auto& view = open(false);
        waitForLiveAnswer(before + 1);
        pull();
        waitForLiveAnswer(before + 2);
        // Page 2 of 3 is not the last, so the footer has to be ready for another pull.
        EXPECT_EQ(view.livepaperV->footer->state(), RefreshState::Idle) << "ended before the answer came";
        pull();
        waitForLiveAnswer(before + 3);
        EXPECT_EQ(view.dataArr.size(), 36u);
        // Two full pages fill indexes 0 to 23, so index 35 is item 35 - 24 = 11 of page 3.
        EXPECT_EQ(view.dataArr[35]->imgId, "P3-11");
        EXPECT_EQ(view.livepaperV->mainCV->numberOfItemsInSection(0), 36);
        pull();
        EXPECT_EQ(view.page, 3);
        EXPECT_EQ(view.livepaperV->footer->state(), RefreshState::NoMoreData);
        const auto pages = pagesAsked();
        // Skips the entries of the first block; the last pull, made on page 3 of 3, must not have
        // added a "4".
        EXPECT_EQ(std::vector<std::string>(pages.begin() + long(before), pages.end()),
                  (std::vector<std::string>{"1", "2", "3"}));
    }
}

TEST_F(FavouritesTest, AFirstAnswerWithoutItemsLeavesTheEmptyImage) {
    // The rejected answer carries an item on purpose: the list must stay empty because of the
    // code, not because there was nothing to show. Only the well-formed empty answer counts as a
    // page received and leaves the counter at 1.
    const struct {
        const char* name;
        int status;
        std::string body;
        int pageAfter;  // a failed or rejected page is asked again
    } cases[] = {
        {"nil", 200, "null", 0},
        {"non-zero code", 200, R"({"code": 1, "data": {"list": [{"id": "x"}], "totalPageCount": 1}})", 0},
        {"empty", 200, livePageJSON("E-", 0, 0).dump(), 1},
        {"failed", 500, "{}", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t before = backend.sentTo(kCollectsPath).size();
        // The case is captured by value because the handler stays installed after this round of
        // the loop has ended.
        backend.on(kCollectsPath, [c](const SentRequest&) { return Answer{c.status, c.body}; });
        auto& view = open(false);
        waitForLiveAnswer(before + 1);
        EXPECT_TRUE(view.dataArr.empty());
        ASSERT_TRUE(view.livepaperV->resultNilIV);
        EXPECT_FALSE(view.livepaperV->resultNilIV->isHidden());
        // With no items the grid is not even created, so code that reaches for it after a first
        // answer must allow for null.
        EXPECT_FALSE(view.livepaperV->mainCV);
        EXPECT_FALSE(loadingShown()) << "the overlay goes in every case";
        EXPECT_EQ(view.page, c.pageAfter);
        EXPECT_TRUE(onScreen("动态壁纸"));
    }
}

TEST_F(FavouritesTest, AFailedPageMidListKeepsTheItemsAndIsAskedAgain) {
    // Atomic because the test changes the flag while the handler that reads it may be running on
    // another thread.
    std::atomic<bool> secondFails = true;
    backend.on(kCollectsPath, [&secondFails](const SentRequest& sent) {
        const int page = std::atoi(sent.field("page").c_str());
        if (page == 2 && secondFails) return Answer{500, "{}"};
        return Answer{200, livePageJSON("P" + std::to_string(page) + "-", 12, 3).dump()};
    });
    auto& view = open();
    pull();
    waitForLiveAnswer(2);
    EXPECT_EQ(view.dataArr.size(), 12u);
    // Asking for page 2 moves the counter on, and the failure moves it back to 1. Without that
    // step back the next pull would ask for page 3 and leave a gap of twelve items.
    EXPECT_EQ(view.page, 1);
    EXPECT_TRUE(!view.livepaperV->resultNilIV || view.livepaperV->resultNilIV->isHidden());
    EXPECT_FALSE(view.livepaperV->mainCV->isHidden());

    secondFails = false;
    pull();
    waitForLiveAnswer(3);
    EXPECT_EQ(pagesAsked(), (std::vector<std::string>{"1", "2", "2"}));
    EXPECT_EQ(view.dataArr.size(), 24u);
    // Index 12 is the first place after page 1, so finding P2-0 there shows that the failed
    // attempt left neither a gap nor a duplicate.
    EXPECT_EQ(view.dataArr[12]->imgId, "P2-0");
}

TEST_F(FavouritesTest, APullDuringARequestOnlyEndsTheFooter) {
    serveLivePages(3);
    auto& view = open();
    // The screen is called directly and twice in a row. pull() would let half a second pass, in
    // which the answer could arrive and the second call would no longer meet a running request.
    view.requestNextPageInTagList();
    ASSERT_TRUE(view.isRequesting());
    view.requestNextPageInTagList();
    // The refused call must not move the counter: at 3, the next real request would skip a page.
    EXPECT_EQ(view.page, 2);
    waitForLiveAnswer(2);
    EXPECT_EQ(pagesAsked(), (std::vector<std::string>{"1", "2"}));
    EXPECT_EQ(view.dataArr.size(), 24u);
    EXPECT_EQ(view.livepaperV->footer->state(), RefreshState::Idle);
}

TEST_F(FavouritesTest, TheDetailPagesThroughTheScreenAndAFailedPageIsAnsweredNo) {
    backend.on(kCollectsPath, [](const SentRequest& sent) {
        const int page = std::atoi(sent.field("page").c_str());
        if (page == 3) return Answer{500, "{}"};
        return Answer{200, livePageJSON("P" + std::to_string(page) + "-", 12, 3).dump()};
    });
    auto& view = open();
    auto detail = tapItem(5);
    ASSERT_TRUE(detail);
    EXPECT_EQ(detail->comingType, 7);
    EXPECT_EQ(detail->currentItemIndex, 5);
    // The detail starts with the screen's own items and page state, which lets it page on from
    // where the grid stands.
    EXPECT_EQ(detail->tagPhotoArr, view.dataArr);
    EXPECT_EQ(detail->totalPageCount, 3);
    EXPECT_EQ(detail->page, 1);
    EXPECT_EQ(detail->showImgUrl, view.dataArr[5]->visitUrl);
    const auto cell = view.livepaperV->mainCV->cellForItemAtIndexPath({0, 5});
    ASSERT_TRUE(cell);
    // The detail is given the tapped cell's place in the window, measured here again from the
    // grid.
    EXPECT_EQ(detail->seeCellFrame, frameInWindow(*cell));

    // The detail reaches its last items: the screen appends page 2 to the grid and the detail.
    detail->currentItemIndex = 10;
    // Index 10 is the last but one of twelve items. The detail does not send the request itself
    // but goes through the screen, so both lists and both counters have to move together.
    detail->requestNextPage();
    waitForLiveAnswer(2);
    EXPECT_EQ(view.page, 2);
    EXPECT_EQ(detail->page, 2);
    EXPECT_EQ(view.dataArr.size(), 24u);
    EXPECT_EQ(view.livepaperV->resultDataArr.size(), 24u);
    EXPECT_EQ(detail->tagPhotoArr, view.dataArr);
    // The flag must be cleared after every answer; left set, it would mark a request as still
    // running.
    EXPECT_FALSE(detail->isRequestNextPageFlag);

    // Page 3 fails: both counters step back, the lists stay.
    detail->currentItemIndex = 22;
    // Index 22 is again the last but one, now of 24 items.
    detail->requestNextPage();
    waitForLiveAnswer(3);
    EXPECT_EQ(view.page, 2);
    EXPECT_EQ(detail->page, 2);
    EXPECT_EQ(detail->tagPhotoArr.size(), 24u);
    EXPECT_FALSE(detail->isRequestNextPageFlag);

    // While the screen's own request runs, the detail's is answered NO at once.
    view.requestNextPageInTagList();
    ASSERT_TRUE(view.isRequesting());
    detail->currentItemIndex = 22;
    detail->requestNextPage();
    // The refusal comes back within the call itself, so the counter and the flag are already
    // restored here without any waiting.
    EXPECT_EQ(detail->page, 2);
    EXPECT_FALSE(detail->isRequestNextPageFlag);
    waitForLiveAnswer(4);
    // The first "3" was asked for by the detail and the second by the screen; the detail's refused
    // request left no entry.
    EXPECT_EQ(pagesAsked(), (std::vector<std::string>{"1", "2", "3", "3"}));
}

TEST_F(FavouritesTest, TheZoomBackCentresTheDetailsItemOrAnswersNotVisible) {
    serveLivePages(3);
    auto& view = open();
    // A second page is loaded so that the grid holds 24 items and index 17 lies on page 2, away
    // from the tapped item.
    pull();
    waitForLiveAnswer(2);
    auto detail = tapItem(1);
    ASSERT_TRUE(detail);

    // The grid scrolls to the item before its frame is measured, so the returned frame has to
    // match the cell's place after scrolling.
    const CGRect back = detail->tapBackToScrollCurrentIndex(17);
    const auto cell = view.livepaperV->mainCV->cellForItemAtIndexPath({0, 17});
    ASSERT_TRUE(cell);
    EXPECT_EQ(back, frameInWindow(*cell));
    EXPECT_EQ(back.size, view.livepaperV->eachCellSize);
    const auto& grid = *view.livepaperV->mainCV;
    // The cell's frame is in content coordinates. Taking off the scroll offset gives its place in
    // the visible area, whose middle it must meet to within half a point.
    EXPECT_NEAR(CGRectGetMidY(cell->frame()) - grid.contentOffset().y, grid.bounds().size.height / 2, 0.5);

    // With 24 items the valid indexes run from 0 to 23, so 24 is the first one past the end. Both
    // out-of-range indexes are answered with a tiny frame at the origin instead of a cell's.
    EXPECT_EQ(detail->tapBackToScrollCurrentIndex(24), CGRectMake(0, 0, 0.1, 0.1));
    EXPECT_EQ(detail->tapBackToScrollCurrentIndex(-1), CGRectMake(0, 0, 0.1, 0.1));
}

}  // namespace
}  // namespace mine_test
