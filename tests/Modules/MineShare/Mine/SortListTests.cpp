// The sort list screen on the result grid: the type id it asks for, its bar, paging and the step back
// past the last page, an empty answer, and the live detail it pushes, which pages through the screen.

#include <set>

#include <gtest/gtest.h>

#include "Categories/FeaturedSubGroupView.hpp"
#include "Categories/SortNextViewController.hpp"
#include "Categories/SortNextViewModel.hpp"
#include "Modules/MineShare/Mine/MineTestSupport.hpp"
#include "UIKit/UICollectionViewCell.hpp"
#include "UIKit/UINavigationController.hpp"

namespace mine_test {
namespace {

// Runs a SortNextViewController inside a navigation controller against a stubbed live list
// endpoint and checks what it asks for, what its grid holds and which page it thinks it is on. A
// test registers the answers with serveList before the screen is pushed, because the push itself
// leads to the request for page 1. Later pages are asked for by pull or by the pushed detail.
// waitForAnswer then follows wherever a request is expected, and its argument counts the requests
// made since the test began.
class SortListTest : public MineTest {
protected:
    void TearDown() override {
        // Queued main loop work runs while the screen and its navigation controller still exist;
        // only then are they released, and the base fixture is torn down last.
        RunLoop::main().drain();
        screen.reset();
        navigation.reset();
        MineTest::TearDown();
    }

    // Live lists of `total` pages of 12; the pages in `failing` answer 500.
    void serveList(int total, std::set<int> failing = {}) {
        // The lambda outlives this call, so it holds its own copies of both arguments. A page past
        // `total` still answers 200, with no items, so serveList(0) makes page 1 empty rather than
        // failed. Calling serveList again during a test changes the answers from then on.
        backend.on(kLiveListPath, [total, failing](const SentRequest& sent) {
            const int page = std::atoi(sent.field("page").c_str());
            if (failing.count(page)) return Answer{500, "{}"};
            return Answer{
                200, livePageJSON("S" + std::to_string(page) + "-", page <= total ? 12 : 0, total).dump()};
        });
    }
    std::vector<std::string> pagesAsked() {
        std::vector<std::string> pages;
        for (const auto& sent : backend.sentTo(kLiveListPath)) pages.push_back(sent.field("page"));
        return pages;
    }
    SortNextViewController& open(const std::function<void(SortNextViewController&)>& setUp = {}) {
        navigation = UINavigationController::initWithRootViewController(std::make_shared<UIViewController>());
        show(navigation);
        screen = std::make_shared<SortNextViewController>();
        screen->typeId = "42";
        screen->listName = "风景";
        // Runs before the push, so the values it sets are in place when the screen loads and sends
        // its first request.
        if (setUp) setUp(*screen);
        navigation->pushViewController(screen, false);
        advance(0);
        waitForAnswer(1);
        return *screen;
    }
    // `requests` is the running total, not the number of new ones. Seeing the request is not
    // enough, since its answer may still be under way, so isRequesting must also have dropped. The
    // last half second lets the grid and footer settle.
    void waitForAnswer(std::size_t requests) {
        waitUntil([&] { return pagesAsked().size() >= requests && !screen->isRequesting(); });
        advance(0.5);
    }
    // Calls the grid's paging hook directly instead of scrolling. It does not wait for an answer,
    // because a pull past the last page sends nothing and such a wait could not end.
    void pull() {
        screen->listView->requestNextPageInResultView();
        advance(0.5);
    }

    std::shared_ptr<UINavigationController> navigation;
    std::shared_ptr<SortNextViewController> screen;
};

TEST_F(SortListTest, TheTypeIdComesFromTheButtonIndexWhenOneIsSpecified) {
    serveList(1);
    // With the flag set, button 0, 1 or 2 gives "1", "new" or "hot" and the screen's own "42" is
    // ignored. The last case keeps button 2 but clears the flag, so "42" goes out: the index alone
    // changes nothing.
    const struct {
        bool specify;
        NSInteger button;
        const char* typeId;
    } cases[] = {{true, 0, "1"}, {true, 1, "new"}, {true, 2, "hot"}, {false, 2, "42"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typeId);
        // The request log is not cleared between cases, so the wait is for one more than were
        // there before, and back() is then this screen's request.
        const std::size_t before = backend.sentTo(kLiveListPath).size();
        navigation = UINavigationController::initWithRootViewController(std::make_shared<UIViewController>());
        show(navigation);
        screen = std::make_shared<SortNextViewController>();
        screen->typeId = "42";
        screen->isSpecifyBtn = c.specify;
        screen->selectedSpecifyBtn = c.button;
        navigation->pushViewController(screen, false);
        waitForAnswer(before + 1);
        const auto sent = backend.sentTo(kLiveListPath).back();
        EXPECT_EQ(sent.field("typeId"), c.typeId);
        EXPECT_EQ(sent.field("page"), "1");
        EXPECT_EQ(sent.field("pageSize"), "12");
    }
}

TEST_F(SortListTest, TheGridUnderTheBackBarAndThePageView) {
    serveList(1);
    auto& view = open();
    EXPECT_EQ(view.listView->frame(), CGRectMake(0, 44, 375, 768));
    EXPECT_EQ(view.listView->type, 2u);
    EXPECT_EQ(view.listView->titleLab->text(), "风景");
    EXPECT_EQ(view.listView->mainCV->numberOfItemsInSection(0), 12);
    using K = AnalyticsRecord::Kind;
    EXPECT_EQ(pageViews(), (std::vector<PageView>{{K::PageBegin, "分类组列表页"}}));
    view.listView->backBtn->sendActionsForControlEvents(UIControlEventTouchUpInside);
    // Gives the pop time to finish; the page end is recorded only as the screen leaves.
    advance(1);
    EXPECT_NE(navigation->topViewController(), screen);
    EXPECT_EQ(pageViews().back(), (PageView{K::PageEnd, "分类组列表页"}));
}

TEST_F(SortListTest, PagesUpToTheTotalThenStepsBackWithoutARequest) {
    serveList(3);
    auto& view = open();
    pull();
    waitForAnswer(2);
    pull();
    waitForAnswer(3);
    EXPECT_EQ(view.dataArr.size(), 36u);
    EXPECT_EQ(view.page, 3);
    // Page 4 would lie past the total of 3, so the page number stays at 3 and the footer changes
    // state. There is no waitForAnswer here because no fourth request is coming.
    pull();
    EXPECT_EQ(view.page, 3);
    EXPECT_EQ(view.listView->footer->state(), RefreshState::NoMoreData);
    EXPECT_EQ(pagesAsked(), (std::vector<std::string>{"1", "2", "3"}));
}

TEST_F(SortListTest, AnEmptyOrFailedFirstPageShowsTheEmptyStateAndStepsItsPageBack) {
    for (bool fails : {false, true}) {
        SCOPED_TRACE(fails ? "failed" : "empty");
        const std::size_t before = backend.sentTo(kLiveListPath).size();
        serveList(0, fails ? std::set<int>{1} : std::set<int>{});
        navigation = UINavigationController::initWithRootViewController(std::make_shared<UIViewController>());
        show(navigation);
        screen = std::make_shared<SortNextViewController>();
        navigation->pushViewController(screen, false);
        waitForAnswer(before + 1);
        // Page 1 was asked for and brought nothing, so the step back leaves 0.
        EXPECT_EQ(screen->page, 0);
        ASSERT_TRUE(screen->listView->resultNilIV);
        EXPECT_FALSE(screen->listView->resultNilIV->isHidden());
        EXPECT_FALSE(screen->lottieLoadingView);
        // No total is known, so a pull asks nothing and the empty state stays.
        pull();
        EXPECT_EQ(backend.sentTo(kLiveListPath).size(), before + 1);
        EXPECT_FALSE(screen->listView->resultNilIV->isHidden());
    }
}

TEST_F(SortListTest, AFailedLaterPageIsAskedAgainByTheNextPull) {
    serveList(3, {2});
    auto& view = open();
    pull();
    waitForAnswer(2);
    // The 500 for page 2 takes the number back from 2 to 1 and adds no items, so the next pull
    // asks for 2 again instead of skipping to 3.
    EXPECT_EQ(view.page, 1);
    EXPECT_EQ(view.dataArr.size(), 12u);
    serveList(3);
    pull();
    waitForAnswer(3);
    EXPECT_EQ(view.page, 2);
    EXPECT_EQ(view.dataArr.size(), 24u);
    EXPECT_EQ(pagesAsked(), (std::vector<std::string>{"1", "2", "2"}));
}

TEST_F(SortListTest, TheDetailIsPushedOnACopyAndPagesThroughTheScreen) {
    serveList(3, {3});
    auto& view = open([](SortNextViewController& s) { s.isFromSort = true; });
    auto& grid = *view.listView->mainCV;
    // Cells exist only after a layout pass; without it there may be no cell to look up at item 4.
    grid.layoutIfNeeded();
    auto cell = grid.cellForItemAtIndexPath({0, 4});
    ASSERT_TRUE(cell);
    // Measured before the selection, while the grid is still in place, because the detail must
    // receive the cell's position as it was when tapped.
    const CGRect cellFrame = frameInWindow(*cell);
    grid.didSelectItem(grid, {0, 4});
    advance(1);
    auto detail = std::dynamic_pointer_cast<PhotoDetailViewController>(navigation->topViewController());
    ASSERT_TRUE(detail);
    EXPECT_EQ(detail->showImgUrl, view.dataArr[4]->smallUrl);
    EXPECT_EQ(detail->seeCellFrame, cellFrame);
    EXPECT_EQ(detail->currentItemIndex, 4);
    EXPECT_EQ(detail->tagPhotoArr, view.dataArr);
    EXPECT_EQ(detail->comingType, 0);
    EXPECT_EQ(detail->totalPageCount, 3);
    EXPECT_EQ(detail->page, 1);
    EXPECT_EQ(detail->moduleType, "0");
    EXPECT_EQ(detail->moduleCode, "42");
    EXPECT_EQ(detail->moduleTxt, "风景");

    detail->currentItemIndex = 10;
    // The detail does not fetch by itself: the request goes through the list screen, so both
    // arrays grow from 12 to 24 and the screen's own page moves to 2.
    detail->requestNextPage();
    waitForAnswer(2);
    EXPECT_EQ(detail->tagPhotoArr.size(), 24u);
    EXPECT_EQ(view.dataArr.size(), 24u);
    EXPECT_EQ(view.page, 2);

    // Page 3 fails: the detail is answered NO and both step back.
    detail->currentItemIndex = 22;
    detail->requestNextPage();
    waitForAnswer(3);
    EXPECT_EQ(view.page, 2);
    EXPECT_EQ(detail->page, 2);
    EXPECT_EQ(detail->tagPhotoArr.size(), 24u);

    // The way back: the grid's centred frame, moved down by the status bar.
    const CGRect back = detail->tapBackToScrollCurrentIndex(13);
    // The expected value does not depend on item 13's row: half of the height left over beside one
    // cell puts that cell in the middle of the grid.
    EXPECT_DOUBLE_EQ(
        back.origin.y,
        44 + CGRectGetMinY(view.listView->mainCV->frame()) +
            (view.listView->mainCV->frame().size.height - view.listView->eachCellSize.height) / 2);
    EXPECT_EQ(back.size, view.listView->eachCellSize);
}

TEST_F(SortListTest, PiecesOfTheFamily) {
    const auto items = liveItems(2);
    EXPECT_EQ(SortNextViewModel::getCurrentIndexImgUrlWithIndex(1, items), items[1]->smallUrl);
    // Index 2 is one past the end of two items and -1 lies before the start; both must give an
    // empty string, not an out of range read.
    EXPECT_EQ(SortNextViewModel::getCurrentIndexImgUrlWithIndex(2, items), "");
    EXPECT_EQ(SortNextViewModel::getCurrentIndexImgUrlWithIndex(-1, items), "");
    // The declared pointer type matters: this compiles only while FeaturedSubGroupView converts to
    // SearchResultCustomView.
    std::shared_ptr<SearchResultCustomView> featured =
        FeaturedSubGroupView::initWithFrame(CGRectMake(0, 0, 375, 600));
    EXPECT_EQ(featured->frame(), CGRectMake(0, 0, 375, 600));
}

}  // namespace
}  // namespace mine_test
