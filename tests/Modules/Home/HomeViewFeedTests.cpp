// The home page's hot tags and hot live feed: the strip, paging to the end and past it, failed pages,
// a late answer for a tag no longer selected, feed-ad slots, the tap hand-over and the zoom-back cell.

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Common/LivePaperCollectionViewCell.hpp"
#include "Foundation/Scenario.hpp"
#include "Support/HomeViewTestSupport.hpp"

namespace {

// Drives the home view through the fixture's controllable backend and checks what the hot feed
// asks for, keeps and shows. Each test sets the backend's answers first, builds the view, then
// acts by scrolling, tapping or calling the view, and waits for the answer before checking.
// Selecting a tag or scrolling to the end sends a list request, whose items land in
// liveHotDataMuArr and from there in the grid. The page counter and the request latch must stay in
// step with that list. fromList tells which tag an item belongs to by finding the list's id
// between slashes in its visit URL.
bool fromList(const DodoRadaduSuperModelPtr& item, const std::string& list) {
    return item->visitUrl.find("/" + list + "/") != std::string::npos;
}

TEST_F(HomeViewTest, HotFeedPagesToTheEndAndAsksThePageAfterTheLastOnce) {
    totals["hot"] = 3;
    buildAndLoad();
    std::vector<std::string> titles;
    for (const auto& button : view->livepaperListBtnMuArr)
        titles.push_back(button->titleForState(UIControlStateNormal));
    EXPECT_EQ(titles, (std::vector<std::string>{"精选", "风景", "动漫", "萌宠"}));
    // The first tag is selected without a tap. The selected button takes no touches, so the tag
    // already shown can't be picked again.
    EXPECT_TRUE(view->livepaperListBtnMuArr[0]->isSelected());
    EXPECT_FALSE(view->livepaperListBtnMuArr[0]->isUserInteractionEnabled());
    EXPECT_TRUE(view->livepaperListBtnMuArr[1]->isUserInteractionEnabled());
    EXPECT_EQ(view->moduleCode, "hot");
    EXPECT_EQ(view->moduleTxt, "热门");
    const auto first = requestsFor("/liveWallpaper/list.do");
    // The live row asks the same address for its own list, so the feed's request has to be picked
    // out by list id rather than by position.
    const auto hot =
        std::find_if(first.begin(), first.end(), [](const Request& r) { return r.list == "hot"; });
    ASSERT_NE(hot, first.end());
    EXPECT_EQ(hot->pageSize, "24");
    // Buttons sit 16 apart from x = 12, each its title's width + 24.
    const CGRect b0 = view->livepaperListBtnMuArr[0]->frame();
    const CGRect b1 = view->livepaperListBtnMuArr[1]->frame();
    EXPECT_EQ(b0.origin.x, 12);
    EXPECT_EQ(b1.origin.x, CGRectGetMaxX(b0) + 16);
    EXPECT_EQ(b0.size.height, 30);

    // Page 1 came with the build, so the three scrolls ask for pages 2, 3 and 4. Only three pages
    // exist: page 4 adds no items, leaving 3 × 24 = 72, yet the counter still moves to 4.
    for (int attempt = 0; attempt < 3; ++attempt) {
        scrollFeedToEnd();
        // The latch is set by the scroll itself, before any answer, so further scroll events can't
        // ask for the same page twice.
        EXPECT_TRUE(view->isRequestNextPageFlag);
        waitForFeedAnswer();
    }
    EXPECT_EQ(pagesAsked("hot"), (std::vector<std::string>{"1", "2", "3", "4"}));
    EXPECT_EQ(view->liveHotDataMuArr.size(), 72u);
    EXPECT_EQ(view->liveHotPage, 4);
    EXPECT_EQ(view->liveHotCollectView->numberOfItemsInSection(0), 72);

    // At the end the latch stays set and nothing more is asked.
    scrollFeedToEnd();
    EXPECT_TRUE(view->isRequestNextPageFlag);
    scrollFeedToEnd();
    // A condition that is never true keeps the run loop going for the full 0.2 s, long enough for
    // a wrongly sent request to show up in the count below.
    RunLoop::main().waitFor([] { return false; }, 0.2);
    EXPECT_EQ(pagesAsked("hot").size(), 4u);
    EXPECT_FALSE(onScreen("当前没有动态壁纸哦~"));
}

TEST_F(HomeViewTest, FailedPageIsAskedAgainByTheNextScroll) {
    // Both pages fail from the start and are released one at a time, so each failure is followed
    // by a successful retry: 1, 1, 2, 2.
    failingPages = {{"hot", 1}, {"hot", 2}};
    build();
    // Wait for the request first: a counter of 0 could otherwise also mean that page 1 had not
    // been asked for yet.
    waitUntil([&] { return !pagesAsked("hot").empty() && !view->liveDataMuArr.empty(); });
    waitUntil([&] { return view->liveHotPage == 0; });
    // A first page that failed is not an empty list: the page counter is back where it was.
    EXPECT_TRUE(view->liveHotDataMuArr.empty());
    // The latch must be released on failure, or the next scroll would be ignored and the feed
    // would stay stuck.
    EXPECT_FALSE(view->isRequestNextPageFlag);
    EXPECT_EQ(view->liveHotCollectView->numberOfItemsInSection(0), SecondTabBarView::kPlaceholderCellCount);

    {
        // The inner block gives the mutex back before the scroll below sends a request and the
        // test waits for its answer.
        std::lock_guard lock(mutex);
        failingPages.erase({"hot", 1});
    }
    // The next scroll asks for the first page again.
    scrollFeedToEnd();
    waitForFeedAnswer();
    EXPECT_EQ(view->liveHotDataMuArr.size(), 24u);

    scrollFeedToEnd();
    waitForFeedAnswer();
    // Page 2 failed, so the counter falls back from 2 to 1 and the 24 items of page 1 stay.
    EXPECT_EQ(view->liveHotPage, 1);
    EXPECT_EQ(view->liveHotDataMuArr.size(), 24u);
    {
        std::lock_guard lock(mutex);
        failingPages.clear();
    }
    scrollFeedToEnd();
    waitForFeedAnswer();
    EXPECT_EQ(view->liveHotDataMuArr.size(), 48u);
    EXPECT_EQ(pagesAsked("hot"), (std::vector<std::string>{"1", "1", "2", "2"}));
}

TEST_F(HomeViewTest, LateAnswerForATagNoLongerSelectedIsDropped) {
    buildAndLoad();
    {
        std::lock_guard lock(mutex);
        // The hold must be in place before the tap, or the answer for t1 could arrive before the
        // tag is switched.
        heldList = "t1";
    }
    view->livepaperListBtnMuArr[1]->sendActionsForControlEvents(UIControlEventTouchDown);
    EXPECT_EQ(view->moduleCode, "t1");
    EXPECT_EQ(view->moduleTxt, "风景");
    EXPECT_TRUE(view->liveHotDataMuArr.empty());  // emptied on selection
    // The t1 request has to be at the backend before the switch; otherwise no late answer would
    // exist to be dropped.
    waitUntil([&] { return backend.arrivals() == 1; });

    view->livepaperListBtnMuArr[2]->sendActionsForControlEvents(UIControlEventTouchDown);
    EXPECT_EQ(view->livepaperListId, "t2");
    // Only t1 is held, so the answer for t2 overtakes it.
    waitUntil([&] { return view->liveHotDataMuArr.size() == 24; });
    EXPECT_EQ(pagesAsked("t2"), std::vector<std::string>{"1"});

    backend.openGate();
    // Give the held answer time to land; it must change nothing.
    RunLoop::main().waitFor([] { return false; }, 0.5);
    RunLoop::main().drain();
    EXPECT_EQ(view->liveHotDataMuArr.size(), 24u);
    // The size alone proves nothing, since a page of t1 also has 24 items; the URLs show whose
    // items they are.
    EXPECT_TRUE(std::all_of(view->liveHotDataMuArr.begin(), view->liveHotDataMuArr.end(),
                            [](const auto& item) { return fromList(item, "t2"); }));
    EXPECT_EQ(view->moduleCode, "t2");
    EXPECT_EQ(view->liveHotPage, 1);
    EXPECT_EQ(view->liveHotTotalPageCount, 3);
    EXPECT_TRUE(view->livepaperListBtnMuArr[2]->isSelected());
    EXPECT_FALSE(view->livepaperListBtnMuArr[1]->isSelected());
}

TEST_F(HomeViewTest, WithoutHotTagsTheFeedKeepsItsPlaceholders) {
    tags.clear();
    build();
    waitUntil(
        [&] { return !requestsFor("/liveWallpaper/getHotSyn.do").empty() && !view->liveDataMuArr.empty(); });
    // The wait above ends once the tag request is recorded, not answered. This pause lets the
    // empty answer arrive before the checks.
    RunLoop::main().waitFor([] { return false; }, 0.2);
    EXPECT_TRUE(view->livepaperListBtnMuArr.empty());
    EXPECT_TRUE(pagesAsked("hot").empty());
    EXPECT_EQ(view->liveHotCollectView->numberOfItemsInSection(0), 9);
    bool opened = false;
    view->tapLiveCellSelectedBlock = [&](auto&&...) { opened = true; };
    // A placeholder has no item behind it, so the tap must not reach the block and shows the toast
    // instead.
    view->liveHotCollectView->didSelectItem(*view->liveHotCollectView, NSIndexPath::indexPathForItem(0, 0));
    EXPECT_FALSE(opened);
    EXPECT_TRUE(onScreen("当前没有动态壁纸哦~"));
}

TEST_F(HomeViewTest, TapHandsACopyOfTheItemsAndTheCellOver) {
    buildAndLoad();
    auto& grid = *view->liveHotCollectView;
    grid.layoutIfNeeded();
    // Keeps the block's arguments by value, so they can be compared again after the feed has
    // changed.
    struct Opened {
        NSInteger index;
        std::string url;
        bool secret;
        NSInteger secretIndex;
        SecondTabBarView::LiveItems items;
        int page, total;
        CGRect frame;
        bool isLiveHot;
        UICollectionViewCellPtr cell;
    };
    std::vector<Opened> opened;
    view->tapLiveCellSelectedBlock = [&](NSInteger index, const std::string& url, bool secret,
                                         NSInteger secretIndex, SecondTabBarView::LiveItems items, int page,
                                         int total, CGRect frame, bool isLiveHot,
                                         const UICollectionViewCellPtr& cell) {
        opened.push_back(
            {index, url, secret, secretIndex, std::move(items), page, total, frame, isLiveHot, cell});
    };
    grid.didSelectItem(grid, NSIndexPath::indexPathForItem(1, 0));  // item 1 of a page is secret
    ASSERT_EQ(opened.size(), 1u);
    const auto& o = opened[0];
    EXPECT_EQ(o.index, 1);
    EXPECT_EQ(o.url, visitUrl("hot", 1, 1));
    EXPECT_TRUE(o.secret);
    EXPECT_EQ(o.secretIndex, 2);
    EXPECT_EQ(o.page, 1);
    EXPECT_EQ(o.total, 3);
    EXPECT_TRUE(o.isLiveHot);
    // Item 1 is in the middle column, at x = 12 + 112 + 7.5 = 131.5 in the grid. An origin of 0
    // shows that the frame handed over is not the cell's frame in grid coordinates.
    EXPECT_EQ(o.frame.origin.x, 0);
    EXPECT_EQ(o.frame.size.width, 112);
    ASSERT_TRUE(o.cell);
    EXPECT_EQ(o.cell, grid.cellForItemAtIndexPath(NSIndexPath::indexPathForItem(1, 0)));

    // The detail's items are its own: the feed growing or switching tags leaves them alone.
    ASSERT_EQ(o.items.size(), 24u);
    scrollFeedToEnd();
    waitForFeedAnswer();
    EXPECT_EQ(view->liveHotDataMuArr.size(), 48u);
    // Selecting another tag empties the feed's list at once, which would empty the detail's list
    // too if the two were shared.
    view->livepaperListBtnMuArr[1]->sendActionsForControlEvents(UIControlEventTouchDown);
    EXPECT_EQ(opened[0].items.size(), 24u);
    EXPECT_EQ(opened[0].items[1]->visitUrl, visitUrl("hot", 1, 1));
}

TEST_F(HomeViewTest, ZoomBackCentresTheItemAndAnswersItsCell) {
    buildAndLoad();
    scrollFeedToEnd();
    waitForFeedAnswer();
    ASSERT_EQ(view->liveHotDataMuArr.size(), 48u);
    auto& grid = *view->liveHotCollectView;

    // Item 30 is on the second page, in row 10 of three columns, so the grid has to scroll before
    // a cell for it exists.
    auto cell = view->manualRefreshLiveHotCollectionViewWithCurrentItemIndex(30);
    ASSERT_TRUE(cell);
    auto live = std::dynamic_pointer_cast<LivePaperCollectionViewCell>(cell);
    ASSERT_TRUE(live);
    EXPECT_EQ(live->cellIndex, 30);
    const CGFloat visibleMiddle = grid.contentOffset().y + grid.bounds().size.height / 2;
    EXPECT_NEAR(cell->frame().origin.y + cell->frame().size.height / 2, visibleMiddle, 0.5);

    // With 48 items the last index is 47, so 48 and −1 test both ends of the range.
    EXPECT_EQ(view->manualRefreshLiveHotCollectionViewWithCurrentItemIndex(48), nullptr);
    EXPECT_EQ(view->manualRefreshLiveHotCollectionViewWithCurrentItemIndex(-1), nullptr);

    // Items the grid has not loaded yet are reloaded before their index is used.
    auto extra = view->liveHotDataMuArr;
    view->liveHotDataMuArr.insert(view->liveHotDataMuArr.end(), extra.begin(), extra.begin() + 6);
    // The list now has 54 items while the grid still counts 48, so index 52 is valid only after a
    // reload.
    cell = view->manualRefreshLiveHotCollectionViewWithCurrentItemIndex(52);
    ASSERT_TRUE(cell);
    EXPECT_EQ(std::dynamic_pointer_cast<LivePaperCollectionViewCell>(cell)->cellIndex, 52);
}

TEST_F(HomeViewTest, FeedAdsCoverEverySixthItemFromTheFifthOnceRendered) {
    Scenario::clear();  // the ad stand-ins' defaults: three Pangle feed ads render within a second
    turnHotFeedAdsOn(5);
    buildAndLoad();
    ASSERT_TRUE(view->buadFeedMgr);
    EXPECT_FALSE(view->abuFeedMgr);
    auto& grid = *view->liveHotCollectView;
    grid.layoutIfNeeded();
    // Answers −1 × −1 when an item has no layout, so a missing item fails the comparison instead
    // of dereferencing null.
    auto size = [&](NSInteger i) {
        auto attributes = grid.layoutAttributesForItemAtIndexPath(NSIndexPath::indexPathForItem(i, 0));
        return attributes ? attributes->frame.size : CGSize{-1, -1};
    };
    EXPECT_EQ(size(5).width, 112);  // no slot before the three ads have rendered

    advance(1);
    ASSERT_TRUE(view->isHaveBuadFeed);
    // Sizes are read from the layout, so it has to run again after the ads render.
    grid.layoutIfNeeded();
    const CGFloat adHeight = view->buadFeedMgr->getBuadNativeExpressViewsFirstObjectAdViewHeight();
    ASSERT_GT(adHeight, 0);
    std::vector<NSInteger> adItems;
    // An ad fills the row between the 12 pt margins, 375 − 24 = 351, which tells it apart from a
    // 112 wide item.
    for (NSInteger i = 0; i < 24; ++i)
        if (size(i).width == 351) {
            adItems.push_back(i);
            EXPECT_EQ(size(i).height, adHeight);
        }
    // Four slots from three ads: the number of slots follows the items, not the ads loaded.
    EXPECT_EQ(adItems, (std::vector<NSInteger>{5, 11, 17, 23}));

    scrollFeedToEnd();
    waitForFeedAnswer();
    grid.layoutIfNeeded();
    adItems.clear();
    for (NSInteger i = 0; i < 48; ++i)
        if (size(i).width == 351) adItems.push_back(i);
    EXPECT_EQ(adItems, (std::vector<NSInteger>{5, 11, 17, 23, 29, 35, 41, 47}));
    // Repeated size questions give the same slots.
    grid.reloadData();
    // The reload makes the grid ask for every size again; item 29 must stay an ad and item 30 an
    // ordinary item.
    grid.layoutIfNeeded();
    EXPECT_EQ(size(29).width, 351);
    EXPECT_EQ(size(30).width, 112);

    // No visible cell is blank, and the ad cells show an ad.
    for (const auto& visible : grid.visibleCells()) {
        auto cell = std::static_pointer_cast<LivePaperCollectionViewCell>(visible);
        EXPECT_FALSE(cell->contentView()->subviews().empty()) << cell->cellIndex;
    }

    // The zoom back on an ad slot has no cell; its neighbour has one.
    EXPECT_EQ(view->manualRefreshLiveHotCollectionViewWithCurrentItemIndex(11), nullptr);
    auto neighbour = view->manualRefreshLiveHotCollectionViewWithCurrentItemIndex(10);
    ASSERT_TRUE(neighbour);
    EXPECT_FALSE(std::static_pointer_cast<LivePaperCollectionViewCell>(neighbour)->isShowBuadFeed);

    // Slots stay where they were chosen across a tag switch.
    view->livepaperListBtnMuArr[1]->sendActionsForControlEvents(UIControlEventTouchDown);
    // The tap empties the list, so a size of 24 can only mean that the new tag's first page is in.
    waitUntil([&] { return view->liveHotDataMuArr.size() == 24; });
    grid.layoutIfNeeded();
    EXPECT_EQ(size(5).width, 351);
    EXPECT_EQ(size(11).width, 351);
}

}  // namespace
