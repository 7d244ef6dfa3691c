// The wallpaper result grid: geometry by device, feed-ad slots by the server's interval, secret covers
// and the live badge, one browse report per cell configuration, the pull-up footer, taps, the bars of
// the types no screen uses, and the operations of the way back from the detail.

#include <gtest/gtest.h>

#include "MineShare/SearchResultCustomView.hpp"
#include "Modules/MineShare/Mine/MineTestSupport.hpp"
#include "SDKs/Ads/ABUAdSDKManager.hpp"
#include "UIKit/UICollectionViewCell.hpp"
#include "UIKit/UIImageView.hpp"

namespace mine_test {
namespace {

// Puts a result grid of a chosen type on a shown host, fills it with generated live items and
// checks what it lays out, draws, reports and hands back. A test sets the device profile and the
// feed-ad settings first, then calls makeGrid, which configures the view and passes the items
// through setItems; ads and footer movement need the clock advanced afterwards. Cells are read
// through the collection view, browse reports through the loopback backend, and next-page requests
// through the flags collected in pulls. Calling makeGrid again replaces both grid and host, so
// references from the earlier call must not be used after it.
class GridTest : public MineTest {
protected:
    // The grid is released before its host, and both before the base class drains the main run
    // loop, so queued work runs when this fixture no longer holds them.
    void TearDown() override {
        grid.reset();
        host.reset();
        MineTest::TearDown();
    }

    // A grid of the type over the whole screen of a shown host, configured, then given items.
    SearchResultCustomView& makeGrid(NSUInteger type, int itemCount, const std::vector<int>& secret = {}) {
        host = std::make_shared<UIViewController>();
        show(host);
        grid = SearchResultCustomView::initWithFrame(UIScreen::mainScreen().bounds());
        host->view()->addSubview(grid);
        // Type, host and title are in place before the configuration call, so that whatever it
        // builds can read them; the back bar's label, for instance, shows tagPhotoStr.
        grid->type = type;
        grid->superVC = host;
        grid->tagPhotoStr = "风景";
        grid->configUIInSearchResultView();
        // The block captures the fixture and appends to pulls, which nothing clears, so a test
        // that makes several grids would see their flags in one list. It is installed before the
        // items arrive, so no request from the grid goes unrecorded.
        grid->pullRequestNextPageBlock = [this](bool flag) { pulls.push_back(flag); };
        setItems(itemCount, secret);
        return *grid;
    }
    // Replaces the whole item list of the current grid, so a second call acts like more or fewer
    // items arriving while loaded ads are kept. With no items it returns before the refresh, which
    // leaves mainCV unbuilt on a new grid; the dereference below is therefore reached with items
    // only. The forced layout makes the cells exist at once.
    void setItems(int count, const std::vector<int>& secret = {}) {
        grid->resultDataArr = liveItems(count, secret);
        if (grid->resultDataArr.empty()) return;
        grid->createLivePhotoShowAndRefresh();
        grid->mainCV->layoutIfNeeded();
    }
    // Lays out first, because a reload may have left the old attributes in place. An item without
    // attributes gives a zero size, which differs from both the picture and the ad size, so
    // comparisons fail instead of crashing.
    CGSize sizeOf(NSInteger item) {
        grid->mainCV->layoutIfNeeded();
        auto attributes = grid->mainCV->layoutAttributesForItemAtIndexPath({0, item});
        return attributes ? attributes->frame.size : CGSizeZero;
    }
    // Gives null for an item that has no cell on screen, so callers assert the result before using
    // it.
    UICollectionViewCellPtr cellAt(NSInteger item) { return grid->mainCV->cellForItemAtIndexPath({0, item}); }
    // Lists the content's subviews from back to front. A view that is no image view, or one
    // without an image, becomes "?" instead of being skipped, so an unexpected layer still breaks
    // the comparison.
    static std::vector<std::string> imageNames(const UICollectionViewCellPtr& cell) {
        std::vector<std::string> names;
        for (const auto& view : cell->contentView()->subviews()) {
            auto image = std::dynamic_pointer_cast<UIImageView>(view);
            names.push_back(image && image->image() ? image->image()->name() : "?");
        }
        return names;
    }
    // Call it before makeGrid, since the ads are requested for a grid that finds the switch on.
    // Network type 0 selects the mediation manager and 1 the other one; both ids are filled so
    // that either can load. The interval stays a string because the tests also pass text that is
    // not a number.
    void feedOn(const std::string& interval, long networkType = 1) {
        auto& info = PublicUserInfo::getInfo();
        info.searchresultfeedpear = true;
        info.searchresultfeedtype = networkType;
        info.buad_homepageitem_feedId = "949000011";
        info.abualdfeedid = "102000011";
        info.papersShlowNum = interval;
    }
    // Asks the manager that feedState names. The pointer is not checked, so use this once a grid
    // has been made with the feed on and its ads have rendered; with the switch off neither
    // manager exists.
    float adHeight() const {
        return grid->feedState.isAbuFeedFlag
                   ? grid->abuFeedMgr->getABUFeedAdViewHeight()
                   : grid->buadFeedMgr->getBuadNativeExpressViewsFirstObjectAdViewHeight();
    }

    UIViewControllerPtr host;
    SearchResultCustomViewPtr grid;
    std::vector<bool> pulls;
};

// --- Geometry ---------------------------------------------------------------------------------------------

TEST_F(GridTest, ThreeColumnsOfPicturesWhoseHeightGrowsOnTallScreens) {
    // The expected heights repeat the float arithmetic, because eachCellSize is compared exactly.
    // 112 × 1.63717 is 183.36, and the tall device adds 40 to make 223.36.
    const struct {
        const char* device;
        float height;
    } cases[] = {{"8", 112.0f * float(1.6371681415929205)}, {"x", 112.0f * float(1.6371681415929205) + 40}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.device);
        // The profile has to be chosen before makeGrid, which takes its frame from the screen
        // bounds at that moment.
        useProfile(c.device);
        auto& view = makeGrid(SearchResultCustomView::kTypeCollect, 7);
        // Checks the table itself against the rounded figures. The device name is turned into a
        // string because comparing two char pointers would compare addresses.
        EXPECT_NEAR(c.height, c.device == std::string("8") ? 183.36 : 223.36, 0.01);
        EXPECT_EQ(view.eachCellSize, CGSizeMake(112, c.height));
        EXPECT_EQ(view.mainCV->frame(), view.bounds()) << "type 3 has no bar";
        EXPECT_FALSE(view.topSearchOrBackView);
        EXPECT_EQ(view.mainCV->contentInsetAdjustmentBehavior,
                  UIScrollViewContentInsetAdjustmentBehavior::Never);
        EXPECT_EQ(view.mainCV->numberOfItemsInSection(0), 7);

        // Items 0 and 1 share the first row and item 3 opens the second, so these three give both
        // gaps. Rows are exactly 6 apart. Across, 375 less two margins of 12 and three cells of
        // 112 leaves 15, or 7.5 for each of two gaps, hence the "at least 6" check.
        const auto first = cellAt(0), second = cellAt(1), fourth = cellAt(3);
        ASSERT_TRUE(first && second && fourth);
        EXPECT_EQ(first->frame(), CGRectMake(12, 12, 112, c.height));
        EXPECT_DOUBLE_EQ(fourth->frame().origin.y - CGRectGetMaxY(first->frame()), 6);
        EXPECT_GE(second->frame().origin.x - CGRectGetMaxX(first->frame()), 6);
        EXPECT_EQ(first->contentView()->layer()->cornerRadius(), 5);
        EXPECT_TRUE(first->contentView()->clipsToBounds());
        EXPECT_EQ(first->contentView()->subviews().front()->frame(), first->contentView()->bounds());

        ASSERT_TRUE(view.footer);
        EXPECT_EQ(view.footer->titleForState(RefreshState::Idle), "上拉刷新");
        EXPECT_EQ(view.footer->titleForState(RefreshState::Pulling), "上拉刷新");
        EXPECT_EQ(view.footer->titleForState(RefreshState::Refreshing), "正在刷新");
        EXPECT_EQ(view.footer->titleForState(RefreshState::NoMoreData), "已经到底了~");
    }
}

// Covers the three states in turn: nothing built, the empty image alone, and image and grid both
// alive with one of them hidden. The two views are kept and toggled, so a change here must hide
// one whenever it shows the other.
TEST_F(GridTest, NoItemsLeaveTheViewBlankUntilTheEmptyImageOrItemsCome) {
    auto& view = makeGrid(SearchResultCustomView::kTypeCollect, 0);
    EXPECT_FALSE(view.mainCV);
    EXPECT_FALSE(view.footer);
    EXPECT_TRUE(view.subviews().empty());

    view.createNullView();
    ASSERT_TRUE(view.resultNilIV);
    EXPECT_FALSE(view.resultNilIV->isHidden());
    EXPECT_EQ(view.resultNilIV->image()->name(), "searchResultNil");
    EXPECT_EQ(CGRectGetMidX(view.resultNilIV->frame()), CGRectGetMidX(view.bounds()));
    EXPECT_EQ(CGRectGetMidY(view.resultNilIV->frame()), CGRectGetMidY(view.bounds()));

    setItems(2);
    EXPECT_TRUE(view.resultNilIV->isHidden());
    ASSERT_TRUE(view.mainCV);
    EXPECT_FALSE(view.mainCV->isHidden());
    // Emptied again: the image over the grid, the grid hidden.
    view.createNullView();
    EXPECT_FALSE(view.resultNilIV->isHidden());
    EXPECT_TRUE(view.mainCV->isHidden());
    // The image view was made before the grid existed, so its place at the end of the subviews has
    // to be re-established when it is shown again.
    EXPECT_EQ(view.subviews().back(), view.resultNilIV);
}

// --- Feed ads ---------------------------------------------------------------------------------------------

TEST_F(GridTest, FeedAdSlotsFollowTheServerIntervalOnceTheAdsHaveRendered) {
    // With interval n, item i is a slot when (i + 1) is divisible by n + 1. For 6 that means 6, 13
    // and 20, as 7, 14 and 21 are multiples of 7. For 0 the divisor is 1, so every item is a slot.
    const struct {
        const char* interval;
        bool feedOn;
        long network;
        // An empty list has two readings: every item when the feed is on, and no item when it is
        // off. The loop handles the second case and continues before everyItem is worked out.
        std::vector<NSInteger> slots;  // among the first 22 items
    } cases[] = {
        {"6", true, 1, {6, 13, 20}}, {"6", true, 0, {6, 13, 20}},  // the mediation manager
        {"0", true, 1, {}},                                        // every item (checked below)
        {"abc", true, 1, {}},                                      // not a number: 0
        {"6", false, 1, {}},                                       // the switch off
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.interval) + (c.feedOn ? " on" : " off") + " network " +
                     std::to_string(c.network));
        // The user info and the ad SDK are shared by all rows, so both are reset; otherwise the
        // last row, with the switch off, would inherit the settings of the rows before it.
        PublicUserInfo::getInfo().resetAll();
        // The mediation SDK is set up at launch.
        ABUAdSDKManager::reset();
        ABUAdSDKManager::setupSDKWithAppId("5200001");
        if (c.feedOn) feedOn(c.interval, c.network);
        auto& view = makeGrid(SearchResultCustomView::kTypeCollect, 22);
        EXPECT_FALSE(view.feedState.isHaveBuadFeed);
        // Item 6 is a slot in every row with the feed on, so its picture size here shows that
        // slots wait for rendered ads and not just for the switch.
        EXPECT_EQ(sizeOf(6), view.eachCellSize) << "no slot before the ads render";

        advance(2);  // the three ads load and render; the grid reloads
        if (!c.feedOn) {
            EXPECT_FALSE(view.buadFeedMgr || view.abuFeedMgr);
            EXPECT_FALSE(view.feedState.isHaveBuadFeed);
            for (NSInteger i = 0; i < 22; ++i) EXPECT_EQ(sizeOf(i), view.eachCellSize) << i;
            continue;
        }
        ASSERT_TRUE(view.feedState.isHaveBuadFeed);
        EXPECT_EQ(view.feedState.isAbuFeedFlag, c.network == 0);
        // An ad cell takes the full row: 375 less the 12-point margin on both sides gives 351. Its
        // height comes from the rendered ad, so it is read after the clock has advanced.
        const CGSize adCell = CGSizeMake(375 - 24, adHeight());
        EXPECT_GT(adCell.height, 0);
        const bool everyItem = c.slots.empty();
        for (NSInteger i = 0; i < 22; ++i) {
            const bool slot = everyItem || std::find(c.slots.begin(), c.slots.end(), i) != c.slots.end();
            EXPECT_EQ(sizeOf(i), slot ? adCell : view.eachCellSize) << i;
        }
        // An ad cell shows one ad view instead of the wallpaper: no picture, no badge.
        const auto adCellView = cellAt(everyItem ? 0 : 6);
        ASSERT_TRUE(adCellView);
        ASSERT_EQ(adCellView->contentView()->subviews().size(), 1u);
        EXPECT_FALSE(std::dynamic_pointer_cast<UIImageView>(adCellView->contentView()->subviews()[0]));

        // More items later: the slots stay and the rule goes on.
        if (!everyItem) {
            // The list grows on the same grid, with no new ad load awaited. Item 27 is a slot
            // since 28 is a multiple of 7, while 26 stays a picture.
            setItems(30);
            EXPECT_EQ(sizeOf(6), adCell);
            EXPECT_EQ(sizeOf(27), adCell);
            EXPECT_EQ(sizeOf(26), view.eachCellSize);
        }
    }
}

TEST_F(GridTest, AdsRenderedBeforeAnyItemTakeTheirSlotsWhenTheGridIsBuilt) {
    // The switch is on before an empty grid is made, so the ads finish while there is no
    // collection view to reload. The loaded state must survive until items come; with interval 2
    // the slots are then items 2 and 5, and item 3 is a picture.
    feedOn("2");
    auto& view = makeGrid(SearchResultCustomView::kTypeCollect, 0);
    advance(2);
    EXPECT_TRUE(view.feedState.isHaveBuadFeed);
    EXPECT_FALSE(view.mainCV) << "still nothing to show";
    setItems(6);
    EXPECT_EQ(sizeOf(2), CGSizeMake(351, adHeight()));
    EXPECT_EQ(sizeOf(5), CGSizeMake(351, adHeight()));
    EXPECT_EQ(sizeOf(3), view.eachCellSize);
}

// --- Cells ------------------------------------------------------------------------------------------------

TEST_F(GridTest, SecretItemsShowTheirCoverByIndexUnderTheLiveBadge) {
    makeGrid(SearchResultCustomView::kTypeCollect, 6, {0, 1, 2, 4});
    const struct {
        NSInteger item;
        // Names run from back to front: picture, cover if secret, badge. The cover number is index
        // % 3 + 1, so item 2 gets 3 and item 4 wraps round to 2. It follows the position in the
        // whole list, not the count of secret items.
        std::vector<std::string> images;
    } cases[] = {
        {0, {"placeholder_img", "secret_bg_img1", "livepaper_flag_img"}},
        {1, {"placeholder_img", "secret_bg_img2", "livepaper_flag_img"}},
        {2, {"placeholder_img", "secret_bg_img3", "livepaper_flag_img"}},
        {3, {"placeholder_img", "livepaper_flag_img"}},
        {4, {"placeholder_img", "secret_bg_img2", "livepaper_flag_img"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item);
        const auto cell = cellAt(c.item);
        ASSERT_TRUE(cell);
        EXPECT_EQ(imageNames(cell), c.images);
        const auto& content = *cell->contentView();
        const auto& badge = content.subviews().back();
        const CGSize badgeSize = UIImage::imageNamed("livepaper_flag_img")->size();
        EXPECT_EQ(badge->frame(), CGRectMake(8, content.bounds().size.height - 8 - badgeSize.height,
                                             badgeSize.width, badgeSize.height));
        // Three layers mean that a cover is present; it must fill the content completely, or the
        // secret picture would show at its edges.
        if (c.images.size() == 3) {
            EXPECT_EQ(content.subviews()[1]->frame(), content.bounds());
        }
    }
}

TEST_F(GridTest, EveryConfigurationOfAnItemCellReportsABrowseAndAnItemWithoutIdReportsNone) {
    // Starts empty and assigns the list by hand, because setItems cannot produce an item without
    // an id.
    makeGrid(SearchResultCustomView::kTypeCollect, 0);
    auto items = liveItems(5);
    items.push_back(HotTagsModel::initWithImgTitleModel(liveItemJSON("")));
    grid->resultDataArr = items;
    grid->createLivePhotoShowAndRefresh();
    grid->mainCV->layoutIfNeeded();
    // Reports reach the backend asynchronously, so the test waits for the total first. The exact
    // count per id then catches a duplicate that a total alone would hide.
    waitUntil([&] { return browsed().size() >= 5; });
    for (int i = 0; i < 5; ++i) EXPECT_EQ(browseCount("L-" + std::to_string(i)), 1u) << i;
    // Whichever report arrived first is examined, so the key is checked against the imgId in the
    // same report and no arrival order is assumed.
    const auto first = backend.sentTo(kBrowsePath).front();
    EXPECT_EQ(first.field("action"), "2");
    EXPECT_EQ(first.field("statDataTypeKey"), "key-" + first.field("imgId"));
    EXPECT_EQ(first.field("statDataType"), "2");

    // Configured again (a reload, as a cell scrolled into view again): reported again.
    grid->createLivePhotoShowAndRefresh();
    grid->mainCV->layoutIfNeeded();
    // Ten is twice the five items that have an id; the sixth was configured again as well but adds
    // nothing to wait for.
    waitUntil([&] { return browsed().size() >= 10; });
    for (int i = 0; i < 5; ++i) EXPECT_EQ(browseCount("L-" + std::to_string(i)), 2u) << i;
    EXPECT_EQ(browseCount(""), 0u);
}

TEST_F(GridTest, ATapHandsTheHostTheItemForTypeThreeAndTheSecretDataForTheOthers) {
    auto& view = makeGrid(SearchResultCustomView::kTypeCollect, 4, {1});
    std::vector<std::tuple<NSInteger, std::optional<std::string>, CGRect, bool>> taps;
    view.tapCellSelectedBlock = [&](NSInteger i, const std::optional<std::string>& url, CGRect rect,
                                    const UICollectionViewCellPtr& cell) {
        taps.emplace_back(i, url, rect, cell != nullptr);
    };
    // The rect handed over has the cell's size at a zero origin. It is not a position on screen; a
    // caller that needs one has to convert it with the cell.
    const CGRect itemRect = CGRectMake(0, 0, view.eachCellSize.width, view.eachCellSize.height);
    const CGRect cell1 = frameInWindow(*cellAt(1));
    tapAt({CGRectGetMidX(cell1), CGRectGetMidY(cell1)});
    // Calls the delegate method directly, as a finger cannot reach item 9 of 4. The block still
    // runs, with no address, so a host must cope with an empty optional.
    view.mainCV->didSelectItem(*view.mainCV, {0, 9});  // no item there
    ASSERT_EQ(taps.size(), 2u);
    EXPECT_EQ(taps[0],
              std::make_tuple(NSInteger(1), std::optional<std::string>(pictureBase() + "/visit/L-1.jpg"),
                              itemRect, true));
    EXPECT_EQ(std::get<1>(taps[1]), std::nullopt);

    // Another type reports the index path, the rect and the secret flag with its cover number.
    auto& other = makeGrid(2, 5, {4});
    // For the secret item 4 the cover number is 4 % 3 + 1 = 2, the same rule the cells use. Item 3
    // is not secret and reports 1.
    std::vector<std::tuple<NSInteger, CGRect, bool, NSInteger>> searchTaps;
    other.tapSearchResultCellSelectBlock = [&](const NSIndexPath& path, CGRect rect, bool secret,
                                               NSInteger index) {
        searchTaps.emplace_back(path.item, rect, secret, index);
    };
    // Both blocks are installed on this grid, so the test proves that the type picks one of them
    // and not merely that the other was unset.
    bool typeThreeBlock = false;
    other.tapCellSelectedBlock = [&](NSInteger, const std::optional<std::string>&, CGRect,
                                     const UICollectionViewCellPtr&) { typeThreeBlock = true; };
    other.mainCV->didSelectItem(*other.mainCV, {0, 4});
    other.mainCV->didSelectItem(*other.mainCV, {0, 3});
    EXPECT_FALSE(typeThreeBlock);
    const CGRect rect = CGRectMake(0, 0, other.eachCellSize.width, other.eachCellSize.height);
    EXPECT_EQ(searchTaps, (std::vector<std::tuple<NSInteger, CGRect, bool, NSInteger>>{{4, rect, true, 2},
                                                                                       {3, rect, false, 1}}));
}

// --- Footer -----------------------------------------------------------------------------------------------

TEST_F(GridTest, TheFooterAsksTheHostUntilThereIsNoMoreData) {
    auto& view = makeGrid(SearchResultCustomView::kTypeCollect, 30);
    auto& cv = *view.mainCV;
    // The offset at which the last row rests on the bottom edge. Thirty items make ten rows, well
    // over the 812 points of the screen; without that surplus the drag below would not start from
    // a scrolled end.
    const CGFloat end = cv.contentSize().height - cv.bounds().size.height;
    ASSERT_GT(end, 0);
    cv.setContentOffset({0, end});
    advance(0.5);
    const CGPoint from{187, 700}, to{187, 300};
    drag(from, to);
    advance(1);
    // One pull gives one request, and this type passes true. The footer stays in Refreshing until
    // the host says that the page has ended.
    EXPECT_EQ(pulls, std::vector<bool>{true});
    EXPECT_EQ(view.footer->state(), RefreshState::Refreshing);
    view.endRefreshInNextPage();
    advance(1);
    EXPECT_EQ(view.footer->state(), RefreshState::Idle);

    // From code: the footer refreshes and then asks, once.
    view.requestNextPageInResultView();
    advance(1);
    EXPECT_EQ(pulls, (std::vector<bool>{true, true}));
    EXPECT_EQ(view.footer->state(), RefreshState::Refreshing);

    // Comes straight from Refreshing, without endRefreshInNextPage, so this call must also finish
    // the running refresh.
    view.noMoreDataInNextpage();
    advance(1);
    EXPECT_EQ(view.footer->state(), RefreshState::NoMoreData);
    EXPECT_EQ(view.footer->stateLabel()->text(), "已经到底了~");
    // Returns to the end of the content first, so the second drag repeats the gesture that asked
    // for a page earlier and differs in the footer's state only.
    cv.setContentOffset({0, cv.contentSize().height - cv.bounds().size.height});
    drag(from, to);
    advance(1);
    EXPECT_EQ(pulls.size(), 2u) << "no more pages are asked";
}

// Takes the same route through the footer as the collect type, but the block receives false; the
// flag depends on the type, not on how the refresh began.
TEST_F(GridTest, TheSearchTypeAsksForThePageWithNo) {
    auto& view = makeGrid(SearchResultCustomView::kTypeSearch, 3);
    view.requestNextPageInResultView();
    advance(1);
    EXPECT_EQ(pulls, std::vector<bool>{false});
}

// --- Bars of the other types ------------------------------------------------------------------------------

TEST_F(GridTest, BarsOfTheOtherTypesAndTheGridUnderThem) {
    const CGFloat width = 375;
    {
        SCOPED_TRACE("back bar");
        auto& view = makeGrid(2, 3);
        ASSERT_TRUE(view.topSearchOrBackView && view.backBtn && view.titleLab);
        // The bar is centred on y = 31: half of 35 is 17.5, so it runs from 13.5 to 48.5. The grid
        // starts at that lower edge and takes the remaining 763.5 of 812.
        EXPECT_EQ(view.topSearchOrBackView->frame(), CGRectMake(12, 31 - 17.5, width - 36, 35));
        const CGSize back = UIImage::imageNamed("blackback_img")->size();
        // The button is larger than its image by 24 across and 20 down, which widens the touch
        // area, and is centred in the bar's 35 points. Its frame, like the title's, is in the
        // bar's coordinates.
        EXPECT_EQ(view.backBtn->frame(),
                  CGRectMake(0, (35 - back.height - 20) / 2, back.width + 24, back.height + 20));
        EXPECT_EQ(view.titleLab->text(), "风景");
        EXPECT_DOUBLE_EQ(view.titleLab->frame().origin.x, CGRectGetMaxX(view.backBtn->frame()) + 10);
        EXPECT_DOUBLE_EQ(CGRectGetMaxX(view.titleLab->frame()), width - 36);
        EXPECT_EQ(view.mainCV->frame(), CGRectMake(0, 48.5, width, 812 - 48.5));
    }
    {
        SCOPED_TRACE("empty bar");
        auto& view = makeGrid(SearchResultCustomView::kTypeEmptyBar, 3);
        // The bar exists but is only 0.01 high, so the grid begins just under it by the same
        // layout rule. The grid's edges are compared with a tolerance because that fraction is not
        // exact in binary.
        EXPECT_EQ(view.topSearchOrBackView->frame(), CGRectMake(0, 0, width, 0.01));
        EXPECT_TRUE(view.topSearchOrBackView->subviews().empty());
        EXPECT_NEAR(view.mainCV->frame().origin.y, 0.01, 1e-9);
        EXPECT_NEAR(CGRectGetMaxY(view.mainCV->frame()), 812, 1e-9);
    }
    {
        SCOPED_TRACE("search bar");
        auto& view = makeGrid(SearchResultCustomView::kTypeSearch, 3);
        ASSERT_TRUE(view.searchTF && view.cancelBtn && view.searchIV);
        // This bar is centred on the same y = 31, but at 40 high it starts at 11. The cancel
        // button lies beside it and not inside, so its frame is measured in the grid view's
        // coordinates.
        const CGRect bar = view.topSearchOrBackView->frame();
        EXPECT_EQ(bar.size.height, 40);
        EXPECT_EQ(bar.origin.y, 31 - 20);
        EXPECT_DOUBLE_EQ(view.cancelBtn->frame().origin.x, CGRectGetMaxX(bar) + 12);
        EXPECT_DOUBLE_EQ(CGRectGetMaxX(view.cancelBtn->frame()), width - 12);
        EXPECT_EQ(view.cancelBtn->titleForState(UIControlStateNormal), "取消");
        EXPECT_EQ(view.topSearchOrBackView->layer()->cornerRadius(), 4);
        EXPECT_EQ(view.searchIV->frame().origin.x, 10);
        EXPECT_DOUBLE_EQ(view.searchTF->frame().origin.x, CGRectGetMaxX(view.searchIV->frame()) + 12);
        EXPECT_EQ(view.searchTF->attributedPlaceholder()->string(), "查看更多热搜词/搜索想要壁纸");
        EXPECT_EQ(view.searchTF->returnKeyType, UIReturnKeyType::Search);

        std::vector<std::string> searched;
        view.tapSearchTFDoneBtnBlock = [&](const std::string& text) { searched.push_back(text); };
        // Old text is put in first so that clearing on focus can be seen. The newline then plays
        // the return key: it triggers the search once and does not become part of the reported
        // text.
        view.searchTF->setText("旧词");
        ASSERT_TRUE(view.searchTF->becomeFirstResponder());
        EXPECT_EQ(view.searchTF->text(), "") << "beginning to edit clears the field";
        view.searchTF->insertText("海边");
        view.searchTF->insertText("\n");
        EXPECT_EQ(searched, std::vector<std::string>{"海边"});
        view.mainCV->setContentOffset({0, 5});
        EXPECT_FALSE(view.searchTF->isFirstResponder()) << "a scroll ends the editing";
    }
}

// --- The way back from the detail -------------------------------------------------------------------------

TEST_F(GridTest, TheWayBackCentresTheItemAndAnIndexWithoutItemGivesNothing) {
    auto& view = makeGrid(SearchResultCustomView::kTypeCollect, 40);
    // Covers below the range, exactly the item count, and far beyond it. All must be turned away
    // before any scrolling, which the unchanged offset afterwards confirms.
    for (NSInteger index : {NSInteger(-1), NSInteger(40), NSInteger(99)}) {
        SCOPED_TRACE(index);
        EXPECT_FALSE(view.manualRefreshCollectionViewWithCurrentItemIndex(index));
        EXPECT_EQ(view.detailBackToScrollListViewWithCurrentIndex(index), CGRectZero);
    }
    EXPECT_EQ(view.mainCV->contentOffset().y, 0) << "nothing moved";

    // Item 22 is in row 7, with its middle at 12 + 7 × 229.36 + 111.68 = 1729.2. Centring needs an
    // offset of 1323.2, which is inside the scrollable range; an item near either end could not be
    // centred.
    auto cell = view.manualRefreshCollectionViewWithCurrentItemIndex(22);
    ASSERT_TRUE(cell);
    EXPECT_EQ(view.mainCV->indexPathForCell(*cell)->item, 22);
    EXPECT_NEAR(CGRectGetMidY(cell->frame()) - view.mainCV->contentOffset().y, 812.0 / 2, 0.5);

    // The rect is relative to the visible area: (812 − 223.36) / 2 puts its top at 294.32. The
    // call also scrolls the grid to item 10, and the checks below rely on that offset.
    const CGRect back = view.detailBackToScrollListViewWithCurrentIndex(10);
    const auto tenth = cellAt(10);
    ASSERT_TRUE(tenth);
    EXPECT_EQ(back, CGRectMake(tenth->frame().origin.x, (812 - view.eachCellSize.height) / 2,
                               view.eachCellSize.width, view.eachCellSize.height));

    const CGRect rect = view.getRectFromIndexPath({0, 10});
    EXPECT_DOUBLE_EQ(rect.origin.y, tenth->frame().origin.y - view.mainCV->contentOffset().y);
    // Item 39 opens row 13, near 2994 in the content, far below what is visible while item 10 is
    // centred.
    EXPECT_EQ(view.getRectFromIndexPath({0, 39}), CGRectZero) << "not on screen";
}

TEST_F(GridTest, TheWayBackWithholdsAdCellsUntilTheNextDragBegins) {
    feedOn("6");
    auto& view = makeGrid(2, 20);
    advance(2);
    const CGSize adCell = CGSizeMake(351, adHeight());
    ASSERT_EQ(sizeOf(6), adCell);
    // Going back sets the flag, and while it is set the slots fall back to picture size although
    // the ads remain loaded.
    view.detailBackToScrollListViewWithCurrentIndex(3);
    EXPECT_TRUE(view.isFromDetailRefreshFlag);
    EXPECT_EQ(sizeOf(6), view.eachCellSize);
    // Invokes the drag callback directly, without a finger. Clearing the flag is enough to bring
    // the slot back: no time passes, so no new ad load is involved.
    view.mainCV->scrollViewWillBeginDraggingInCV(*view.mainCV);
    EXPECT_FALSE(view.isFromDetailRefreshFlag);
    EXPECT_TRUE(view.feedState.isHaveBuadFeed);
    EXPECT_EQ(sizeOf(6), adCell);
}

}  // namespace
}  // namespace mine_test
