// The home page's static and avatar sections and its live/static switch, which the page itself never
// builds, driven directly: captions and "换一换" laid out from an unset anchor, the placeholders and their
// toast, paging and batches, the shared latch, the switch's frames and the static detail's way back.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Common/StaticPaperCollectionViewCell.hpp"
#include "Foundation/Scenario.hpp"
#include "Support/HomeViewTestSupport.hpp"

namespace {

using Events = std::vector<std::pair<std::string, std::string>>;

// Builds the static and avatar sections by hand on a loaded home page, mostly in a host view of
// their own, and drives them through the page's methods. A change action asks for the next list
// page, and the answer fills staticDataMuArr or avatarDataMuArr and brings up the grid; static
// pages add up, while an avatar batch replaces the one before. Both sections share
// isRequestNextPageFlag with the hot feed, and nothing is asked while it is set, so tests wait for
// it to clear before the next change. The last two tests turn feed ads on before the page is built
// and check which tiles become ad cells.
class HomeSectionsTest : public HomeViewTest {
protected:
    // The page built and loaded, with the sections' own superview beside it.
    void buildSections() {
        // The page comes first, because the host takes its width from it.
        buildAndLoad();
        host = std::make_shared<UIView>(CGRectMake(0, 0, view->bounds().size.width, 700));
        controller->view()->addSubview(host);
    }
    // Keeps just the change event in its logged order, so whatever else the page records does not
    // disturb the comparison.
    static Events changeEvents() {
        Events out;
        for (const auto& record : UmengAnalytics::recordedEvents())
            if (record.eventId == "FirstTabTapChangeEvent") out.emplace_back(record.eventId, record.label);
        return out;
    }
    void waitForStatic(std::size_t count) {
        // The count alone is not enough: an empty page leaves it as it was, so the third page in
        // the paging test is known to have arrived only by the cleared flag.
        waitUntil([&] { return view->staticDataMuArr->size() == count && !view->isRequestNextPageFlag; });
        advance(0);
    }
    // Static and avatar lists come from the same endpoint, so a test that uses both would see
    // their requests mixed here.
    std::vector<Request> listRequests() { return requestsFor("/api/categoryImage/detail.do"); }

    UIViewPtr host;
};

TEST_F(HomeSectionsTest, CaptionsAndChangeButtonsLayOutFromAnUnsetAnchor) {
    buildSections();
    view->createStaticViewWithSuperview(host);
    view->createAvatarViewWithSuperview(host);
    const CGFloat W = host->bounds().size.width;
    for (const auto& [label, change, icon, text] :
         {std::tuple{view->staticDesLab, view->staticChangeBtn, view->staticChangeIconBtn, "静态全面屏壁纸尽在这里~"},
          std::tuple{view->avatarDesLab, view->avatarChangeBtn, view->avatarChangeIconBtn,
                     "精选头像，再也不会头像荒了~"}}) {
        SCOPED_TRACE(text);
        ASSERT_TRUE(label && change && icon);
        EXPECT_EQ(label->text(), text);
        EXPECT_EQ(label->frame().origin, CGPointMake(12, 16)) << "no anchor: from the superview's top";
        EXPECT_EQ(change->currentTitle(), "换一换");
        // The pair is laid out from the right: the icon touches the host's edge, and the text
        // button ends where the icon begins.
        EXPECT_EQ(CGRectGetMaxX(icon->frame()), W);
        EXPECT_EQ(CGRectGetMaxX(change->frame()), icon->frame().origin.x);
        EXPECT_EQ(CGRectGetMidY(icon->frame()), CGRectGetMidY(label->frame()));
    }
    // A placed anchor moves the caption 16 points below it.
    view->liveLookMoreBtn = UIButton::buttonWithType(UIButtonType::Custom);
    view->liveLookMoreBtn->setFrame(CGRectMake(12, 100, 200, 38));
    // The anchor must be placed before the section is created again, since the caption's position
    // is worked out during that call.
    host->addSubview(view->liveLookMoreBtn);
    view->createStaticViewWithSuperview(host);
    // The anchor ends at 100 + 38 = 138, and 16 more give 154.
    EXPECT_EQ(view->staticDesLab->frame().origin.y, 154);
}

TEST_F(HomeSectionsTest, AnEmptyStaticSectionShowsNinePlaceholdersAndItsToast) {
    buildSections();
    view->createStaticCollectionViewAndRefreshWithSuperview(host);
    auto& grid = *view->staticCollectionView;
    grid.layoutIfNeeded();
    // With an empty list the grid still reports nine items, so index 4 below is a tile without a
    // wallpaper behind it.
    EXPECT_EQ(grid.numberOfItemsInSection(0), 9);
    EXPECT_FALSE(grid.isScrollEnabled());
    // The grid starts one full width to the right, out of sight, until the live/static switch
    // moves it in.
    EXPECT_EQ(grid.frame().origin, CGPointMake(host->bounds().size.width, 11.5));
    int taps = 0;
    // Takes arguments of any number and type, since the test only counts calls; a placeholder must
    // not reach this block.
    view->tapStaticCellSelectedBlock = [&](auto...) { ++taps; };
    grid.didSelectItem(grid, {0, 4});
    EXPECT_EQ(taps, 0);
    EXPECT_TRUE(onScreen("当前没有壁纸哦~"));
}

TEST_F(HomeSectionsTest, ChangeWithTheLatchSetLogsAndAsksNothing) {
    buildSections();
    view->createStaticViewWithSuperview(host);
    view->createAvatarViewWithSuperview(host);
    UmengAnalytics::clearRecordedEvents();
    // Set by hand to stand for a request under way, whichever section or feed started it.
    view->isRequestNextPageFlag = true;
    view->staticChangeBtn->sendActionsForControlEvents(UIControlEventTouchUpInside);
    // The icon is tapped here and the text button above, so both kinds of button are shown to lead
    // to the change action.
    view->avatarChangeIconBtn->sendActionsForControlEvents(UIControlEventTouchUpInside);
    advance(1);
    // Each tap logs the general event first and its section's own second, and does so before the
    // flag stops the request.
    EXPECT_EQ(changeEvents(), (Events{{"FirstTabTapChangeEvent", "点击换一批次数"},
                                      {"FirstTabTapChangeEvent", "点击静态壁纸换一批次数"},
                                      {"FirstTabTapChangeEvent", "点击换一批次数"},
                                      {"FirstTabTapChangeEvent", "点击头像换一批次数"}}));
    EXPECT_TRUE(listRequests().empty());
    // The counter must stay put too; had it moved, the next real change would skip a page.
    EXPECT_EQ(view->staticPage, 0);
}

TEST_F(HomeSectionsTest, StaticPagesAccumulateAndTheDetailReturnsToTheGrid) {
    // Set before the page is built. The backend's total is 2 pages, so 12 items a page make 24 in
    // all.
    staticListItems = 12;
    buildSections();
    view->createStaticViewWithSuperview(host);
    view->tapStaticChangeBtnAction();
    waitForStatic(12);
    ASSERT_TRUE(view->staticCollectionView) << "the answer builds the grid";
    EXPECT_EQ(view->staticCollectionView->superviewPtr(), host.get());
    view->tapStaticChangeBtnAction();
    waitForStatic(24);
    // The counter passes the total once (an empty page), then stops.
    view->tapStaticChangeBtnAction();
    waitForStatic(24);
    view->tapStaticChangeBtnAction();
    // Gives a fourth request time to show up before the list is read.
    advance(1);
    const auto asked = listRequests();
    // Four taps give three requests. After page 2 the counter equals the total of 2, so page 3 is
    // still asked and comes back empty; with the counter at 3 the last tap asks nothing.
    ASSERT_EQ(asked.size(), 3u);
    EXPECT_EQ(asked[0].page, "1");
    EXPECT_EQ(asked[0].pageSize, "12");
    EXPECT_EQ(asked[1].page, "2");
    EXPECT_EQ(asked[2].page, "3");
    EXPECT_EQ(view->staticPage, 3);
    EXPECT_FALSE(view->isRequestNextPageFlag) << "the hot feed's load-more stays possible";

    // A tap hands over the shared list; the return answers the cell of the index, or none.
    auto& grid = *view->staticCollectionView;
    // Brings the grid into view at a known size, so the layout below creates the cells that the
    // tap and the return need.
    grid.setFrame(CGRectMake(0, 0, host->bounds().size.width, 600));
    grid.layoutIfNeeded();
    SecondTabBarView::StaticItems handed;
    NSInteger index = -1;
    view->tapStaticCellSelectedBlock = [&](NSInteger i, const std::string& url, bool, NSInteger,
                                           SecondTabBarView::StaticItems items, int page, int total, CGRect frame,
                                           const UICollectionViewCellPtr& cell) {
        index = i;
        handed = items;
        EXPECT_EQ(url, (*items)[std::size_t(i)]->sourceUrl);
        // The page handed over is the counter as it stands, already past the total of 2 after the
        // empty answer.
        EXPECT_EQ(page, 3);
        EXPECT_EQ(total, 2);
        EXPECT_EQ(frame.size, cell->frame().size);
    };
    grid.didSelectItem(grid, {0, 1});
    EXPECT_EQ(index, 1);
    // The same shared list, not a copy, so the detail and the grid work on one set of items.
    EXPECT_EQ(handed, view->staticDataMuArr);
    // Item 20 needs no earlier scroll by the caller: the method brings its cell up and returns it,
    // and cellIndex proves it is the right one.
    auto cell = view->manualRefreshStaticCollectionViewWithCurrentItemIndex(20);
    ASSERT_TRUE(cell);
    EXPECT_EQ(std::static_pointer_cast<StaticPaperCollectionViewCell>(cell)->cellIndex, 20);
    // The valid indexes are 0 to 23, so one past the end and a negative one both give null instead
    // of a cell.
    EXPECT_FALSE(view->manualRefreshStaticCollectionViewWithCurrentItemIndex(24));
    EXPECT_FALSE(view->manualRefreshStaticCollectionViewWithCurrentItemIndex(-1));
}

TEST_F(HomeSectionsTest, TheAvatarSectionShowsNineOfEachBatchOfItsFirstCategory) {
    staticListItems = 18;
    buildSections();
    view->createAvatarViewWithSuperview(host);
    view->tapAvatarChangeBtnAction();
    waitUntil([&] { return view->avatarDataMuArr->size() == 18 && !view->isRequestNextPageFlag; });
    advance(0);
    EXPECT_EQ(view->avatarListId, "banner-0") << "the first avatar category";
    auto& grid = *view->avatarCollectionView;
    grid.layoutIfNeeded();
    // The batch holds 18 items, but the grid shows the first nine.
    EXPECT_EQ(grid.numberOfItemsInSection(0), 9);
    // A third of the page less 36, minus one point, and the avatar tiles are square. On a page 375
    // wide that is 339 / 3 - 1 = 112.
    const CGFloat s = (view->bounds().size.width - 36) / 3 - 1;
    EXPECT_EQ(grid.cellForItemAtIndexPath({0, 0})->frame().size, CGSizeMake(s, s));
    EXPECT_EQ(grid.frame().origin.y, CGRectGetMaxY(view->avatarDesLab->frame()) + 20);
    ASSERT_TRUE(view->avatarLookMoreBtn);
    EXPECT_EQ(view->avatarLookMoreBtn->frame(),
              CGRectMake(12, CGRectGetMaxY(grid.frame()) + 14, host->bounds().size.width - 24, 38));
    EXPECT_EQ(textsIn(*view->avatarLookMoreBtn), (std::vector<std::string>{"查看更多"}));

    // The next batch replaces the first.
    const auto first = (*view->avatarDataMuArr)[0]->sourceUrl;
    view->tapAvatarChangeBtnAction();
    // Both batches have 18 items, so the size cannot show that the second one arrived; the page
    // counter and the cleared flag do.
    waitUntil([&] { return view->avatarPage == 2 && !view->isRequestNextPageFlag; });
    EXPECT_EQ(view->avatarDataMuArr->size(), 18u);
    EXPECT_NE((*view->avatarDataMuArr)[0]->sourceUrl, first);
    const auto asked = listRequests();
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[1].list, "banner-0");
    EXPECT_EQ(asked[1].pageSize, "18");
    // The second batch reuses avatarListId, so the categories are not asked for again.
    EXPECT_EQ(requestsFor("/api/categoryImage/categoryInfo.do").size(), 2u) << "banners, then the avatar kinds once";
}

TEST_F(HomeSectionsTest, TheHotSwitchMovesTheFeedAndTheStaticGridSideBySide) {
    buildSections();
    const UIViewPtr content = view->contentSVContentV;
    ASSERT_TRUE(content);
    // Goes into the content view and not the host, so that both grids and the buttons are laid out
    // in the same coordinates.
    view->createStaticCollectionViewAndRefreshWithSuperview(content);
    view->livepaperHotBtn = UIButton::buttonWithType(UIButtonType::Custom);
    // The tag is what marks the live button; the static button is left without one, and the switch
    // treats it as the other side.
    view->livepaperHotBtn->tag = SecondTabBarView::kLiveHotBtnTag;
    view->livepaperHotBtn->setFrame(CGRectMake(12, 100, 60, 24));
    view->staticpaperHotBtn = UIButton::buttonWithType(UIButtonType::Custom);
    view->staticpaperHotBtn->setFrame(CGRectMake(90, 100, 60, 24));
    view->hotInstructBtn = UIButton::buttonWithType(UIButtonType::Custom);
    view->hotInstructBtn->setFrame(CGRectMake(34, 126, 15.5, 4.5));
    for (const auto& b : {view->livepaperHotBtn, view->staticpaperHotBtn, view->hotInstructBtn}) content->addSubview(b);
    const CGFloat W = view->bounds().size.width;

    view->tapHotBtnAction(*view->staticpaperHotBtn);
    EXPECT_TRUE(view->staticpaperHotBtn->isSelected());
    EXPECT_FALSE(view->livepaperHotBtn->isSelected());
    // The indicator ends at 126 + 4.5 = 130.5, and the grid begins 11.5 below that, at 142.
    EXPECT_EQ(view->staticCollectionView->frame().origin, CGPointMake(0, 142));
    // The feed makes room by moving one full width to the left, so the two grids stay next to each
    // other and never overlap.
    EXPECT_EQ(view->liveHotCollectView->frame().origin.x, -W);
    // The indicator is centred under the chosen button: 90 + 60 / 2 = 120 here, and 12 + 60 / 2 =
    // 42 after switching back.
    EXPECT_EQ(CGRectGetMidX(view->hotInstructBtn->frame()), 120);

    view->tapHotBtnAction(*view->livepaperHotBtn);
    EXPECT_EQ(view->liveHotCollectView->frame().origin.x, 0);
    EXPECT_EQ(view->staticCollectionView->frame().origin.x, W);
    EXPECT_EQ(view->staticCollectionView->frame().size.width, W);
    EXPECT_EQ(CGRectGetMidX(view->hotInstructBtn->frame()), 42);
}

TEST_F(HomeSectionsTest, TheStaticGridTakesTheHotFeedsAdSlots) {
    Scenario::clear();  // the ad stand-ins' defaults: three Pangle feed ads render within a second
    // Has to come before buildSections(), since the page asks for its ads while it loads.
    turnHotFeedAdsOn(5);
    staticListItems = 12;
    buildSections();
    advance(1);
    // If no ad was ready, no tile would become an ad cell and the slot checks would mean nothing,
    // so the test stops here.
    ASSERT_TRUE(view->isHaveBuadFeed);
    view->tapStaticChangeBtnAction();
    waitForStatic(12);
    auto& grid = *view->staticCollectionView;
    // Tall enough for the twelve cells to be laid out at once; cellForItemAtIndexPath finds no
    // cell for an item outside the visible part.
    grid.setFrame(CGRectMake(0, 0, host->bounds().size.width, 2000));
    grid.reloadData();
    grid.layoutIfNeeded();
    const CGFloat W = view->bounds().size.width;
    for (NSInteger i = 0; i < 12; ++i) {
        auto cell = std::dynamic_pointer_cast<StaticPaperCollectionViewCell>(grid.cellForItemAtIndexPath({0, i}));
        ASSERT_TRUE(cell) << i;
        // With an interval of 5, five wallpapers (0 to 4) come before the slot at 5, and five more
        // (6 to 10) before the one at 11.
        const bool slot = i == 5 || i == 11;
        EXPECT_EQ(cell->isShowBuadFeed, slot) << i;
        // An ad cell takes a row of its own, the page's width less 24, and the others a third. At
        // a width of 375 that is 351 against 112.
        EXPECT_EQ(cell->frame().size.width, slot ? W - 24 : (W - 36) / 3 - 1) << i;
        EXPECT_FALSE(cell->contentView()->subviews().empty()) << "no visible cell is left blank: " << i;
    }
    // Index 5 is inside the list, yet as an ad slot it gives null; its neighbour 4 still gives a
    // cell to zoom back to.
    EXPECT_FALSE(view->manualRefreshStaticCollectionViewWithCurrentItemIndex(5)) << "an ad cell has no frame";
    EXPECT_TRUE(view->manualRefreshStaticCollectionViewWithCurrentItemIndex(4));
}

TEST_F(HomeSectionsTest, ThePlaceholderTilesTakeTheAdSlotsToo) {
    Scenario::clear();  // the ad stand-ins' defaults: three Pangle feed ads render within a second
    turnHotFeedAdsOn(3);
    buildSections();
    advance(1);
    ASSERT_TRUE(view->isHaveBuadFeed);
    // Makes sure the tiles below are placeholders, as no static list has been asked for.
    ASSERT_TRUE(view->staticDataMuArr->empty());
    view->createStaticCollectionViewAndRefreshWithSuperview(host);
    auto& grid = *view->staticCollectionView;
    grid.setFrame(CGRectMake(0, 0, host->bounds().size.width, 2000));
    grid.reloadData();
    grid.layoutIfNeeded();
    // The slots are taken out of the nine tiles, not added to them.
    ASSERT_EQ(grid.numberOfItemsInSection(0), 9);
    const CGFloat W = view->bounds().size.width;
    // Interval 3 over the nine placeholders: slots 3 and 7.
    for (NSInteger i = 0; i < 9; ++i) {
        auto cell = std::dynamic_pointer_cast<StaticPaperCollectionViewCell>(grid.cellForItemAtIndexPath({0, i}));
        ASSERT_TRUE(cell) << i;
        // Three tiles (0 to 2) come before slot 3 and three more (4 to 6) before slot 7; the next
        // would be 11, beyond the last tile.
        const bool slot = i == 3 || i == 7;
        EXPECT_EQ(cell->isShowBuadFeed, slot) << i;
        EXPECT_EQ(cell->frame().size.width, slot ? W - 24 : (W - 36) / 3 - 1) << i;
    }
    // A tap on any tile, an ad slot's included, still finds no wallpaper.
    grid.didSelectItem(grid, {0, 3});
    EXPECT_TRUE(onScreen("当前没有壁纸哦~"));
}

}  // namespace
