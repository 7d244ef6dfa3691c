// The search page's hot lists against a loopback backend with canned pages: one request a page however
// many scroll callbacks come, the end toast, a failed page asked again, a failed first page left blank,
// the pager thresholds, the tap and the zoom-back cell; and, through the whole page, the static list
// loaded on its first selection only and the hand-over to the live and static detail screens.

#include <cstdlib>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "Common/LivePaperCollectionViewCell.hpp"
#include "Common/StaticPaperCollectionViewCell.hpp"
#include "Common/UIBaseNavigationController.hpp"
#include "Detail/PhotoDetailViewController.hpp"
#include "Detail/StaticPaperDetailViewController.hpp"
#include "Graphics/UIImage.hpp"
#include "Platform/Network/LoopbackServer.hpp"
#include "Search/SearchSubPageView.hpp"
#include "Search/SearchViewController.hpp"
#include "Support/GeometryPrinters.hpp"
#include "Support/ShellTestSupport.hpp"

namespace {

// Both paths are matched by their endings, so whatever the backend override puts in front of them
// does not matter.
constexpr const char* kLivePath = "/liveWallpaper/list.do";
constexpr const char* kStaticPath = "/api/categoryImage/detail.do";

// The length check comes first: the sizes are unsigned, so subtracting a longer tail from a
// shorter text would wrap around to a huge offset.
bool endsWith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// The page and the index are both in the name, so a test can tell exactly which item it holds:
// page 1, item 4 ends in 1/4.mp4.
std::string visitUrl(int page, int i) {
    return "https://cdn.test/hot/" + std::to_string(page) + "/" + std::to_string(i) + ".mp4";
}
std::string sourceUrl(int page, int i) {
    return "https://cdn.test/static/" + std::to_string(page) + "/" + std::to_string(i) + ".jpg";
}

// One list request as the server received it. The fields stay text, so a parameter that was not
// sent shows up as an empty string instead of passing for a number.
struct Asked {
    std::string list;  // typeId or categoryId
    std::string page;
    std::string pageSize;
    bool operator==(const Asked&) const = default;
};
// Lets a failed comparison print readable requests, such as "hot p2/12" for the second page of
// twelve.
std::ostream& operator<<(std::ostream& out, const Asked& asked) {
    return out << asked.list << " p" << asked.page << "/" << asked.pageSize;
}

}  // namespace

// Fixture for one list alone (makeList) or the whole page (openPage). The server answers on its
// own thread while the test runs the main loop, so asked and failing are touched only under mutex.
// The page totals are not guarded by the tests, which set them before the first request goes out.
class SearchHotListTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        // One handler takes every POST and answer sorts them by path. It is registered before the
        // server starts, and the override follows the start because it needs the running server's
        // address.
        backend.server.Post(R"(.*)", [this](const httplib::Request& request, httplib::Response& response) {
            answer(request, response);
        });
        backend.start();
        BuildSettings::setBackendOverride(backend.url(""));
    }
    void TearDown() override {
        // A detail screen still presented is dismissed first. The views are then let go and the
        // main loop drained before the server stops, while the fixture that the handler captures
        // is still alive.
        if (page && page->presentedViewController()) page->dismissViewControllerAnimated(false);
        list.reset();
        page.reset();
        navigation.reset();
        host.reset();
        RunLoop::main().drain();
        backend.stop();
        ShellTest::TearDown();
    }

    // Runs on the server's thread and holds the lock throughout, so a request is recorded and
    // answered against one state of failing. A path it does not know gets a success code with an
    // empty list.
    void answer(const httplib::Request& request, httplib::Response& response) {
        std::lock_guard lock(mutex);
        const bool live = endsWith(request.path, kLivePath);
        const bool statics = endsWith(request.path, kStaticPath);
        nlohmann::json body = {{"code", 0}, {"data", {{"list", nlohmann::json::array()}}}};
        if (endsWith(request.path, "/search/getPageHotSearchs.do")) {
            nlohmann::json words = nlohmann::json::array();
            for (int i = 1; i <= 9; ++i) words.push_back({{"id", i}, {"name", "热词" + std::to_string(i)}});
            body = {{"code", 0}, {"data", {{"list", words}}}};
        } else if (live || statics) {
            // The two endpoints name the list's id differently; both end up in the same field of
            // Asked.
            const std::string id = request.get_param_value(live ? "typeId" : "categoryId");
            const int number = std::atoi(request.get_param_value("page").c_str());
            // Recorded before any failure is applied, so a request that fails still counts. The
            // retry test relies on this to see page 2 twice.
            asked[live ? 0 : 1].push_back({id, request.get_param_value("page"), request.get_param_value("pageSize")});
            const auto failure = failing.find(number);
            // An "http" failure ends here with a bare error. A "code" failure goes on and sends
            // the full page of items under a non-zero code, so the list has to reject it by the
            // code alone.
            if (failure != failing.end() && failure->second == "http") {
                response.status = 500;
                response.set_content("{}", "application/json");
                return;
            }
            const int total = live ? liveTotal : staticTotal;
            nlohmann::json items = nlohmann::json::array();
            // A page past the total comes back empty, otherwise it holds twelve items. Ids are
            // page times 100 plus index, so page 2, item 3 is l203 and no two pages share an id.
            // Item 4 of each live page is the one marked with slideAdType 1, which the tests see
            // as the secret item.
            for (int i = 0; number <= total && i < 12; ++i) {
                if (live)
                    items.push_back({{"id", "l" + std::to_string(number * 100 + i)},
                                     {"smallUrl", ""},
                                     {"visitUrl", visitUrl(number, i)},
                                     {"slideAdType", i == 4 ? 1 : 0}});
                else
                    items.push_back({{"id", "s" + std::to_string(number * 100 + i)},
                                     {"smallUrl", ""},
                                     {"sourceUrl", sourceUrl(number, i)}});
            }
            body = {{"code", failure != failing.end() ? 1 : 0},
                    {"data", {{"list", items}, {"totalPageCount", total}}}};
        }
        response.set_content(body.dump(), "application/json");
    }
    // Returns a copy made under the lock, so the caller can compare it while the server goes on
    // recording.
    std::vector<Asked> askedOf(bool live) {
        std::lock_guard lock(mutex);
        return asked[live ? 0 : 1];
    }
    // Keyed by page number alone, so the failure applies to the live and the static list alike. It
    // lasts until clearFailures.
    void failPage(int number, const std::string& how) {
        std::lock_guard lock(mutex);
        failing[number] = how;
    }
    void clearFailures() {
        std::lock_guard lock(mutex);
        failing.clear();
    }

    // One hot list alone, filling a plain screen under the window's root controller.
    void makeList(NSInteger type) {
        host = std::make_shared<UIViewController>();
        show(host);
        list = SearchSubPageView::initWithFrame(host->view()->bounds(), type);
        host->view()->addSubview(list);
    }
    // The wait accepts count or more, but the check afterwards wants exactly count, so a page
    // added twice fails here. The grid is part of the condition because it does not exist before
    // the first page has loaded, and the layout pass puts its cells in place for lookups by index
    // path.
    void waitForItems(SearchSubPageView& view, std::size_t count) {
        waitUntil([&] { return view.dataMuArr.size() >= count && view.collectionV; });
        advance(0);
        view.collectionV->layoutIfNeeded();
        EXPECT_EQ(view.dataMuArr.size(), count);
    }
    // Waits until the list's requests number count, and a little more for any stray one.
    void waitForRequests(bool live, std::size_t count) {
        waitUntil([&] { return askedOf(live).size() >= count; });
        // The condition never holds, so the main loop runs for the whole interval and a surplus
        // request has time to arrive. Nothing is asserted here; callers compare the recorded
        // requests themselves.
        RunLoop::main().waitFor([] { return false; }, 0.2);
        advance(0);
    }
    // The grid's bottom: the next page is due.
    static void scrollToEnd(SearchSubPageView& view, CGFloat extra = 0) {
        // Layout goes first because the offset is worked out from the content height. With content
        // 1000 high in a grid of 700 and extra 5, the offset is 305. A different extra on each
        // call gives a new position rather than the one already set.
        auto& grid = *view.collectionV;
        grid.layoutIfNeeded();
        grid.setContentOffset(
            CGPointMake(0, grid.contentSize().height - grid.bounds().size.height + extra));
    }

    // The whole search page with nine hot words, its pager built and its live list loaded.
    void openPage(const std::string& profile = "x") {
        // The profile is chosen before the page is built, so its views are laid out for that
        // screen.
        useProfile(profile);
        page = std::make_shared<SearchViewController>();
        auto root = std::make_shared<UIViewController>();
        navigation = UIBaseNavigationController::initWithRootViewController(root);
        show(navigation);
        navigation->pushViewController(page, false);
        advance(0);
        // The pager and its sub-pages appear only after the page has been pushed, so both are
        // awaited before index 0 is read. Sub-page 0 is the live list and 1 the static one.
        waitUntil([&] { return page->searchCView->pageView && !page->searchCView->pageSubViewMuArr.empty(); });
        waitForItems(*page->searchCView->pageSubViewMuArr[0], 12);
        window->layoutIfNeeded();
    }

    LoopbackServer backend;
    std::mutex mutex;
    // Index 0 holds the live requests and index 1 the static ones, in order of arrival.
    std::vector<Asked> asked[2];
    std::map<int, std::string> failing;  // page → "http" (an HTTP error) or "code" (a non-zero code)
    // Sent as totalPageCount, and also the last page that has items. With 3, pages 1 to 3 carry
    // twelve items each, 36 in all.
    int liveTotal = 3;
    int staticTotal = 2;

    UIViewControllerPtr host;
    SearchSubPageViewPtr list;
    SearchViewControllerPtr page;
    UIBaseNavigationControllerPtr navigation;
};

TEST_F(SearchHotListTest, TheLiveListAsksOnceAPageAndToastsPastItsEnd) {
    makeList(SearchSubPageView::kTypeLive);
    list->extensionRequetNetData();
    // A second call while the first page is still on its way must not send another request.
    list->extensionRequetNetData();
    waitForItems(*list, 12);
    EXPECT_EQ(askedOf(true), (std::vector<Asked>{{"hot", "1", "12"}}));

    // Thumbnails with the live badge 9 points in from the bottom right.
    auto cell = std::dynamic_pointer_cast<LivePaperCollectionViewCell>(
        list->collectionV->cellForItemAtIndexPath(NSIndexPath::indexPathForItem(4, 0)));
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->videoUrlStr, visitUrl(1, 4));
    EXPECT_TRUE(cell->isSecretPaper);
    const auto content = cell->contentView()->subviews();
    // The badge is the second subview, above the thumbnail. The static cell has one subview only.
    ASSERT_EQ(content.size(), 2u);
    auto badge = std::dynamic_pointer_cast<UIImageView>(content[1]);
    ASSERT_TRUE(badge && badge->image());
    const CGSize badgeSize = badge->image()->size();
    const CGSize cellSize = cell->contentView()->bounds().size;
    EXPECT_EQ(badge->frame(), CGRectMake(cellSize.width - 9 - badgeSize.width, cellSize.height - 9 - badgeSize.height,
                                         badgeSize.width, badgeSize.height));

    // Several scroll callbacks before the page arrives: one request.
    scrollToEnd(*list);
    scrollToEnd(*list, 5);
    scrollToEnd(*list, 10);
    waitForItems(*list, 24);
    scrollToEnd(*list);
    // Three pages of twelve: this is the last page, so the next scroll to the end has nothing left
    // to load.
    waitForItems(*list, 36);
    waitForRequests(true, 3);
    EXPECT_EQ(askedOf(true), (std::vector<Asked>{{"hot", "1", "12"}, {"hot", "2", "12"}, {"hot", "3", "12"}}));

    // Past the last page: the toast, no request, and the toast again on the next scroll to the end.
    for (int attempt = 0; attempt < 2; ++attempt) {
        SCOPED_TRACE(attempt);
        // Clears the toast of the previous pass, so the second pass cannot succeed on a message
        // left over from the first.
        SVProgressHUD::reset();
        scrollToEnd(*list, attempt + 1);
        advance(0.1);
        EXPECT_TRUE(onScreen(SearchSubPageView::kEndToast));
        // The flag is down again once the toast has been shown, and the second pass confirms that
        // the end can be reached anew.
        EXPECT_FALSE(list->isScrollToEnd);
    }
    waitForRequests(true, 3);
    EXPECT_EQ(askedOf(true).size(), 3u);
}

TEST_F(SearchHotListTest, TheStaticListAsksTheHotStaticListAndShowsNoBadge) {
    makeList(SearchSubPageView::kTypeStatic);
    list->extensionRequetNetData();
    waitForItems(*list, 12);
    const auto ids = BuildSettings::list("staticListIds");
    // The expected id is the first configured one, so an empty setting stops the test before it is
    // indexed.
    ASSERT_FALSE(ids.empty());
    EXPECT_EQ(askedOf(false), (std::vector<Asked>{{ids[0], "1", "12"}}));
    // The view model keeps each pair of items together when it shuffles the page.
    std::set<std::string> urls;
    // A set ignores the shuffled order. Twelve distinct addresses from twelve items mean that none
    // was lost or doubled, and the last item of the page is looked up by name as well.
    for (const auto& item : *list->dataMuArr.statics) urls.insert(item->sourceUrl);
    EXPECT_EQ(urls.size(), 12u);
    EXPECT_TRUE(urls.count(sourceUrl(1, 11)));

    auto cell = std::dynamic_pointer_cast<StaticPaperCollectionViewCell>(
        list->collectionV->cellForItemAtIndexPath(NSIndexPath::indexPathForItem(0, 0)));
    ASSERT_TRUE(cell);
    // Compared with the list's own first item, because after the shuffle it need not be item 0 of
    // the backend's page.
    EXPECT_EQ(cell->imgUrlStr, (*list->dataMuArr.statics)[0]->sourceUrl);
    EXPECT_EQ(cell->contentView()->subviews().size(), 1u);
    EXPECT_TRUE(list->dataMuArr.live.empty());
}

TEST_F(SearchHotListTest, AFailedLaterPageIsAskedAgain) {
    for (const char* how : {"http", "code"}) {
        SCOPED_TRACE(how);
        {
            std::lock_guard lock(mutex);
            // Both kinds of failure run in one fixture, so the first pass's requests are dropped
            // to keep the counts starting from zero.
            asked[0].clear();
        }
        clearFailures();
        makeList(SearchSubPageView::kTypeLive);
        list->extensionRequetNetData();
        waitForItems(*list, 12);

        failPage(2, how);
        scrollToEnd(*list);
        // The request is recorded before its answer is sent; the extra wait inside this helper
        // gives the failure time to reach the list.
        waitForRequests(true, 2);
        EXPECT_EQ(list->dataMuArr.size(), 12u);
        // The page number advances only on success. Staying at 1 is what makes the next scroll ask
        // for page 2 again instead of skipping to 3.
        EXPECT_EQ(list->page, 1);
        EXPECT_EQ(list->totalPageCount, 3) << "a failure keeps the count";
        EXPECT_FALSE(list->isScrollToEnd);

        clearFailures();
        scrollToEnd(*list, 1);
        waitForItems(*list, 24);
        EXPECT_EQ(askedOf(true), (std::vector<Asked>{{"hot", "1", "12"}, {"hot", "2", "12"}, {"hot", "2", "12"}}));
        // Takes the old list off its host before the next pass replaces both.
        list->removeFromSuperview();
    }
}

TEST_F(SearchHotListTest, AFailedFirstPageLeavesTheListBlankAndIsNotAskedAgain) {
    failPage(1, "http");
    makeList(SearchSubPageView::kTypeLive);
    list->extensionRequetNetData();
    waitForRequests(true, 1);
    list->extensionRequetNetData();
    // The count is already 1, so this only gives a second request time to show up.
    waitForRequests(true, 1);
    EXPECT_FALSE(list->collectionV);
    EXPECT_EQ(list->dataMuArr.size(), 0u);
    EXPECT_EQ(askedOf(true).size(), 1u);
}

TEST_F(SearchHotListTest, ScrollingBeyondTwentyPointsMovesThePager) {
    // With a single page there is no next one to load, so the scrolls below cannot bring in more
    // items and change the content height.
    liveTotal = 1;
    makeList(SearchSubPageView::kTypeLive);
    std::vector<std::pair<bool, CGFloat>> calls;
    list->scrollToTop = [&](bool toTop, CGFloat zoomHeight) { calls.emplace_back(toTop, zoomHeight); };
    list->extensionRequetNetData();
    waitForItems(*list, 12);
    auto& grid = *list->collectionV;
    // The height passed to the pager is what remains of the grid after one row of items.
    const CGFloat zoom = grid.bounds().size.height - list->itemSize().height;

    // The limits are strict: 20 and -20 do nothing, 21 reports true and -21 reports false. Coming
    // back to 0 reports nothing.
    const struct {
        CGFloat y;
        std::vector<std::pair<bool, CGFloat>> calls;
    } cases[] = {
        {10, {}}, {20, {}}, {21, {{true, zoom}}}, {-20, {}}, {-21, {{false, zoom}}}, {0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.y);
        calls.clear();
        grid.setContentOffset(CGPointMake(0, c.y));
        EXPECT_EQ(calls, c.calls);
    }
    // Repeated on every callback beyond the limit.
    calls.clear();
    grid.setContentOffset(CGPointMake(0, 30));
    grid.setContentOffset(CGPointMake(0, 40));
    EXPECT_EQ(calls.size(), 2u);
}

TEST_F(SearchHotListTest, ItemSizeOnEachScreenClass) {
    // The sizes are compared exactly, so the "se" row rounds to float at the same steps as the
    // view. A third of 284 is about 94.67 wide, and scaling by 185/113 makes it about 155 high.
    const struct {
        const char* profile;
        CGSize size;
    } cases[] = {
        {"se", CGSizeMake(float(284.0 / 3), float(float(284.0 / 3) * 185.0 / 113))},
        {"8", CGSizeMake(113, 185)},
        {"x", CGSizeMake(113, 225)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.profile);
        useProfile(c.profile);
        auto view = SearchSubPageView::initWithFrame(UIScreen::mainScreen().bounds(), 0);
        EXPECT_EQ(view->itemSize(), c.size);
    }
}

TEST_F(SearchHotListTest, ATapHandsOverTheItemAndTheCellIsFoundForTheWayBack) {
    makeList(SearchSubPageView::kTypeLive);
    list->extensionRequetNetData();
    waitForItems(*list, 12);
    // The defaults are values that no real tap gives, so a block that was never called fails the
    // checks below.
    struct Tap {
        NSInteger type = -1, index = -1, secretIndex = -1;
        std::string url;
        bool secret = false;
        std::size_t items = 0;
        UICollectionViewCellPtr cell;
        CGRect rect = CGRectZero;
    } tap;
    list->tapCellSelectedBlock = [&](NSInteger type, NSInteger index, const std::string& url, bool secret,
                                     NSInteger secretIndex, const SearchItems& items,
                                     const UICollectionViewCellPtr& cell, const CGRect& rect) {
        tap = {type, index, secretIndex, url, secret, items.live.size(), cell, rect};
    };
    auto& grid = *list->collectionV;
    const auto path = NSIndexPath::indexPathForItem(4, 0);
    // Calls the grid's selection handler directly, without a simulated touch.
    grid.didSelectItem(grid, path);
    EXPECT_EQ(tap.type, 0);
    EXPECT_EQ(tap.index, 4);
    EXPECT_EQ(tap.url, visitUrl(1, 4));
    EXPECT_TRUE(tap.secret);
    // Item 4 is the only secret item on the page, so it has secret index 0 while its place in the
    // list is 4.
    EXPECT_EQ(tap.secretIndex, 0);
    EXPECT_EQ(tap.items, 12u);
    EXPECT_EQ(tap.cell, grid.cellForItemAtIndexPath(path));
    // The origin is zero because the rectangle is in the cell's own coordinates; the search page
    // converts it before handing it to a detail screen.
    EXPECT_EQ(tap.rect, CGRectMake(0, 0, 113, 225));

    // Twelve items make 0 to 11 valid, so 12 and -1 lie just outside each end and give no cell.
    EXPECT_FALSE(list->manualRefreshCollectionViewWithCurrentItemIndex(12));
    EXPECT_FALSE(list->manualRefreshCollectionViewWithCurrentItemIndex(-1));
    auto cell = list->manualRefreshCollectionViewWithCurrentItemIndex(10);
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell, grid.cellForItemAtIndexPath(NSIndexPath::indexPathForItem(10, 0)));
}

TEST_F(SearchHotListTest, TheStaticListLoadsOnItsFirstSelectionOnly) {
    openPage();
    auto& view = *page->searchCView;
    // Opening the page loads the live list alone.
    EXPECT_TRUE(askedOf(false).empty());
    view.pageView->setSelectedIndex(1);
    advance(1);
    waitForItems(*view.pageSubViewMuArr[1], 12);
    view.pageView->setSelectedIndex(0);
    advance(1);
    EXPECT_EQ(view.currentSubPageView, view.pageSubViewMuArr[0]);
    view.pageView->setSelectedIndex(1);
    advance(1);
    // Going back to the static list must not load it again; the wait leaves room for a stray
    // request before the counts are checked.
    waitForRequests(false, 1);
    EXPECT_EQ(askedOf(false).size(), 1u);
    EXPECT_EQ(askedOf(true).size(), 1u);
}

TEST_F(SearchHotListTest, ALiveItemOpensTheLiveDetailOnTheLoadedItems) {
    const struct {
        const char* profile;
        CGFloat top;  // the page's view starts below the status bar
    } cases[] = {{"x", 44}, {"se", 20}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.profile);
        openPage(c.profile);
        auto& view = *page->searchCView;
        auto& live = *view.pageSubViewMuArr[0];
        auto& grid = *live.collectionV;
        const auto path = NSIndexPath::indexPathForItem(4, 0);
        auto cell = grid.cellForItemAtIndexPath(path);
        ASSERT_TRUE(cell);
        // Measured before the tap, as this is the frame the detail screen should receive.
        const CGRect inPage = cell->convertRectToView(cell->bounds(), page->view().get());
        grid.didSelectItem(grid, path);
        auto detail = std::dynamic_pointer_cast<PhotoDetailViewController>(page->presentedViewController());
        ASSERT_TRUE(detail);
        // As handed over (the screen picks its own cover number for a secret item once it loads).
        EXPECT_EQ(detail->translationVCSecretIndex, 0);
        advance(1);
        EXPECT_EQ(page->detailVC, detail);
        EXPECT_EQ(detail->showImgUrl, visitUrl(1, 4));
        EXPECT_EQ(detail->seeCellFrame, inPage);
        // Ties the frame to the page's view rather than to the search view inside it: the two
        // differ by the status bar's height, 44 on "x" and 20 on "se".
        EXPECT_DOUBLE_EQ(inPage.origin.y, cell->convertPointToView(CGPointZero, &view).y + c.top);
        EXPECT_TRUE(detail->translationVCIsSecret);
        EXPECT_EQ(detail->currentItemIndex, 4);
        EXPECT_EQ(detail->tagPhotoArr, live.dataMuArr.live);
        EXPECT_EQ(detail->tagId, "hot");
        EXPECT_EQ(detail->comingType, 5);
        EXPECT_EQ(detail->page, 1);
        // The detail gets a count of 1 although the backend reports three pages, so it shows the
        // items already loaded and has no further page to expect.
        EXPECT_EQ(detail->totalPageCount, 1);
        EXPECT_EQ(detail->moduleType, "1");
        EXPECT_EQ(detail->moduleCode, "hot");
        EXPECT_EQ(detail->moduleTxt, "热门");

        // Its next-page block asks for nothing.
        ASSERT_TRUE(detail->getNextDataArrBlock);
        detail->getNextDataArrBlock(true, 10);
        // Waiting for the count already reached returns at once and then runs the loop a little
        // longer, so a page that was asked for after all would have time to raise live.page.
        waitForRequests(true, askedOf(true).size());
        EXPECT_EQ(live.page, 1);

        // The way back: the cell's frame in the page's view, or the not-visible answer moved down.
        ASSERT_TRUE(detail->tapBackToScrollCurrentIndex);
        const CGRect back = detail->tapBackToScrollCurrentIndex(7);
        auto backCell = grid.cellForItemAtIndexPath(NSIndexPath::indexPathForItem(7, 0));
        ASSERT_TRUE(backCell);
        EXPECT_EQ(back, backCell->convertRectToView(backCell->bounds(), page->view().get()));
        // Index 12 has no cell. The answer is then a rectangle of 0.1 by 0.1, moved down by the
        // status bar like a real frame.
        EXPECT_EQ(detail->tapBackToScrollCurrentIndex(12), CGRectMake(0, c.top, 0.1, 0.1));

        page->dismissViewControllerAnimated(false);
        advance(1);
        // The page and its navigation are released and the loop drained before the next profile
        // builds new ones.
        page.reset();
        navigation.reset();
        RunLoop::main().drain();
        // The lock ends with this pass of the loop, before the next openPage needs the server to
        // answer.
        std::lock_guard lock(mutex);
        asked[0].clear();
    }
}

TEST_F(SearchHotListTest, AStaticItemOpensTheStaticDetailOnTheSameList) {
    openPage();
    auto& view = *page->searchCView;
    view.pageView->setSelectedIndex(1);
    advance(1);
    auto& statics = *view.pageSubViewMuArr[1];
    waitForItems(statics, 12);
    // The frames are read next, so the newly shown list has to be laid out first.
    window->layoutIfNeeded();
    auto& grid = *statics.collectionV;
    const auto path = NSIndexPath::indexPathForItem(2, 0);
    auto cell = grid.cellForItemAtIndexPath(path);
    ASSERT_TRUE(cell);
    const CGRect inPage = cell->convertRectToView(cell->bounds(), page->view().get());
    grid.didSelectItem(grid, path);
    advance(1);

    auto detail = std::dynamic_pointer_cast<StaticPaperDetailViewController>(page->presentedViewController());
    ASSERT_TRUE(detail);
    // The page keeps only the live detail in detailVC; opening a static one leaves it empty.
    EXPECT_FALSE(page->detailVC);
    EXPECT_EQ(detail->showImgUrl, (*statics.dataMuArr.statics)[2]->sourceUrl);
    EXPECT_EQ(detail->seeCellFrame, inPage);
    // Compares the pointers, so an equal but separate list would fail.
    EXPECT_EQ(detail->listDataMuArr, statics.dataMuArr.statics) << "the list itself, not a copy";
    EXPECT_EQ(detail->tapCurrentIndex, 2);
    EXPECT_EQ(detail->page, 1);
    // One page here too, although the backend reports two for the static list.
    EXPECT_EQ(detail->totalPageCount, 1);
    EXPECT_EQ(detail->comingType, 1);
    EXPECT_EQ(detail->umengComingType, 0);
    ASSERT_TRUE(detail->tapBackToScrollCurrentIndex);
    // For an item that has not moved, the way back gives the same frame that was handed over.
    EXPECT_EQ(detail->tapBackToScrollCurrentIndex(2), inPage);
}
