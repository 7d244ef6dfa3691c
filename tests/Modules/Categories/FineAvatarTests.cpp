// The static and avatar category screen in its two modes: the built-in first page ahead of the
// categories of its slot, the grid's geometry (portrait or square) by screen class, the static detail
// presented with 3/3 and paging through the page, the avatar detail pushed with 5/5 when the home
// page's avatar button opened the screen, the way back, and the end toast with the move to the next
// category.

#include <gtest/gtest.h>

#include "Categories/FineAvatarViewController.hpp"
#include "CategoryScreenTestSupport.hpp"
#include "Detail/StaticPaperDetailViewController.hpp"

namespace {

// Shared setup for the tests below: open brings up one screen, and screen keeps it alive and
// reachable so a test can look into its pager and its pages. A second open in the same test
// replaces the screen held here.
class FineAvatarTest : public CategoryScreenTest {
protected:
    // Both flags are set before the push, so they are in place by the time the screen builds its
    // pager and pages.
    void open(bool isStaticSort, bool isFindComing = false) {
        screen = std::make_shared<FineAvatarViewController>();
        screen->isStaticSort = isStaticSort;
        screen->isFindComing = isFindComing;
        push(screen);
        // The pager appears some time after the push, and the pages are reached through the screen
        // once it exists, so open returns after it is there.
        waitUntil([&] { return screen->pageView != nullptr; });
    }
    // Uses at(), so an index past the last category throws instead of reading outside the array.
    FineAvatarSubPageView& pageAt(std::size_t i) { return *screen->staticpaperViewMuArr.at(i); }

    std::shared_ptr<FineAvatarViewController> screen;
};

TEST_F(FineAvatarTest, EachModeLeadsWithItsBuiltInListAndMeasuresItsItems) {
    struct Case {
        bool isStatic;
        const char* profile;
        const char* title;
        const char* first;
        const char* firstId;
        std::vector<std::string> categories;
        CGSize item;
    };
    // The widths follow from (screen width - 39) / 3: 375 gives 112 and 320 gives 281 / 3. A
    // static item is 185 / 113 times as high as wide, so 112 gives about 183.36, and the "x" row
    // adds 35 for about 218.36. An avatar stays square on both profiles, without that extra
    // height.
    const Case cases[] = {
        {true, "8", "静态壁纸", "热门", "hotStaticListId", {"风景", "萌宠"}, {112, 112.0 * 185 / 113}},
        {true, "x", "静态壁纸", "热门", "hotStaticListId", {"风景", "萌宠"}, {112, 112.0 * 185 / 113 + 35}},
        {true,
         "se",
         "静态壁纸",
         "热门",
         "hotStaticListId",
         {"风景", "萌宠"},
         {281.0 / 3, 281.0 / 3 * 185 / 113}},
        {false, "x", "精美头像", "精选", "featuredAvatarListId", {"情侣", "卡通"}, {112, 112}},
        {false, "8", "精美头像", "精选", "featuredAvatarListId", {"情侣", "卡通"}, {112, 112}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.profile) + (c.isStatic ? " static" : " avatar"));
        useProfile(c.profile);
        open(c.isStatic);
        EXPECT_EQ(screen->topNavV->navLab->text(), c.title);
        // The expected titles are the built-in one followed by the categories, for example "热门",
        // "风景", "萌宠" in static mode.
        std::vector<std::string> titles{c.first};
        titles.insert(titles.end(), c.categories.begin(), c.categories.end());
        EXPECT_EQ(screen->pageView->titles, titles);
        // The id is looked up under its settings key, so the test does not depend on the value
        // stored there.
        const std::string firstId = BuildSettings::string(c.firstId);
        EXPECT_EQ(pageAt(0).listId, firstId);
        waitForItems(pageAt(0), 18);
        // Three cases share one list id. Reading the latest request keeps the check valid even if
        // an earlier case has left its own request in the log.
        EXPECT_EQ(requestsFor(firstId).back(), (ListRequest{firstId, 1, 18}));
        const auto cell = pageAt(0).collectionV->cellForItemAtIndexPath({0, 0});
        ASSERT_NE(cell, nullptr);
        EXPECT_NEAR(cell->frame().size.width, c.item.width, 0.01);
        EXPECT_NEAR(cell->frame().size.height, c.item.height, 0.01);
    }
}

TEST_F(FineAvatarTest, AStaticItemIsPresentedWithItsCodesAndThePageStillPagesForTheDetail) {
    open(true);
    auto& page = pageAt(0);
    waitForItems(page, 18);
    tapCell(page.collectionV, 4);
    // The cast gives null both when nothing was presented and when some other controller was, so
    // the assertion below covers the two cases.
    auto detail =
        std::dynamic_pointer_cast<StaticPaperDetailViewController>(navigation->presentedViewController());
    ASSERT_NE(detail, nullptr);
    // dataMuArr is a pointer, so equality means that detail and page share one list. Items the
    // page loads later are therefore visible to the detail as well.
    EXPECT_EQ(detail->listDataMuArr, page.dataMuArr);
    EXPECT_EQ(detail->tapCurrentIndex, 4);
    EXPECT_EQ(detail->comingType, 3);
    EXPECT_EQ(detail->umengComingType, 3);
    EXPECT_FALSE(detail->isAvatar);
    EXPECT_EQ(detail->page, 1);
    EXPECT_EQ(detail->totalPageCount, 3);

    std::vector<std::pair<bool, int>> answers;
    ASSERT_TRUE(detail->nextPageBlock);
    // The detail asks for page 2 through the page that opened it. The answer arrives later, and
    // comparing the whole vector also shows that the callback had run just once by then. The
    // shared list then holds 2 * 18 = 36 items.
    detail->nextPageBlock(2, [&](bool ok, int total) { answers.push_back({ok, total}); });
    waitUntil([&] { return !answers.empty(); });
    EXPECT_EQ(answers, (std::vector<std::pair<bool, int>>{{true, 3}}));
    EXPECT_EQ(page.dataMuArr->size(), 36u);

    // Index 30 lies in the second page of items (18 to 35), so this step depends on the paging
    // above. The call comes before the cell lookup because a collection view has cells just for
    // items near the visible area.
    const CGRect back = detail->tapBackToScrollCurrentIndex(30);
    const auto landed = page.collectionV->cellForItemAtIndexPath({0, 30});
    ASSERT_NE(landed, nullptr);
    // The expected frame is the cell's origin converted to the screen's view, together with the
    // cell's own size.
    EXPECT_EQ(back,
              (CGRect{landed->convertPointToView(CGPointZero, screen->view().get()), landed->frame().size}));
    // With 36 items the last index is 35, so 36 is the first one outside the list and yields the
    // frame that stands for not visible.
    EXPECT_TRUE(
        InteractionTranslationViewController::isNotVisibleFrame(detail->tapBackToScrollCurrentIndex(36)));
}

TEST_F(FineAvatarTest, AnAvatarFromTheHomeButtonIsPushedWithFiveAndFive) {
    open(false, true);
    auto& page = pageAt(0);
    waitForItems(page, 18);
    tapCell(page.collectionV, 2);
    // A pushed detail is the top of the navigation stack, while a presented one would be found in
    // presentedViewController, which has to stay null here.
    auto detail = std::dynamic_pointer_cast<StaticPaperDetailViewController>(navigation->topViewController());
    ASSERT_NE(detail, nullptr);
    EXPECT_EQ(navigation->presentedViewController(), nullptr);
    EXPECT_TRUE(detail->isAvatar);
    EXPECT_EQ(detail->comingType, 5);
    EXPECT_EQ(detail->umengComingType, 5);
    EXPECT_EQ(detail->listDataMuArr, page.dataMuArr);
    EXPECT_EQ(detail->tapCurrentIndex, 2);
    // The pushed detail gets no callback for the way back, so the function is empty and must not
    // be called.
    EXPECT_FALSE(detail->tapBackToScrollCurrentIndex);
}

TEST_F(FineAvatarTest, TheEndOfACategoryToastsAndMovesOnToTheNext) {
    // Set before the screen opens, because the first answer already carries the total. With one
    // page in all, the first scroll near the end meets the end of the list.
    totals[BuildSettings::string("hotStaticListId")] = 1;
    open(true);
    auto& hot = pageAt(0);
    waitForItems(hot, 18);
    scrollTo(hot, 600);
    EXPECT_TRUE(onScreen("已经到底了~"));
    scrollToBottom(hot);
    // Steps just past the delay, after which the pager has moved from index 0 to index 1.
    advance(FineAvatarSubPageView::kAdvanceDelay + 0.05);
    EXPECT_EQ(screen->pageView->selectedIndex(), 1);
    waitForItems(pageAt(1), 18);
    // The move selects a page that had not been shown, and that page asks for its first 18 items
    // exactly once.
    EXPECT_EQ(requestsFor("c1"), (std::vector<ListRequest>{{"c1", 1, 18}}));
}

}  // namespace
