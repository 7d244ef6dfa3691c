// The live sorts screen: "热门" first with id "1", one page per sort loading when first selected, the
// grid's geometry by screen class, paging to the last page with the end toast and the move to the next
// sort (none on the last), a failed page asked again, the live detail on a copy of the items with the
// sort's codes and the secret cover, and the way back (none into an ad cell).

#include <gtest/gtest.h>

#include "Categories/LiveGroupViewController.hpp"
#include "CategoryScreenTestSupport.hpp"
#include "Common/LivePaperCollectionViewCell.hpp"
#include "Detail/PhotoDetailViewController.hpp"
#include "UIKit/UIImageView.hpp"

namespace {

// Shared setup for the live screen. Tests change the server's answers (sorts, totals, secret,
// failing pages) through the base fixture and then drive the screen by scrolling, tapping or
// selectTitle.
class LiveGroupTest : public CategoryScreenTest {
protected:
    // Returns once the pager exists, which needs at least one sort in the answer. The test without
    // sorts therefore builds its screen by hand.
    void open() {
        screen = std::make_shared<LiveGroupViewController>();
        push(screen);
        waitUntil([&] { return screen->pageView != nullptr; });
    }
    LiveGroupSubPageView& pageAt(std::size_t i) { return *screen->liveViewMuArr.at(i); }
    // Moves the pager's content to the page and then sets the index, so that the visible page and
    // the selection agree. On a screen 375 wide, index 2 gives an offset of 750. The index is not
    // checked here, so it has to name an existing page.
    void selectTitle(NSInteger index) {
        auto& pager = *screen->pageView;
        pager.pageScrollView()->setContentOffset(CGPointMake(pager.bounds().size.width * CGFloat(index), 0));
        pager.setSelectedIndex(index);
    }

    std::shared_ptr<LiveGroupViewController> screen;
};

TEST_F(LiveGroupTest, HotLeadsTheSortsAndEachPageLoadsWhenFirstSelected) {
    sorts = {{"s1", "热门"},
             {"s2", "动漫"}};  // a server sort named like the fixed one stays a sort of its own
    open();
    EXPECT_EQ(screen->topNavV->navLab->text(), "动态壁纸");
    EXPECT_EQ(screen->liveTitleMuArr, (std::vector<std::string>{"热门", "热门", "动漫"}));
    EXPECT_EQ(screen->pageView->titles, screen->liveTitleMuArr);
    EXPECT_EQ(screen->pageView->topTitleLayoutType, 5);
    ASSERT_EQ(screen->liveViewMuArr.size(), 3u);
    // The two pages titled "热门" are told apart by their list ids: the fixed one asks with "1", the
    // server's with "s1".
    EXPECT_EQ(pageAt(0).listId, "1");
    EXPECT_EQ(pageAt(1).listId, "s1");

    waitForItems(pageAt(0), 12);
    EXPECT_EQ(requestsFor("1"), (std::vector<ListRequest>{{"1", 1, 12}}));
    // Page 1 exists from the start but has not been selected, so nothing has been asked for its
    // list.
    EXPECT_TRUE(requestsFor("s1").empty());
    selectTitle(2);
    waitForItems(pageAt(2), 12);
    EXPECT_EQ(screen->currentSubpageView.get(), &pageAt(2));
    selectTitle(0);
    // Going back to a page that is already loaded must not load it again. The half second that
    // follows gives a stray request time to show up in the count.
    selectTitle(2);
    advance(0.5);
    EXPECT_EQ(requestsFor("s2").size(), 1u);
    EXPECT_EQ(sortRequests, 1);

    // The back button pops the screen.
    screen->topNavV->backBtn->sendActionsForControlEvents(UIControlEventTouchUpInside);
    advance(1);
    EXPECT_EQ(navigation->topViewController(), root);
}

TEST_F(LiveGroupTest, GeometryFollowsTheScreenClass) {
    struct Case {
        const char* profile;
        CGFloat barTop, barHeight;
        CGSize item;
    };
    // Three columns fill the width with margins of 12 and gaps of 6: 24 + 3 * 113 + 12 = 375, and
    // on 320 the items share 284. The height is 185 / 113 of the width, and "x" adds 35, giving
    // 220. The bar is the top inset plus 44, so 44 + 44 = 88 or 20 + 44 = 64.
    for (const Case& c : {Case{"x", 44, 88, {113, 220}}, Case{"8", 20, 64, {113, 185}},
                          Case{"se", 20, 64, {284.0 / 3, 284.0 / 3 * 185 / 113}}}) {
        SCOPED_TRACE(c.profile);
        useProfile(c.profile);
        open();
        // Read after the profile switch, since the screen size differs from case to case.
        const CGSize size = UIScreen::mainScreen().bounds().size;
        EXPECT_EQ(screen->topNavV->frame(), CGRectMake(0, 0, size.width, c.barHeight));
        screen->topNavV->layoutIfNeeded();
        // Converting to a null view gives window coordinates, so the row is measured against the
        // screen and not against the bar that holds it.
        EXPECT_EQ(screen->topNavV->navView->convertRectToView(screen->topNavV->navView->bounds(), nullptr),
                  CGRectMake(0, c.barTop, size.width, 44));
        EXPECT_EQ(screen->pageView->frame(),
                  CGRectMake(0, c.barHeight, size.width, size.height - c.barHeight));
        // The page's frame is relative to the pager, whose top 40 points stay free above it. On a
        // screen 812 high with an 88 bar, 812 - 88 - 40 = 684 remain.
        EXPECT_EQ(pageAt(0).frame(), CGRectMake(0, 40, size.width, size.height - c.barHeight - 40));
        waitForItems(pageAt(0), 12);
        const auto cell = pageAt(0).collectionV->cellForItemAtIndexPath({0, 1});
        ASSERT_NE(cell, nullptr);
        EXPECT_NEAR(cell->frame().size.width, c.item.width, 0.01);
        EXPECT_NEAR(cell->frame().size.height, c.item.height, 0.01);
        // The second cell starts after the left margin, one item and one gap: 12 + 113 + 6 = 131
        // on the wider screens.
        EXPECT_NEAR(cell->frame().origin.x, 12 + cell->frame().size.width + 6, 0.01);
        EXPECT_EQ(cell->frame().origin.y, 0);
        EXPECT_EQ(cell->contentView()->layer()->cornerRadius(), 5);
    }
}

TEST_F(LiveGroupTest, PagesUpToTheTotalThenToastsAndMovesOnAfterItsDelayButNotFromTheLastSort) {
    open();
    auto& hot = pageAt(0);
    waitForItems(hot, 12);
    // Each scroll is followed by a wait for the new total of items, 12 more per page, so the next
    // scroll meets a list that has finished loading.
    scrollTo(hot, 200);
    waitForItems(hot, 24);
    scrollTo(hot, 900);
    waitForItems(hot, 36);
    EXPECT_EQ(requestsFor("1"), (std::vector<ListRequest>{{"1", 1, 12}, {"1", 2, 12}, {"1", 3, 12}}));
    EXPECT_EQ(hot.page, 3);
    EXPECT_FALSE(onScreen("已经到底了~"));

    // Past the total: the toast, no request (the counter still counts the attempt), and the list waits
    // at its bottom.
    scrollTo(hot, 1800);
    EXPECT_TRUE(onScreen("已经到底了~"));
    EXPECT_TRUE(hot.isGetToEnd);
    EXPECT_EQ(hot.page, 4);
    EXPECT_EQ(requestsFor("1").size(), 3u);
    scrollToBottom(hot);
    // The two steps bracket the delay: 0.05 before it runs out the pager still shows the first
    // sort, and 0.05 after it the second.
    advance(LiveGroupSubPageView::kAdvanceDelay - 0.05);
    EXPECT_EQ(screen->pageView->selectedIndex(), 0);
    advance(0.1);
    EXPECT_EQ(screen->pageView->selectedIndex(), 1);
    EXPECT_EQ(screen->currentSubpageView.get(), &pageAt(1));
    // Lets the first load of the new page finish before the test turns to another sort.
    waitForItems(pageAt(1), 12);

    // The last sort: its end toasts, but the pager stays.
    totals["s2"] = 1;
    // The page loads on its first selection, so the total of 1 set just above is the one it
    // receives.
    selectTitle(2);
    auto& last = pageAt(2);
    waitForItems(last, 12);
    // Clears the toast left by the first sort. Without this the check below could pass on the old
    // message.
    SVProgressHUD::reset();
    scrollTo(last, 300);
    EXPECT_TRUE(onScreen("已经到底了~"));
    scrollToBottom(last);
    advance(1);
    EXPECT_EQ(screen->pageView->selectedIndex(), 2);
}

TEST_F(LiveGroupTest, AnEndReachedOnASortTheUserHasLeftDoesNotMoveThePager) {
    // A single page makes the first sort end at once, so the scroll to the bottom below starts the
    // delayed move that the user then overtakes.
    totals["1"] = 1;
    open();
    auto& hot = pageAt(0);
    waitForItems(hot, 12);
    scrollTo(hot, 300);
    scrollToBottom(hot);
    // Before the delay runs out the user picks the next sort himself: it stays on show.
    selectTitle(1);
    advance(1);
    EXPECT_EQ(screen->pageView->selectedIndex(), 1);
    EXPECT_EQ(screen->currentSubpageView.get(), &pageAt(1));
    // The selection started this page's first load. Waiting for it keeps the answer from arriving
    // after the test is over.
    waitForAnswer(pageAt(1));
}

TEST_F(LiveGroupTest, AFailedPageIsNeitherTheEndNorAMoveOnAndIsAskedAgain) {
    open();
    auto& hot = pageAt(0);
    waitForItems(hot, 12);
    setFailing("1", 2, true);
    scrollTo(hot, 200);
    waitForAnswer(hot);
    // The counter is back at 1 after the failure, so the next attempt asks for page 2 again
    // instead of skipping to page 3. The known total of 3 is kept.
    EXPECT_EQ(hot.page, 1);
    EXPECT_EQ(hot.totalPageCount, 3);
    EXPECT_FALSE(hot.isScrollToEnd);
    EXPECT_FALSE(hot.isGetToEnd);
    // A second attempt that fails as well. Being at the bottom must not count as the end while
    // pages are still outstanding.
    scrollToBottom(hot);
    waitForAnswer(hot);
    advance(1);
    EXPECT_FALSE(onScreen("已经到底了~"));
    EXPECT_EQ(screen->pageView->selectedIndex(), 0);

    setFailing("1", 2, false);
    scrollTo(hot, 210);
    waitForItems(hot, 24);
    // Page 2 appears three times: two failed attempts and the one that succeeded.
    EXPECT_EQ(requestsFor("1"),
              (std::vector<ListRequest>{{"1", 1, 12}, {"1", 2, 12}, {"1", 2, 12}, {"1", 2, 12}}));
}

TEST_F(LiveGroupTest, ATapPresentsTheLiveDetailOnACopyWithTheSortsCodesAndTheWayBackFindsTheCell) {
    // Marks the item at index 4 as secret before the page loads, so the answer already contains
    // it.
    secret = {4};
    open();
    selectTitle(1);
    auto& page = pageAt(1);
    waitForItems(page, 12);

    // A secret item at index 4 wears the second cover.
    auto secretCell = std::dynamic_pointer_cast<LivePaperCollectionViewCell>(
        page.collectionV->cellForItemAtIndexPath({0, 4}));
    ASSERT_NE(secretCell, nullptr);
    EXPECT_TRUE(secretCell->isSecretPaper);
    EXPECT_EQ(secretCell->secretIndex, 2);
    // The last subview is drawn on top, so this is where a cover over the whole cell has to be.
    auto cover = std::dynamic_pointer_cast<UIImageView>(secretCell->contentView()->subviews().back());
    ASSERT_NE(cover, nullptr);
    EXPECT_EQ(cover->image()->name(), "secret_bg_img2");
    EXPECT_EQ(cover->frame(), secretCell->contentView()->bounds());

    // Taken before the tap, so that it records where the cell was when the detail was opened from
    // it.
    const CGRect cellFrame = frameInWindow(*secretCell);
    tapCell(page.collectionV, 4);
    auto detail = std::dynamic_pointer_cast<PhotoDetailViewController>(navigation->presentedViewController());
    ASSERT_NE(detail, nullptr);
    EXPECT_EQ(detail->currentItemIndex, 4);
    // Compares contents, not pointers: the detail keeps its own items, unlike the static detail,
    // which shares the page's list.
    EXPECT_EQ(detail->tagPhotoArr, *page.dataMuArr);
    EXPECT_EQ(detail->tagId, "hot");
    EXPECT_EQ(detail->comingType, 2);
    EXPECT_EQ(detail->page, 1);
    EXPECT_EQ(detail->totalPageCount, 3);
    EXPECT_EQ(detail->moduleType, "1");
    EXPECT_EQ(detail->moduleCode, "s1");
    EXPECT_EQ(detail->moduleTxt, "风景");
    EXPECT_EQ(detail->seeCellFrame, cellFrame);
    EXPECT_TRUE(detail->translationVCIsSecret);
    EXPECT_EQ(detail->translationVCSecretIndex, 2);

    // The next-page block asks nothing: the detail pages within the copy it holds.
    const auto asked = requestsFor("s1").size();
    detail->getNextDataArrBlock(true, 11);
    advance(1);
    EXPECT_EQ(requestsFor("s1").size(), asked);
    EXPECT_EQ(page.dataMuArr->size(), 12u);

    // Called before the cell lookup, since the grid may first have to scroll item 10 into view for
    // a cell to exist.
    const CGRect back = detail->tapBackToScrollCurrentIndex(10);
    const auto landed = page.collectionV->cellForItemAtIndexPath({0, 10});
    ASSERT_NE(landed, nullptr);
    EXPECT_EQ(back, landed->convertRectToView(landed->bounds(), screen->view().get()));
    // With 12 items the valid indices are 0 to 11, so these are the nearest values outside at
    // either end.
    for (NSInteger outside : {NSInteger(-1), NSInteger(12)})
        EXPECT_TRUE(InteractionTranslationViewController::isNotVisibleFrame(
            detail->tapBackToScrollCurrentIndex(outside)));
}

TEST_F(LiveGroupTest, FeedAdsTakeTheirSlotsAndAReturnOnAnAdCellHasNoFrame) {
    // The ad settings are in place before the screen opens, so the page finds them when it sets up
    // its feed.
    auto& info = PublicUserInfo::getInfo();
    turnFeedAdsOn(info.livepapermorefeedpear, info.livepapermorefeedtype, info.buald_livepapermore_feedid,
                  info.livepapermore_sholwintwerval);
    open();
    auto& page = pageAt(0);
    waitForItems(page, 12);
    ASSERT_NE(page.buadFeedMgr, nullptr);
    advance(1);  // the three ads render
    // Cell sizes depend on the rendered ads, so the layout is brought up to date before its
    // attributes are read.
    page.collectionV->layoutIfNeeded();
    ASSERT_TRUE(page.feedState.isHaveBuadFeed);
    const CGFloat adHeight = page.buadFeedMgr->getBuadNativeExpressViewsFirstObjectAdViewHeight();
    // An ad takes the full width between the margins, 375 - 24 = 351, and the height of the
    // rendered ad view. Slots 5 and 11 are six apart.
    EXPECT_EQ(page.collectionV->layoutAttributesForItemAtIndexPath({0, 5})->frame.size,
              CGSizeMake(375 - 24, adHeight));
    EXPECT_EQ(page.collectionV->layoutAttributesForItemAtIndexPath({0, 11})->frame.size,
              CGSizeMake(375 - 24, adHeight));
    // Index 5 is an ad and has no frame to return to, while its neighbour 6 is an ordinary item
    // and has one.
    EXPECT_TRUE(InteractionTranslationViewController::isNotVisibleFrame(screen->backFrameForDetailIndex(5)));
    EXPECT_FALSE(InteractionTranslationViewController::isNotVisibleFrame(screen->backFrameForDetailIndex(6)));
}

TEST_F(LiveGroupTest, NoSortsLeaveTheTitleBarOnly) {
    sorts.clear();
    // Built without open(), which would wait for a pager that does not come when there are no
    // sorts. The end of the sorts request is the signal to wait for instead.
    screen = std::make_shared<LiveGroupViewController>();
    push(screen);
    waitUntil([&] { return !screen->isRequestingSorts(); });
    advance(0.5);
    EXPECT_EQ(screen->pageView, nullptr);
    EXPECT_EQ(screen->view()->subviews().size(), 1u);
    // An empty answer is accepted as it is and does not lead to a second request.
    EXPECT_EQ(sortRequests, 1);
}

}  // namespace
