// The static-wallpaper tab against a loopback backend with canned answers: the categories and their
// titled pager, a category page's paging and the move to the next category at an exhausted list (and
// never at a failure), feed-ad slots, the tap that presents the static detail on the page's own list, the
// frame for the zoom back, and the network placeholder; the type switch's live-tag pages and their
// live detail.

#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "Common/LivePaperCollectionViewCell.hpp"
#include "Common/StaticPaperCollectionViewCell.hpp"
#include "Detail/PhotoDetailViewController.hpp"
#include "Detail/StaticPaperDetailViewController.hpp"
#include "Home/FirstTabBarView.hpp"
#include "Home/FirstTabBarViewController.hpp"
#include "Home/SecondTabBarSubPageView.hpp"
#include "Support/CannedListsTestSupport.hpp"
#include "UIKit/UINavigationController.hpp"
#include "UIKit/UITabBar.hpp"
#include "UIKit/UITabBarController.hpp"

namespace {

class StaticTabTest : public CannedListsTest {
protected:
    StaticTabTest() {
        // Category and hot-tag ids share the page counts ("hot" is the synthesised first tag).
        totals = {{"c1", 1}, {"c2", 3}, {"c3", 1}, {"hot", 2}};
        defaultTotal = 1;
    }
    void TearDown() override {
        RunLoop::main().drain();
        if (tabs) tabs->dismissViewControllerAnimated(false);
        CannedListsTest::TearDown();
    }

    // --- The canned backend -----------------------------------------------------------------------------
    std::optional<json> answer(const httplib::Request& request, httplib::Response& response) override {
        const std::string& path = request.path;
        if (path.ends_with("/api/categoryImage/categoryInfo.do")) {
            ++categoryRequests;
            if (failCategories) {
                response.status = 500;
                return std::nullopt;
            }
            return categoryInfo(categories);
        }
        if (path.ends_with("/api/categoryImage/detail.do")) {
            const std::string list = request.get_param_value("categoryId");
            if (emptyLists.count(list)) {
                // An answer without items that still names its pages.
                listRequests.push_back({list, std::stoi(request.get_param_value("page")), 18});
                return json{{"code", 0},
                            {"data", {{"list", json::array()}, {"totalPageCount", totals[list]}}}};
            }
            return pagedList(request, "categoryId", 18, listRequests, response, staticItem);
        }
        if (path.ends_with("/liveWallpaper/getHotSyn.do")) {
            json data = json::array();
            for (const auto& [id, name] : hotTags) data.push_back({{"syneretizeId", id}, {"name", name}});
            return json{{"code", 0}, {"data", data}};
        }
        if (path.ends_with("/liveWallpaper/syneretizeImgs.do"))
            return pagedList(request, "syneretizeId", 12, tagRequests, response,
                             [this](const std::string& tag, int page, int i) {
                                 const std::string id =
                                     tag + "-" + std::to_string(page) + "-" + std::to_string(i);
                                 return json{{"id", id},
                                             {"visitUrl", "vid/" + id},
                                             {"smallUrl", ""},
                                             {"slideAdType", secretTagItems ? "1" : "0"}};
                             });
        if (path.find("/lookup") != std::string::npos) {
            ++lookups;
            return json{{"resultCount", 1}, {"results", json::array({{{"version", "99.0"}}})}};
        }
        response.status = 404;
        return std::nullopt;
    }
    std::vector<ListRequest> tagRequestsFor(const std::string& tag) { return requestsIn(tagRequests, tag); }
    std::vector<ListRequest> requestsFor(const std::string& category) {
        return requestsIn(listRequests, category);
    }
    int lookupCount() {
        std::lock_guard lock(mutex);
        return lookups;
    }

    // --- The tab ----------------------------------------------------------------------------------------
    // The tab as the shell builds it: under a navigation controller in a tab bar controller.
    void showTab() {
        controller = std::make_shared<FirstTabBarViewController>();
        navigation = std::make_shared<UINavigationController>(controller);
        tabs = std::make_shared<UITabBarController>();
        tabs->setViewControllers({navigation});
        show(tabs);
    }
    FirstTabBarView& tab() { return *controller->firstTabBarV; }
    SecondTabBarSubPageView& pageAt(std::size_t index) { return *tab().staticpaperViewMuArr.at(index); }
    void waitForPager() {
        waitUntil([&] { return tab().staticpaperPageView != nullptr; });
    }
    // What a tap on a title does: the pages move to the title's page and the title is selected.
    void selectTitle(NSInteger index) {
        auto& pager = *tab().staticpaperPageView;
        pager.pageScrollView()->setContentOffset(CGPointMake(pager.bounds().size.width * CGFloat(index), 0));
        pager.setSelectedIndex(index);
    }

    Entries categories{{"c1", "风景"}, {"c2", "动漫"}, {"c3", "萌宠"}};
    std::vector<ListRequest> listRequests;
    Entries hotTags{{"T1", "风光"}, {"T2", "萌宠"}};
    std::vector<ListRequest> tagRequests;
    std::set<std::string> emptyLists;  // categories whose pages answer no items with their total
    bool secretTagItems = false;  // every live item of a tag is a secret one
    bool failCategories = false;
    int categoryRequests = 0;
    int lookups = 0;

    std::shared_ptr<FirstTabBarViewController> controller;
    std::shared_ptr<UINavigationController> navigation;
    std::shared_ptr<UITabBarController> tabs;
};

std::vector<std::string> events(const std::string& eventId) {
    std::vector<std::string> out;
    for (const auto& e : UmengAnalytics::recordedEvents())
        if (e.eventId == eventId) out.push_back(e.label);
    return out;
}

TEST_F(StaticTabTest, CategoriesMakeATitledPagerWhosePagesLoadWhenFirstSelected) {
    showTab();
    waitForPager();
    const auto& pager = *tab().staticpaperPageView;
    EXPECT_EQ(pager.titles, (std::vector<std::string>{"风景", "动漫", "萌宠"}));
    EXPECT_EQ(pager.topTitleLayoutType, 4);
    ASSERT_EQ(tab().staticpaperViewMuArr.size(), 3u);
    EXPECT_EQ(pageAt(1).listId, "c2");
    EXPECT_EQ(tab().currentSubPageView.get(), &pageAt(0));

    // Only the first page asks at once, for 18 items.
    waitForItems(pageAt(0), 18);
    EXPECT_EQ(requestsFor("c1"), (std::vector<ListRequest>{{"c1", 1, 18}}));
    EXPECT_TRUE(requestsFor("c2").empty());

    // A title selected for the first time loads its page; coming back does not ask again.
    selectTitle(1);
    waitForItems(pageAt(1), 18);
    EXPECT_EQ(tab().currentSubPageView.get(), &pageAt(1));
    selectTitle(0);
    selectTitle(1);
    advance(0.5);
    EXPECT_EQ(requestsFor("c1").size(), 1u);
    EXPECT_EQ(requestsFor("c2").size(), 1u);

    // Item sizes on 375 × 812: 113 × (185 + 35), three to a row inside 12-pt insets.
    const auto cell = pageAt(1).collectionV->cellForItemAtIndexPath({0, 1});
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->frame(), CGRectMake(12 + 113 + 6, 0, 113, 220));

    // Each appearance logs two events.
    controller->beginAppearanceTransition(false, false);
    controller->endAppearanceTransition();
    controller->beginAppearanceTransition(true, false);
    controller->endAppearanceTransition();
    EXPECT_EQ(events("TapEvent"), (std::vector<std::string>{"发现页面展示次数", "发现页面展示次数"}));
    EXPECT_EQ(events("FindpageShowEvent").size(), 2u);
}

TEST_F(StaticTabTest, GeometryFollowsTheScreenClass) {
    struct Case {
        std::string profile;
        CGFloat buttonTop, titleTop, pageTop, bottomAllowance;
    };
    for (const Case& c :
         {Case{"x", 56.5, 14, 60, 83}, Case{"8", 32.5, 12, 53, 49}, Case{"se", 32.5, 12, 53, 49}}) {
        SCOPED_TRACE(c.profile);
        useProfile(c.profile);
        showTab();
        waitForPager();
        const CGSize screen = UIScreen::mainScreen().bounds().size;
        EXPECT_EQ(tab().searchBarBtn->frame(), CGRectMake(12, c.buttonTop, screen.width - 24, 35));
        EXPECT_EQ(tab().paperGroupSV->frame(),
                  CGRectMake(0, c.buttonTop + 35, screen.width,
                             screen.height - c.bottomAllowance - c.buttonTop - 35));
        EXPECT_EQ(tab().staticpaperPageView->topScrollView()->frame().origin.y, c.titleTop);
        EXPECT_EQ(pageAt(0).frame().origin.y, c.pageTop);
        EXPECT_FALSE(tab().updownCarouselV->isUserInteractionEnabled());
        waitForAnswer(pageAt(0));
    }
}

TEST_F(StaticTabTest, AnExhaustedListMovesThePagerOnOnlyFromTheLastPageAndOnlyAfterItsDelay) {
    showTab();
    waitForPager();
    auto& first = pageAt(0);
    waitForItems(first, 18);

    // One page only: the load-more line finds the list exhausted and asks nothing, though the counter
    // counts the attempt; the bottom moves on.
    scrollTo(first, 400);
    EXPECT_TRUE(first.isGetToEnd);
    EXPECT_EQ(first.page, 2);
    scrollToBottom(first);
    advance(SecondTabBarSubPageView::kAdvanceDelay - 0.05);
    EXPECT_EQ(tab().staticpaperPageView->selectedIndex(), 0);
    advance(0.1);
    EXPECT_EQ(tab().staticpaperPageView->selectedIndex(), 1);
    EXPECT_EQ(tab().staticpaperPageView->pageScrollView()->contentOffset().x, tab().bounds().size.width);
    EXPECT_EQ(requestsFor("c1").size(), 1u);
    waitForItems(pageAt(1), 18);

    // The latch reopens 2 s later.
    EXPECT_TRUE(first.isScrollToEnd);
    advance(SecondTabBarSubPageView::kRearmDelay);
    EXPECT_FALSE(first.isScrollToEnd);
    EXPECT_EQ(first.page, 2);

    // Back on the exhausted page, its end moves the pager on again; each attempt grows the counter and
    // asks nothing.
    selectTitle(0);
    scrollTo(first, 0);
    scrollTo(first, 400);
    EXPECT_EQ(first.page, 3);
    scrollToBottom(first);
    advance(SecondTabBarSubPageView::kAdvanceDelay + 0.05);
    EXPECT_EQ(tab().staticpaperPageView->selectedIndex(), 1);
    EXPECT_EQ(requestsFor("c1").size(), 1u);
    advance(SecondTabBarSubPageView::kRearmDelay);

    // The last title: reaching the end arms and fires, but the pager stays.
    selectTitle(2);
    auto& last = pageAt(2);
    waitForItems(last, 18);
    scrollTo(last, 400);
    scrollToBottom(last);
    advance(1);
    EXPECT_EQ(tab().staticpaperPageView->selectedIndex(), 2);
}

TEST_F(StaticTabTest, AnEndReachedOnAPageTheUserHasLeftDoesNotMoveThePager) {
    showTab();
    waitForPager();
    auto& first = pageAt(0);
    waitForItems(first, 18);
    scrollTo(first, 400);
    scrollToBottom(first);
    // Before the delay runs out the user picks the second title himself.
    selectTitle(1);
    advance(1);
    EXPECT_EQ(tab().staticpaperPageView->selectedIndex(), 1);
    EXPECT_EQ(tab().currentSubPageView.get(), &pageAt(1));
    waitForAnswer(pageAt(1));
}

TEST_F(StaticTabTest, PagesAppendAndAFailedPageIsAskedAgainWithoutMovingOn) {
    showTab();
    waitForPager();
    selectTitle(1);
    auto& page = pageAt(1);
    waitForItems(page, 18);

    // Page 2 fails: nothing appended, the counter stays, the latch opens, and the pager does not move.
    setFailing("c2", 2, true);
    scrollTo(page, 400);
    waitForAnswer(page);
    EXPECT_EQ(page.dataMuArr->size(), 18u);
    EXPECT_EQ(page.page, 1);
    EXPECT_EQ(page.totalPageCount, 3);
    EXPECT_FALSE(page.isScrollToEnd);
    EXPECT_FALSE(page.isGetToEnd);
    // At the bottom the failed page is asked again (and fails again); the pager still stays.
    scrollToBottom(page);
    waitForAnswer(page);
    advance(1);
    EXPECT_EQ(tab().staticpaperPageView->selectedIndex(), 1);
    EXPECT_EQ(page.dataMuArr->size(), 18u);
    EXPECT_EQ(requestsFor("c2"), (std::vector<ListRequest>{{"c2", 1, 18}, {"c2", 2, 18}, {"c2", 2, 18}}));

    // The next scroll asks for page 2 once more, and it arrives behind the first 18.
    setFailing("c2", 2, false);
    scrollTo(page, 420);
    waitForItems(page, 36);
    EXPECT_EQ(page.page, 2);
    ASSERT_EQ(page.dataMuArr->size(), 36u);
    EXPECT_EQ((*page.dataMuArr)[18]->imgId, "c2-2-0");
    EXPECT_EQ(requestsFor("c2"),
              (std::vector<ListRequest>{{"c2", 1, 18}, {"c2", 2, 18}, {"c2", 2, 18}, {"c2", 2, 18}}));
    EXPECT_EQ(page.collectionV->numberOfItemsInSection(0), 36);
}

TEST_F(StaticTabTest, AFailedFirstPageIsAskedAgainOnTheNextSelectionOrPull) {
    setFailing("c2", 1, true);
    showTab();
    waitForPager();
    selectTitle(1);
    auto& page = pageAt(1);
    waitUntil([&] { return page.collectionV != nullptr && !page.isRequesting(); });
    EXPECT_TRUE(page.dataMuArr->empty());
    EXPECT_EQ(page.page, 0);
    EXPECT_FALSE(page.isRequestNetDataFlag);

    // Selected again: asked again (and failing again).
    selectTitle(0);
    selectTitle(1);
    waitUntil([&] { return requestsFor("c2").size() == 2 && !page.isRequesting(); });
    EXPECT_TRUE(page.dataMuArr->empty());
    EXPECT_EQ(tab().staticpaperPageView->selectedIndex(), 1);

    // The empty grid can be pulled, and a pull asks again; once the page is in, selections ask nothing.
    setFailing("c2", 1, false);
    EXPECT_TRUE(page.collectionV->alwaysBounceVertical);
    scrollTo(page, -30);
    waitForItems(page, 18);
    EXPECT_FALSE(page.collectionV->alwaysBounceVertical);
    selectTitle(0);
    selectTitle(1);
    advance(0.5);
    EXPECT_EQ(requestsFor("c2"), (std::vector<ListRequest>{{"c2", 1, 18}, {"c2", 1, 18}, {"c2", 1, 18}}));
    EXPECT_EQ(page.page, 1);
}

TEST_F(StaticTabTest, OnlyAFailedAnswerLetsAGridBePulled) {
    emptyLists = {"c2"};
    setFailing("c3", 1, true);
    showTab();
    waitForPager();
    auto& first = pageAt(0);
    waitForItems(first, 18);
    EXPECT_FALSE(first.collectionV->alwaysBounceVertical);

    // An answer without items that names three pages: an empty grid that cannot be pulled.
    selectTitle(1);
    auto& empty = pageAt(1);
    waitUntil([&] { return empty.collectionV != nullptr && !empty.isRequesting(); });
    EXPECT_TRUE(empty.dataMuArr->empty());
    EXPECT_EQ(empty.page, 1);
    EXPECT_EQ(empty.totalPageCount, 3);
    EXPECT_FALSE(empty.collectionV->alwaysBounceVertical);

    // A failed first page: the empty grid can be pulled, so that a pull asks again.
    selectTitle(2);
    auto& failed = pageAt(2);
    waitUntil([&] { return failed.collectionV != nullptr && !failed.isRequesting(); });
    EXPECT_EQ(failed.page, 0);
    EXPECT_TRUE(failed.collectionV->alwaysBounceVertical);
}

TEST_F(StaticTabTest, OnlyAMissingCategoryMakesNoPage) {
    // A category without an id keeps its title and its page.
    categories = {{"c1", "风景"}, {"", "无名"}, {"c3", "萌宠"}};
    showTab();
    waitForPager();
    ASSERT_EQ(tab().staticpaperViewMuArr.size(), 3u);
    EXPECT_EQ(tab().staticpaperPageView->titles, (std::vector<std::string>{"风景", "无名", "萌宠"}));
    EXPECT_EQ(pageAt(1).listId, "");
    EXPECT_EQ(pageAt(2).listId, "c3");
    waitForAnswer(pageAt(0));
}

TEST_F(StaticTabTest, MissingCategoryModelsMakeNoPages) {
    failCategories = true;
    showTab();
    waitUntil([&] { return categoryRequests == 1; });
    advance(0.5);
    auto& view = tab();
    ASSERT_EQ(view.staticpaperPageView, nullptr);
    auto named = std::make_shared<StaticPapersSuperModel>();
    named->imgId = "c1";
    auto unnamed = std::make_shared<StaticPapersSuperModel>();
    view.staticpaperDataMuArr = {named, nullptr, unnamed};
    view.staticpaperTitleMuArr = {"风景", "空", "无名", "多余"};
    view.createPageViewWithType(FirstTabBarView::kStaticCategoryType);
    ASSERT_NE(view.staticpaperPageView, nullptr);
    // The null model and the title without a model make no page; the model without an id does.
    EXPECT_EQ(view.staticpaperPageView->titles, (std::vector<std::string>{"风景", "无名"}));
    ASSERT_EQ(view.staticpaperViewMuArr.size(), 2u);
    EXPECT_EQ(view.staticpaperViewMuArr[1]->listId, "");
    waitForAnswer(pageAt(0));
}

TEST_F(StaticTabTest, FeedAdsTakeTheirSlotsOnceRenderedAndGiveNoFrameForTheZoomBack) {
    auto& info = PublicUserInfo::getInfo();
    info.findlivepapergroupfeedpear = true;
    info.findlivepapergroupfeedtype = 1;
    info.buald_livepapergroup_feedid = "949000001";
    info.find_livepapergroup_sholwintwerval = 5;
    showTab();
    waitForPager();
    auto& page = pageAt(0);
    waitForItems(page, 18);
    ASSERT_NE(page.buadFeedMgr, nullptr);
    EXPECT_FALSE(page.feedState.isHaveBuadFeed);
    EXPECT_EQ(page.collectionV->cellForItemAtIndexPath({0, 5})->frame().size, CGSizeMake(113, 220));

    advance(1);  // the three ads render
    page.collectionV->layoutIfNeeded();
    ASSERT_TRUE(page.feedState.isHaveBuadFeed);
    const CGFloat adHeight = page.buadFeedMgr->getBuadNativeExpressViewsFirstObjectAdViewHeight();
    EXPECT_GT(adHeight, 0);
    for (NSInteger slot : {5, 11, 17}) {
        SCOPED_TRACE(slot);
        const auto attributes = page.collectionV->layoutAttributesForItemAtIndexPath({0, slot});
        ASSERT_TRUE(attributes);
        EXPECT_EQ(attributes->frame.size, CGSizeMake(375 - 24, adHeight));
    }
    EXPECT_EQ(page.collectionV->layoutAttributesForItemAtIndexPath({0, 6})->frame.size, CGSizeMake(113, 220));
    auto adCell = std::dynamic_pointer_cast<StaticPaperCollectionViewCell>(
        page.collectionV->cellForItemAtIndexPath({0, 5}));
    ASSERT_NE(adCell, nullptr);
    EXPECT_TRUE(adCell->isShowBuadFeed);
    EXPECT_EQ(adCell->contentView()->subviews().size(), 1u);

    // The zoom back has no cell to land in for an ad slot, nor for an index beyond the list.
    EXPECT_TRUE(InteractionTranslationViewController::isNotVisibleFrame(
        tab().backGetScrollListViewWithCurretnItemIndex(11)));
    EXPECT_TRUE(InteractionTranslationViewController::isNotVisibleFrame(
        tab().backGetScrollListViewWithCurretnItemIndex(18)));
    const CGRect wallpaper = tab().backGetScrollListViewWithCurretnItemIndex(12);
    EXPECT_EQ(wallpaper.size, CGSizeMake(113, 220));
}

TEST_F(StaticTabTest, ATapPresentsTheStaticDetailOnThePagesOwnListAndTheWayBackFindsTheCell) {
    showTab();
    waitForPager();
    selectTitle(1);
    auto& page = pageAt(1);
    waitForItems(page, 18);

    const auto cell = page.collectionV->cellForItemAtIndexPath({0, 4});
    ASSERT_NE(cell, nullptr);
    const CGRect cellFrame = frameInWindow(*cell);
    tapAt(CGPointMake(CGRectGetMidX(cellFrame), CGRectGetMidY(cellFrame)));
    advance(1);

    auto detail = std::dynamic_pointer_cast<StaticPaperDetailViewController>(tabs->presentedViewController());
    ASSERT_NE(detail, nullptr);
    EXPECT_EQ(detail->listDataMuArr, page.dataMuArr);  // the same list, not a copy
    EXPECT_EQ(detail->tapCurrentIndex, 4);
    EXPECT_EQ(detail->showImgUrl, "src/c2-1-4");
    EXPECT_EQ(detail->seeCellFrame, cellFrame);
    EXPECT_EQ(detail->page, 1);
    EXPECT_EQ(detail->totalPageCount, 3);
    EXPECT_EQ(detail->comingType, 2);
    EXPECT_EQ(detail->umengComingType, 6);
    EXPECT_EQ(detail->listCategoryId, "c2");
    EXPECT_EQ(detail->listPageSize, 18);
    EXPECT_TRUE(tabs->tabBar()->isHidden());
    EXPECT_EQ(events("UmengSynPageEvent"), std::vector<std::string>{"点击静态壁纸合辑内容的次数"});

    // The detail pages through the page: the counters and the grid follow.
    std::vector<std::pair<bool, int>> answers;
    ASSERT_TRUE(detail->nextPageBlock);
    detail->nextPageBlock(2, [&](bool ok, int total) { answers.push_back({ok, total}); });
    waitUntil([&] { return !answers.empty(); });
    EXPECT_EQ(answers, (std::vector<std::pair<bool, int>>{{true, 3}}));
    EXPECT_EQ(page.dataMuArr->size(), 36u);
    EXPECT_EQ(page.page, 2);

    // A list grown behind the grid's back (a detail appending on its own) is reloaded before the index
    // is used.
    for (int i = 0; i < 6; ++i) page.dataMuArr->push_back(page.dataMuArr->front());
    const CGRect back = detail->tapBackToScrollCurrentIndex(37);
    EXPECT_FALSE(tabs->tabBar()->isHidden());
    EXPECT_EQ(page.collectionV->numberOfItemsInSection(0), 42);
    EXPECT_EQ(back.size, CGSizeMake(113, 220));
    const auto landed = page.collectionV->cellForItemAtIndexPath({0, 37});
    ASSERT_NE(landed, nullptr);
    EXPECT_EQ(back, landed->convertRectToView(landed->bounds(), &tab()));
    const CGRect grid = frameInWindow(*page.collectionV);
    EXPECT_NEAR(CGRectGetMidY(back), CGRectGetMidY(grid), 1);
    EXPECT_TRUE(
        InteractionTranslationViewController::isNotVisibleFrame(detail->tapBackToScrollCurrentIndex(42)));
}

TEST_F(StaticTabTest, WithoutNetworkThePlaceholderShowsAndItsRefreshBuildsTheTabWithoutAVersionCheck) {
    PublicUserInfo::getInfo().versionupdatepear = true;
    Reachability::setStatusOverride(NotReachable);
    showTab();
    advance(0.5);
    ASSERT_NE(tab().nullView, nullptr);
    EXPECT_FALSE(tab().nullView->isHidden());
    EXPECT_EQ(tab().searchBarBtn, nullptr);
    EXPECT_EQ(categoryRequests, 0);

    Reachability::setStatusOverride(ReachableViaWiFi);
    tab().nullView->tapRefreshBtnAction(*tab().nullView->refreshBtn);
    waitForPager();
    EXPECT_TRUE(tab().nullView->isHidden());
    EXPECT_NE(tab().searchBarBtn, nullptr);
    waitForItems(pageAt(0), 18);
    EXPECT_FALSE(NSUserDefaults::standardUserDefaults().boolForKey(FirstTabBarView::kCheckNewVersionKey));
    EXPECT_EQ(lookupCount(), 0);
}

TEST_F(StaticTabTest, AFailedCategoryRequestShowsThePlaceholderWhoseRefreshAsksAgain) {
    failCategories = true;
    showTab();
    waitUntil([&] { return !tab().isRequestingCategories(); });
    ASSERT_NE(tab().nullView, nullptr);
    EXPECT_FALSE(tab().nullView->isHidden());
    EXPECT_EQ(tab().staticpaperPageView, nullptr);

    {
        std::lock_guard lock(mutex);
        failCategories = false;
    }
    tab().nullView->tapRefreshBtnAction(*tab().nullView->refreshBtn);
    waitForPager();
    EXPECT_TRUE(tab().nullView->isHidden());
    EXPECT_EQ(categoryRequests, 2);
    waitForItems(pageAt(0), 18);
}

TEST_F(StaticTabTest, TheVersionCheckRunsOncePerLaunchAcrossTabViews) {
    PublicUserInfo::getInfo().versionupdatepear = true;
    showTab();
    waitUntil([&] { return tab().versionUpdateV != nullptr; });
    EXPECT_TRUE(NSUserDefaults::standardUserDefaults().boolForKey(FirstTabBarView::kCheckNewVersionKey));
    EXPECT_EQ(tab().versionUpdateV->superview().get(), &tab());

    auto second = FirstTabBarView::initWithFrame(UIScreen::mainScreen().bounds(), nullptr);
    waitUntil([&] { return second->staticpaperPageView != nullptr; });
    waitForAnswer(*second->staticpaperViewMuArr.front());
    waitForPager();
    waitForAnswer(pageAt(0));
    EXPECT_EQ(lookupCount(), 1);
    EXPECT_EQ(second->versionUpdateV, nullptr);
}

// --- The type switch (built only by its own call) ------------------------------------------------------------

TEST_F(StaticTabTest, TheTypeSwitchShowsTheSelectedTypesPager) {
    showTab();
    waitForPager();
    auto& view = tab();
    view.createLivePaperOrStaticPaperUIWithSuperview(controller->firstTabBarV);
    ASSERT_TRUE(view.staticpaperBtn && view.avatarBtn);
    EXPECT_FALSE(view.livepaperBtn) << "no live button is made";
    EXPECT_TRUE(view.staticpaperBtn->isSelected());
    EXPECT_EQ(view.staticpaperBtn->frame().origin,
              CGPointMake(12, CGRectGetMaxY(view.searchBarBtn->frame()) + 14.5));
    EXPECT_EQ(view.avatarBtn->frame().origin.x, 12 + view.staticpaperBtn->frame().size.width + 22);
    EXPECT_EQ(CGRectGetMidY(view.avatarBtn->frame()), CGRectGetMidY(view.staticpaperBtn->frame()));
    const CGFloat W = view.bounds().size.width;

    // The first avatar tap asks for the avatar categories once and shows their pager at one width.
    const int asked = categoryRequests;
    view.avatarBtn->sendActionsForControlEvents(UIControlEventTouchUpInside);
    EXPECT_EQ(view.paperType, 2);
    EXPECT_TRUE(view.avatarBtn->isSelected());
    EXPECT_FALSE(view.staticpaperBtn->isSelected());
    EXPECT_EQ(view.paperGroupSV->contentOffset(), CGPointMake(W, 0));
    waitUntil([&] { return view.avatarPageView != nullptr; });
    EXPECT_EQ(categoryRequests, asked + 1);
    EXPECT_EQ(view.avatarPageView->frame().origin.x, W);
    ASSERT_EQ(view.avatarViewMuArr.size(), 3u);
    auto& avatarPage = *view.avatarViewMuArr[0];
    EXPECT_EQ(avatarPage.subPageViewType, SecondTabBarSubPageView::kTypeAvatarCategory);
    EXPECT_EQ(view.currentSubPageView.get(), &avatarPage);
    waitForItems(avatarPage, 18);
    const auto cell = avatarPage.collectionV->cellForItemAtIndexPath({0, 0});
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->frame().size, CGSizeMake(113, 113));

    // Back to static: offset 0 and the static page is current again; a second avatar tap asks nothing.
    view.staticpaperBtn->sendActionsForControlEvents(UIControlEventTouchUpInside);
    EXPECT_EQ(view.paperGroupSV->contentOffset(), CGPointMake(0, 0));
    EXPECT_EQ(view.currentSubPageView.get(), &pageAt(0));
    EXPECT_FALSE(view.staticpaperPageView->isHidden());
    view.avatarBtn->sendActionsForControlEvents(UIControlEventTouchUpInside);
    advance(0.5);
    EXPECT_EQ(categoryRequests, asked + 1);
}

TEST_F(StaticTabTest, AnAvatarOfTheSwitchIsPushedAndALiveTagItemPresented) {
    showTab();
    waitForPager();
    auto& view = tab();
    view.createLivePaperOrStaticPaperUIWithSuperview(controller->firstTabBarV);
    view.avatarBtn->sendActionsForControlEvents(UIControlEventTouchUpInside);
    waitUntil([&] { return view.avatarPageView != nullptr; });
    auto& avatarPage = *view.avatarViewMuArr[0];
    waitForItems(avatarPage, 18);
    UmengAnalytics::clearRecordedEvents();
    avatarPage.collectionV->didSelectItem(*avatarPage.collectionV, {0, 2});
    advance(1);
    auto detail = std::dynamic_pointer_cast<StaticPaperDetailViewController>(navigation->topViewController());
    ASSERT_TRUE(detail);
    EXPECT_TRUE(detail->isAvatar);
    EXPECT_EQ(detail->umengComingType, 7);
    EXPECT_EQ(detail->tapCurrentIndex, 2);
    EXPECT_EQ(detail->listDataMuArr, avatarPage.dataMuArr);
    EXPECT_TRUE(detail->nextPageBlock) << "the detail pages the avatar page's own list";
    EXPECT_EQ(events("UmengSynPageEvent"), (std::vector<std::string>{"点击头像合辑内容的次数"}));
    navigation->popViewControllerAnimated(false);
    advance(1);

    // A live tag's item: the live detail on a copy, with a next-page block that does nothing.
    std::vector<DodoRadaduSuperModelPtr> items;
    for (int i = 0; i < 3; ++i) {
        auto item = std::make_shared<DodoRadaduSuperModel>();
        item->visitUrl = "https://cdn.test/v" + std::to_string(i) + ".mp4";
        items.push_back(item);
    }
    UmengAnalytics::clearRecordedEvents();
    controller->tapLivePaperDetailWithCurrentIndex(1, items[1]->visitUrl, CGRectMake(0, 0, 100, 160), false, 0,
                                                   items, 1, 4);
    auto live = std::dynamic_pointer_cast<PhotoDetailViewController>(tabs->presentedViewController());
    ASSERT_TRUE(live);
    EXPECT_EQ(live->tagPhotoArr, items);
    EXPECT_EQ(live->currentItemIndex, 1);
    EXPECT_EQ(live->tagId, "hot");
    EXPECT_EQ(live->comingType, 1);
    EXPECT_EQ(live->totalPageCount, 4);
    ASSERT_TRUE(live->getNextDataArrBlock);
    live->getNextDataArrBlock(true, 2);
    EXPECT_EQ(live->tagPhotoArr.size(), 3u);
    EXPECT_TRUE(tabs->tabBar()->isHidden());
    // The way back goes through the tab's current page, as for static items, and shows the tab bar.
    live->tapBackToScrollCurrentIndex(1);
    EXPECT_FALSE(tabs->tabBar()->isHidden());
    EXPECT_EQ(events("UmengSynPageEvent"), (std::vector<std::string>{"点击动态壁纸合辑内容的次数"}));
}

// The live type of the switch: the hot tags make a live pager whose pages list their tag's live
// wallpapers, 12 a page, and a tap presents the live detail on a copy of the tag's items.
class LiveTagPageTest : public StaticTabTest {
protected:
    // The switch set to live (its button is never shown), then the hot tags asked for.
    SecondTabBarSubPageView& showLivePager() {
        showTab();
        waitForPager();
        auto& view = tab();
        view.createLivePaperOrStaticPaperUIWithSuperview(controller->firstTabBarV);
        UIButton live(CGRectZero);
        live.tag = FirstTabBarView::kPaperBtnTagBase + 1;
        view.tapPaperBtnAction(live);
        view.requestSecondTabBarNetDataWithPaperType(FirstTabBarView::kPaperTypeLive);
        waitUntil([&] { return view.livepaperPageView != nullptr; });
        return *view.livepaperViewMuArr.at(0);
    }
    static SecondTabBarLiveTagGridView& grid(SecondTabBarSubPageView& page) { return *page.liveGridV; }
    void waitForLiveItems(SecondTabBarSubPageView& page, std::size_t count) {
        waitUntil([&] { return grid(page).dataMuArr->size() == count && !grid(page).isRequesting(); });
        grid(page).collectionV->layoutIfNeeded();
    }
    static void scrollToBottom(SecondTabBarLiveTagGridView& grid) {
        grid.collectionV->layoutIfNeeded();
        grid.collectionV->setContentOffset(
            CGPointMake(0, grid.collectionV->contentSize().height - grid.collectionV->frame().size.height));
    }
};

TEST_F(LiveTagPageTest, ATagsPageListsItsLiveWallpapersPagesAndMovesOnAtTheEnd) {
    auto& hot = showLivePager();
    auto& view = tab();
    EXPECT_FALSE(view.livepaperPageView->isHidden());
    EXPECT_TRUE(view.staticpaperPageView->isHidden());
    ASSERT_EQ(view.livepaperViewMuArr.size(), 3u);
    EXPECT_EQ(view.livepaperTitleMuArr, (std::vector<std::string>{"热门", "风光", "萌宠"}));
    EXPECT_EQ(hot.subPageViewType, SecondTabBarSubPageView::kTypeLiveTag);
    EXPECT_EQ(view.livepaperViewMuArr[1]->listId, "T1");
    ASSERT_TRUE(hot.liveGridV);
    EXPECT_EQ(view.currentSubPageView.get(), &hot);

    // The first tag loads at once, 12 a page; the others wait for their selection.
    waitForLiveItems(hot, 12);
    EXPECT_EQ(tagRequestsFor("hot"), (std::vector<ListRequest>{{"hot", 1, 12}}));
    EXPECT_TRUE(tagRequestsFor("T1").empty());
    EXPECT_EQ(grid(hot).frame(), hot.bounds());
    const auto cell = std::dynamic_pointer_cast<LivePaperCollectionViewCell>(
        grid(hot).collectionV->cellForItemAtIndexPath({0, 0}));
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->frame().size, CGSizeMake(113, 220));
    EXPECT_EQ(cell->videoUrlStr, (*grid(hot).dataMuArr)[0]->visitUrl);

    // A failed second page is asked again and does not move the pager on.
    setFailing("hot", 2, true);
    scrollToBottom(grid(hot));
    waitUntil([&] { return tagRequestsFor("hot").size() == 2 && !grid(hot).isRequesting(); });
    EXPECT_EQ(grid(hot).page, 1);
    advance(1);
    EXPECT_EQ(view.livepaperPageView->selectedIndex(), 0);
    setFailing("hot", 2, false);
    grid(hot).collectionV->setContentOffset(CGPointMake(0, 10));
    scrollToBottom(grid(hot));
    waitForLiveItems(hot, 24);
    EXPECT_EQ(tagRequestsFor("hot").back(), (ListRequest{"hot", 2, 12}));
    EXPECT_EQ(grid(hot).page, 2);

    // The exhausted tag moves the live pager to the next tag, which then loads.
    scrollToBottom(grid(hot));
    grid(hot).collectionV->setContentOffset(CGPointMake(0, grid(hot).collectionV->contentOffset().y - 1));
    scrollToBottom(grid(hot));
    advance(1);
    EXPECT_EQ(view.livepaperPageView->selectedIndex(), 1);
    EXPECT_EQ(view.staticpaperPageView->selectedIndex(), 0) << "the static pager stays";
    auto& next = *view.livepaperViewMuArr[1];
    waitForLiveItems(next, 12);
    EXPECT_EQ(tagRequestsFor("T1"), (std::vector<ListRequest>{{"T1", 1, 12}}));
    EXPECT_EQ(view.currentSubPageView.get(), &next);
}

TEST_F(LiveTagPageTest, ASecretItemsBadgeIsDrawnOverItsCover) {
    {
        std::lock_guard lock(mutex);
        secretTagItems = true;
    }
    auto& hot = showLivePager();
    waitForLiveItems(hot, 12);
    for (const NSInteger item : {0, 4}) {
        SCOPED_TRACE(item);
        const auto cell = std::dynamic_pointer_cast<LivePaperCollectionViewCell>(
            grid(hot).collectionV->cellForItemAtIndexPath({0, item}));
        ASSERT_TRUE(cell);
        const auto layers = cell->contentView()->subviews();
        ASSERT_EQ(layers.size(), 3u);
        auto cover = std::dynamic_pointer_cast<UIImageView>(layers[1]);
        auto badge = std::dynamic_pointer_cast<UIImageView>(layers[2]);
        ASSERT_TRUE(cover && cover->image() && badge && badge->image());
        EXPECT_EQ(cover->image()->name(), "secret_bg_img" + std::to_string(item % 3 + 1));
        EXPECT_EQ(cover->frame(), cell->contentView()->bounds());
        EXPECT_EQ(badge->image()->name(), "livepaper_flag_img");
    }
}

TEST_F(LiveTagPageTest, ATapPresentsTheLiveDetailOnACopyOfTheTagsItemsAndTheWayBackFindsTheCell) {
    // Pages arrive shuffled: with every item secret, the item tapped is a secret one wherever it landed.
    {
        std::lock_guard lock(mutex);
        secretTagItems = true;
    }
    auto& hot = showLivePager();
    waitForLiveItems(hot, 12);
    const std::vector<DodoRadaduSuperModelPtr> items = *grid(hot).dataMuArr;
    const NSInteger secret = 4;

    const auto cell = grid(hot).collectionV->cellForItemAtIndexPath({0, secret});
    ASSERT_TRUE(cell);
    const CGRect cellFrame = cell->convertRectToView(cell->bounds(), &tab());
    UmengAnalytics::clearRecordedEvents();
    grid(hot).collectionV->didSelectItem(*grid(hot).collectionV, {0, secret});
    advance(1);

    auto detail = std::dynamic_pointer_cast<PhotoDetailViewController>(tabs->presentedViewController());
    ASSERT_TRUE(detail);
    EXPECT_EQ(detail->tagPhotoArr, items);
    EXPECT_EQ(detail->currentItemIndex, secret);
    EXPECT_EQ(detail->showImgUrl, items[std::size_t(secret)]->visitUrl);
    EXPECT_EQ(detail->seeCellFrame, cellFrame);
    EXPECT_TRUE(detail->translationVCIsSecret);
    EXPECT_EQ(detail->translationVCSecretIndex, int(secret % 3 + 1));
    EXPECT_EQ(detail->tagId, "hot");
    EXPECT_EQ(detail->comingType, 1);
    EXPECT_EQ(detail->page, 1);
    EXPECT_EQ(detail->totalPageCount, 2);
    EXPECT_TRUE(tabs->tabBar()->isHidden());
    EXPECT_EQ(events("UmengSynPageEvent"), (std::vector<std::string>{"点击动态壁纸合辑内容的次数"}));

    // A copy: the tag's list growing later leaves the detail's items alone, and the detail's next-page
    // block asks nothing.
    ASSERT_TRUE(detail->getNextDataArrBlock);
    detail->getNextDataArrBlock(true, secret);
    advance(1);
    EXPECT_EQ(tagRequestsFor("hot").size(), 1u);
    grid(hot).dataMuArr->push_back(items.front());
    EXPECT_EQ(detail->tagPhotoArr.size(), 12u);

    // The way back finds the live grid's cell and shows the tab bar again.
    const CGRect back = detail->tapBackToScrollCurrentIndex(secret);
    EXPECT_FALSE(tabs->tabBar()->isHidden());
    const auto landed = grid(hot).collectionV->cellForItemAtIndexPath({0, secret});
    ASSERT_TRUE(landed);
    EXPECT_EQ(back, landed->convertRectToView(landed->bounds(), &tab()));
    EXPECT_TRUE(
        InteractionTranslationViewController::isNotVisibleFrame(detail->tapBackToScrollCurrentIndex(13)));
}

}  // namespace
