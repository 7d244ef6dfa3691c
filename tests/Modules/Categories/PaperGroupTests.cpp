// The wallpaper group screen: the plain variant's header and grid geometry by screen class, paging to the
// last page and the toast on every scroll near the end (no move on), a failed page or first page asked
// again, the static detail presented on the view's list with page 1 of 1 and the opener's code, the way
// back (none into an ad cell), and the avatar variant's header and pushed avatar detail.

#include <gtest/gtest.h>

#include "Categories/PaperGroupViewController.hpp"
#include "CategoryScreenTestSupport.hpp"
#include "Detail/StaticPaperDetailViewController.hpp"

namespace {

// Shared setup for both variants of the group screen. The plain one keeps its list in paperGroupV
// and the avatar one in avatarView, so a test looks at the view that belongs to the variant it
// opened.
class PaperGroupTest : public CategoryScreenTest {
protected:
    // The two origin flags are set as opposites, so exactly one opener is in effect. Everything is
    // assigned before the push because the screen reads it while building its view. Unlike the
    // other fixtures, this one does not wait, so tests wait for items themselves.
    void open(bool fromBanner = true, bool avatar = false) {
        screen = std::make_shared<PaperGroupViewController>();
        screen->groupTitleStr = "夏日";
        screen->groupId = "g1";
        screen->isFromHomeBanner = fromBanner;
        screen->isFromHomeSort = !fromBanner;
        screen->isAvtar = avatar;
        push(screen);
    }
    // Dereferences without a check, so it is for the plain variant: in an avatar group paperGroupV
    // is null.
    PaperGroupView& group() { return *screen->paperGroupV; }

    std::shared_ptr<PaperGroupViewController> screen;
};

TEST_F(PaperGroupTest, TheGridLiesUnderTheHeaderWithTheGroupSizesOfEachScreen) {
    struct Case {
        const char* profile;
        CGFloat top;
        CGSize item;
    };
    // The width is (screen width - 39) / 3, so 375 gives 112, 414 gives 125 and 320 gives about
    // 93.67. The height is 185 / 113 of that, and the tall screens add 40: 125 * 185 / 113 + 40 is
    // about 244.65.
    for (const Case& c : {Case{"8", 64, {112, 183.36}}, Case{"x", 88, {112, 223.36}},
                          Case{"xr", 88, {125, 244.65}}, Case{"se", 64, {93.67, 153.35}}}) {
        SCOPED_TRACE(c.profile);
        useProfile(c.profile);
        open();
        waitForItems(group(), 18);
        const CGSize size = UIScreen::mainScreen().bounds().size;
        EXPECT_EQ(group().navLab->text(), "夏日");
        // The grid takes all the space below the header, for example 812 - 88 = 724 points on "x".
        EXPECT_EQ(group().collectionV->frame(), CGRectMake(0, c.top, size.width, size.height - c.top));
        const auto cell = group().collectionV->cellForItemAtIndexPath({0, 0});
        ASSERT_NE(cell, nullptr);
        // The expected sizes are rounded to two decimals, so the tolerance is half of the last
        // digit: 93.67 stands for 93.666...
        EXPECT_NEAR(cell->frame().size.width, c.item.width, 0.005);
        EXPECT_NEAR(cell->frame().size.height, c.item.height, 0.005);
        EXPECT_EQ(requestsFor("g1").back(), (ListRequest{"g1", 1, 18}));
    }
}

TEST_F(PaperGroupTest, PagesToTheTotalThenToastsOnEveryScrollNearTheEndWithoutAsking) {
    open();
    waitForItems(group(), 18);
    // Each scroll waits for the page it triggers, so the list grows by 18 at a time, from 18 to 36
    // to 54, and the three requests stay in order.
    scrollTo(group(), 300);
    waitForItems(group(), 36);
    scrollTo(group(), 2000);
    waitForItems(group(), 54);
    EXPECT_EQ(requestsFor("g1"), (std::vector<ListRequest>{{"g1", 1, 18}, {"g1", 2, 18}, {"g1", 3, 18}}));
    EXPECT_FALSE(onScreen("已经到底了~"));

    // The toast is cleared before each scroll, so the second position has to raise a new one.
    // isScrollToEnd is false again after each, which leaves the view ready to react to the next
    // scroll.
    for (CGFloat y : {4000.0, 4010.0}) {
        SVProgressHUD::reset();
        scrollTo(group(), y);
        EXPECT_TRUE(onScreen("已经到底了~")) << y;
        EXPECT_FALSE(group().isScrollToEnd);
    }
    scrollToBottom(group());
    // Allows time for a late request or a move to another screen. Neither may happen, since a
    // group has no next category to go to.
    advance(3);
    EXPECT_EQ(requestsFor("g1").size(), 3u);
    EXPECT_EQ(navigation->topViewController(), screen);
}

TEST_F(PaperGroupTest, AFailedPageIsAskedAgainAndAFailedFirstPageOnAPull) {
    // Set before opening so that the very first request fails.
    setFailing("g1", 1, true);
    open();
    // No items will come, so the wait is for the request to end. The null checks stand first
    // because the view and its grid may not exist yet when the condition is first evaluated.
    waitUntil([&] { return screen->paperGroupV && group().collectionV && !group().isRequesting(); });
    EXPECT_TRUE(group().dataMuArr->empty());
    // An empty grid has nothing to scroll. Vertical bouncing is what still lets the user pull it,
    // and the pull is how the first page is asked for again.
    EXPECT_TRUE(group().collectionV->alwaysBounceVertical);
    setFailing("g1", 1, false);
    // A negative offset is a pull below the top edge, and here it repeats the request for page 1.
    scrollTo(group(), -30);
    waitForItems(group(), 18);

    setFailing("g1", 2, true);
    scrollTo(group(), 300);
    waitForAnswer(group());
    EXPECT_FALSE(onScreen("已经到底了~"));
    // After the failure the counter is at the last page that loaded and the total is kept, so the
    // next scroll asks for page 2 again.
    EXPECT_EQ(group().page, 1);
    EXPECT_EQ(group().totalPageCount, 3);
    setFailing("g1", 2, false);
    scrollTo(group(), 310);
    waitForItems(group(), 36);
    // Pages 1 and 2 each appear twice, the failed attempt followed by the successful one.
    EXPECT_EQ(requestsFor("g1"),
              (std::vector<ListRequest>{{"g1", 1, 18}, {"g1", 1, 18}, {"g1", 2, 18}, {"g1", 2, 18}}));
}

TEST_F(PaperGroupTest, ATapPresentsTheStaticDetailOnPageOneOfOneWithTheOpenersCode) {
    for (bool fromBanner : {true, false}) {
        SCOPED_TRACE(fromBanner ? "banner" : "browser");
        open(fromBanner);
        waitForItems(group(), 18);
        // Measured before the tap, as the detail is to receive the frame the cell had when it was
        // touched.
        const CGRect cellFrame = frameInWindow(*group().collectionV->cellForItemAtIndexPath({0, 4}));
        tapCell(group().collectionV, 4);
        auto detail =
            std::dynamic_pointer_cast<StaticPaperDetailViewController>(navigation->presentedViewController());
        ASSERT_NE(detail, nullptr);
        EXPECT_EQ(detail->listDataMuArr, group().dataMuArr);
        EXPECT_EQ(detail->tapCurrentIndex, 4);
        // The detail is told page 1 of 1 whatever the group's own total is, so from its side there
        // is no further page.
        EXPECT_EQ(detail->page, 1);
        EXPECT_EQ(detail->totalPageCount, 1);
        // The opener shows in this code alone, 0 for the banner and 1 otherwise. comingType is 0
        // in both passes.
        EXPECT_EQ(detail->umengComingType, fromBanner ? 0 : 1);
        EXPECT_EQ(detail->comingType, 0);
        EXPECT_EQ(detail->showImgUrl, "src/g1-1-4");
        EXPECT_EQ(detail->seeCellFrame, cellFrame);
        // The frame is expected in the coordinates of the group view itself, so the cell's bounds
        // are converted to that view. The call precedes the lookup so that the cell is on screen
        // when it is fetched.
        const CGRect back = detail->tapBackToScrollCurrentIndex(7);
        const auto landed = group().collectionV->cellForItemAtIndexPath({0, 7});
        ASSERT_NE(landed, nullptr);
        EXPECT_EQ(back, landed->convertRectToView(landed->bounds(), &group()));
        // Removes the detail before the next pass, which would otherwise find the old one still
        // presented.
        navigation->dismissViewControllerAnimated(false);
        advance(1);
    }
}

TEST_F(PaperGroupTest, AReturnOnAnAdCellHasNoFrame) {
    auto& info = PublicUserInfo::getInfo();
    // Configured before opening, so the group view sets up its feed with these values.
    turnFeedAdsOn(info.staticpaperlistbualdfeedpear, info.staticpaperlistbualdfeedtype,
                  info.buald_staticpapergroup_feedid, info.buald_staticpapergroup_interval);
    open();
    waitForItems(group(), 18);
    ASSERT_NE(group().buadFeedMgr, nullptr);
    advance(1);
    // The ads have rendered by now, and this pass gives their slots ad cells before the test looks
    // one up.
    group().collectionV->layoutIfNeeded();
    ASSERT_TRUE(group().feedState.isHaveBuadFeed);
    auto adCell = std::dynamic_pointer_cast<StaticPaperCollectionViewCell>(
        group().collectionV->cellForItemAtIndexPath({0, 5}));
    ASSERT_NE(adCell, nullptr);
    // The ad uses the same cell class as a wallpaper, so this flag is what tells the two apart.
    EXPECT_TRUE(adCell->isShowBuadFeed);
    EXPECT_TRUE(
        InteractionTranslationViewController::isNotVisibleFrame(group().backFrameWithCurrentItemIndex(5)));
    // A negative index has no cell and gives the same not visible frame as an ad. Index 6, the
    // ordinary item right after the ad at 5, has a real one.
    EXPECT_TRUE(
        InteractionTranslationViewController::isNotVisibleFrame(group().backFrameWithCurrentItemIndex(-1)));
    EXPECT_FALSE(
        InteractionTranslationViewController::isNotVisibleFrame(group().backFrameWithCurrentItemIndex(6)));
}

TEST_F(PaperGroupTest, AnAvatarGroupShowsItsHeaderOverTheAvatarPageAndPushesTheAvatarDetail) {
    open(false, true);
    ASSERT_NE(screen->navView, nullptr);
    ASSERT_NE(screen->avatarView, nullptr);
    // The variants exclude each other: with the avatar page in place the plain group view is not
    // created.
    EXPECT_EQ(screen->paperGroupV, nullptr);
    EXPECT_EQ(screen->navView->navLab->text(), "夏日");
    EXPECT_EQ(screen->navView->frame(), CGRectMake(0, 0, 375, 88));
    // The avatar page starts where the 88 point header ends and fills the remaining 812 - 88 = 724
    // points.
    EXPECT_EQ(screen->avatarView->frame(), CGRectMake(0, 88, 375, 812 - 88));
    EXPECT_FALSE(screen->avatarView->isStaticSort);
    waitForItems(*screen->avatarView, 18);
    EXPECT_EQ(requestsFor("g1"), (std::vector<ListRequest>{{"g1", 1, 18}}));
    // The cells are square even on this tall screen, where a wallpaper cell of the same width
    // would be 223.36 high.
    EXPECT_EQ(screen->avatarView->collectionV->cellForItemAtIndexPath({0, 0})->frame().size,
              CGSizeMake(112, 112));

    tapCell(screen->avatarView->collectionV, 3);
    // The avatar detail is looked for on the navigation stack, while the plain variant's detail is
    // presented over it.
    auto detail = std::dynamic_pointer_cast<StaticPaperDetailViewController>(navigation->topViewController());
    ASSERT_NE(detail, nullptr);
    EXPECT_TRUE(detail->isAvatar);
    EXPECT_EQ(detail->page, 1);
    EXPECT_EQ(detail->totalPageCount, 1);
    // The detail works on the avatar page's own list, not on a copy.
    EXPECT_EQ(detail->listDataMuArr, screen->avatarView->dataMuArr);
    EXPECT_EQ(detail->tapCurrentIndex, 3);
}

}  // namespace
