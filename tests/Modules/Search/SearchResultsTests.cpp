// The search results screen against a loopback backend with canned live and static searches: both
// searches at opening (typed word, hot word, category), the re-search from the field, paging and the
// end toast, an empty result, feed-ad slots, answers of an earlier search dropped, a non-zero "code"
// mid-list, the page views, the details opened from a result, the release after the pop, and the
// second layout that only tests open.

#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "Common/LivePaperCollectionViewCell.hpp"
#include "Common/StaticPaperCollectionViewCell.hpp"
#include "Common/UIBaseNavigationController.hpp"
#include "Detail/PhotoDetailViewController.hpp"
#include "Detail/StaticPaperDetailViewController.hpp"
#include "Platform/Network/LoopbackServer.hpp"
#include "Search/SearchResultViewController.hpp"
#include "Support/GeometryPrinters.hpp"
#include "Support/ShellTestSupport.hpp"
#include "UIKit/MBProgressHUD.hpp"
#include "UIKit/UIDevice.hpp"
#include "UIKit/UIImageView.hpp"

namespace {
// Compared with the end of the request's path, so a prefix in front of these paths doesn't matter.
constexpr const char* kLivePath = "/search/searchLivePhoto.do";
constexpr const char* kStaticPath = "/api/search/detail.do";

// The length is tested first: the sizes are unsigned, and subtracting a longer tail from a shorter
// text would wrap around.
bool endsWith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// The word and the zero-based index are both part of the URL, so a check on it tells which search
// an item came from as well as its place. Item 2 of "猫" ends in "猫/2.mp4".
std::string liveUrl(const std::string& word, int i) {
    return "https://cdn.test/live/" + word + "/" + std::to_string(i) + ".mp4";
}
std::string staticUrl(const std::string& word, int i) {
    return "https://cdn.test/static/" + word + "/" + std::to_string(i) + ".jpg";
}
}  // namespace

// The backend computes its pages from found, a word's number of hits, and logs every search it
// gets. Tests steer it through failingPages, nonZeroCodePages and heldWord, call open() and then
// settle(), and compare the log and the two pages, live() and still(), with what they expect.
class SearchResultsTest : public ShellTest {
protected:
    struct Request {
        bool live = false;
        std::string word;  // "key" or "searchKey"
        std::string page;
        std::string pageSize;
        std::string usKey;  // live only; "-" when absent
    };

    void SetUp() override {
        ShellTest::SetUp();
        backend.server.Post(R"(.*)", [this](const httplib::Request& request, httplib::Response& response) {
            answer(request, response);
        });
        backend.start();
        BuildSettings::setBackendOverride(backend.url(""));
    }
    // The screen is released and the main loop drained while the backend still runs. The route's
    // handler uses this fixture's members, so the server stops before they are destroyed.
    void TearDown() override {
        screen.reset();
        navigation.reset();
        root.reset();
        RunLoop::main().drain();
        backend.stop();
        ShellTest::TearDown();
    }

    // A search is logged first, may then wait at the gate, and is answered last with a failure, a
    // refusal or a slice of its word's hits. Logging comes before the failures, so pagesAsked()
    // includes the requests that got no items.
    void answer(const httplib::Request& request, httplib::Response& response) {
        const bool live = endsWith(request.path, kLivePath);
        // Requests that are neither search get an empty success, so they neither fail nor reach
        // the log.
        if (!live && !endsWith(request.path, kStaticPath)) {
            response.set_content(R"({"code":0,"data":{}})", "application/json");
            return;
        }
        // The two searches name their word differently, "key" for live and "searchKey" for static.
        // "-" marks an absent usKey, which keeps it apart from one sent empty.
        Request seen{live, request.get_param_value(live ? "key" : "searchKey"),
                     request.get_param_value("page"), request.get_param_value("pageSize"),
                     request.has_param("usKey") ? request.get_param_value("usKey") : "-"};
        bool hold = false;
        {
            // The lock covers the log entry and the comparison and is dropped before the gate.
            // Waiting there with the mutex held would block the handling of later searches and
            // each read of the log.
            std::lock_guard lock(mutex);
            requests.push_back(seen);
            hold = seen.word == heldWord;
        }
        if (hold) backend.holdAtGate();

        // Taken again after the gate, since the settings read below are shared with the test body.
        std::lock_guard lock(mutex);
        const int page = std::atoi(seen.page.c_str());
        // Keyed by kind and page: {true, 1} fails the first live page and leaves the static one
        // alone.
        if (failingPages.count({live, page})) {
            response.status = 500;
            response.set_content("{}", "application/json");
            return;
        }
        // A refusal differs from a failure: the HTTP status is a success, and the body's "code"
        // alone says that there is no data.
        if (nonZeroCodePages.count({live, page})) {
            response.set_content(R"({"code":1,"msg":"busy"})", "application/json");
            return;
        }
        // A word that found doesn't list has no hits, and so does the empty word.
        const int count = found.count(seen.word) ? found.at(seen.word) : 0;
        // At least 1, because the page count below divides by it.
        const int pageSize = std::max(1, std::atoi(seen.pageSize.c_str()));
        // Rounds up: 30 hits at 12 a page give (30 + 11) / 12 = 3, at 20 a page (30 + 19) / 20 =
        // 2, and no hits give 0.
        const int total = (count + pageSize - 1) / pageSize;
        nlohmann::json items = nlohmann::json::array();
        // Page 3 of 30 hits at 12 a page runs from index 24 to 29, six items. A page past the last
        // one comes out empty.
        for (int i = (page - 1) * pageSize; i < std::min(count, page * pageSize); ++i) {
            // Items 1, 6, 11 and so on, every fifth, carry slideAdType 1; the feed-ad test expects
            // the detail to treat those as secret. Static items have no such field.
            if (live)
                items.push_back({{"id", "l" + std::to_string(i)},
                                 {"title", seen.word},
                                 {"smallUrl", ""},
                                 {"visitUrl", liveUrl(seen.word, i)},
                                 {"slideAdType", i % 5 == 1 ? 1 : 0}});
            else
                items.push_back({{"id", "s" + std::to_string(i)},
                                 {"name", seen.word},
                                 {"smallUrl", ""},
                                 {"sourceUrl", staticUrl(seen.word, i)}});
        }
        const nlohmann::json body = {{"code", 0}, {"data", {{"list", items}, {"totalPageCount", total}}}};
        response.set_content(body.dump(), "application/json");
    }

    // Hands back a copy, in order of arrival, so a test can go through it without the lock while
    // more requests come in.
    std::vector<Request> requestsOf(bool live) {
        std::lock_guard lock(mutex);
        std::vector<Request> out;
        for (const auto& r : requests)
            if (r.live == live) out.push_back(r);
        return out;
    }
    std::vector<std::string> pagesAsked(bool live) {
        std::vector<std::string> out;
        for (const auto& r : requestsOf(live)) out.push_back(r.page);
        return out;
    }

    // Uses whatever device profile is current, unlike the search page's open(). The three
    // properties are set before the push, since the push builds the views and starts both searches
    // from them.
    void open(const std::string& word, bool hot = false, bool fromSort = false) {
        root = std::make_shared<UIViewController>();
        navigation = UIBaseNavigationController::initWithRootViewController(root);
        show(navigation);
        screen = std::make_shared<SearchResultViewController>();
        screen->isHotSearchWord = hot;
        screen->searchStr = word;
        screen->isFromSort = fromSort;
        navigation->pushViewController(screen, false);
        advance(0);
        ASSERT_EQ(screen->pageSubViewMuArr.size(), 2u);
    }
    // Both pages have taken in the answers of their current search.
    void settle() {
        // Both flags are awaited because each page has a request of its own. The extra turn lets
        // the grids take in the new items.
        waitUntil([&] { return !live().isRequesting() && !still().isRequesting(); });
        advance(0);
    }
    // References into the screen's array: index 0 is the live page and 1 the static one. They must
    // not outlive screen, nor be used before open().
    SearchResultSubPageView& live() { return *screen->pageSubViewMuArr[0]; }
    SearchResultSubPageView& still() { return *screen->pageSubViewMuArr[1]; }

    // Scrolls the page's grid to its end from its top, as a drag would.
    static void scrollToEnd(SearchResultSubPageView& page) {
        auto& grid = *page.collectionV;
        // Brings contentSize up to date; items that have just arrived would otherwise be left out
        // of the end computed below.
        grid.layoutIfNeeded();
        // At least 1, so the offset changes and a scroll is reported even when the content is
        // shorter than the grid.
        const CGFloat end = std::max<CGFloat>(1, grid.contentSize().height - grid.frame().size.height);
        // Back to the top first: a second call would otherwise set the offset the grid already
        // has, and no scroll would be seen.
        grid.setContentOffset(CGPointMake(0, 0));
        grid.setContentOffset(CGPointMake(0, end));
    }
    static CGSize sizeOf(SearchResultSubPageView& page, NSInteger item) {
        page.collectionV->layoutIfNeeded();
        auto attributes = page.collectionV->layoutAttributesForItemAtIndexPath({0, item});
        // An item without layout attributes gives a zero size, which matches neither an ordinary
        // tile nor an ad cell.
        return attributes ? attributes->frame.size : CGSizeZero;
    }
    // Calls the selection handler directly, so the item needn't be visible for the tap.
    static void select(SearchResultSubPageView& page, NSInteger item) {
        auto& grid = *page.collectionV;
        grid.layoutIfNeeded();
        grid.didSelectItem(grid, NSIndexPath::indexPathForItem(item, 0));
    }
    UIViewControllerPtr presented() { return navigation->presentedViewController(); }
    // The interval goes in as text, like the setting it fills. Call this before open(), so the
    // screen finds the ads switched on.
    void feedOn(const std::string& interval) {
        auto& info = PublicUserInfo::getInfo();
        info.searchresultfeedpear = true;
        info.searchresultfeedtype = 1;
        info.buad_homepageitem_feedId = "949000011";
        info.papersShlowNum = interval;
    }

    LoopbackServer backend;
    std::mutex mutex;
    std::vector<Request> requests;
    // Sizes chosen for a page of 12: 30 hits make pages of 12, 12 and 6, 5 hits fit on one page,
    // and 14 spill two onto a second.
    std::map<std::string, int> found{{"猫", 30}, {"星空", 5}, {"风景组1", 14}};
    std::set<std::pair<bool, int>> failingPages;
    std::set<std::pair<bool, int>> nonZeroCodePages;
    // Matches no searched word, so nothing is held unless a test sets it. An empty default would
    // hold the search for an empty word that one test makes.
    std::string heldWord = "<none>";

    UIViewControllerPtr root;
    UIBaseNavigationControllerPtr navigation;
    SearchResultViewControllerPtr screen;
};

// --- Opening ----------------------------------------------------------------------------------------------

TEST_F(SearchResultsTest, BothSearchesStartAtOpeningUnderTheBarOfTheOpener) {
    // usKey is "true" for a hot word alone. A category counts as a typed word there, and differs
    // in the bar it gets.
    const struct {
        const char* name;
        bool hot;
        bool fromSort;
        const char* word;
        const char* usKey;
    } cases[] = {
        {"typed word", false, false, "猫", "false"},
        {"hot word", true, false, "猫", "true"},
        {"category", false, true, "风景组1", "false"},
    };
    for (const char* device : {"se", "x"}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(device) + " " + c.name);
            {
                std::lock_guard lock(mutex);
                // Each opening is checked for exactly one request per kind, so the log starts
                // empty each time.
                requests.clear();
            }
            // Has to precede open(), which lays the screen out for the current profile.
            useProfile(device);
            open(c.word, c.hot, c.fromSort);
            settle();
            const bool tall = std::string(device) == "x";
            const CGSize screenSize = UIScreen::mainScreen().bounds().size;
            screen->view()->layoutIfNeeded();

            const auto liveAsked = requestsOf(true), staticAsked = requestsOf(false);
            ASSERT_EQ(liveAsked.size(), 1u);
            ASSERT_EQ(staticAsked.size(), 1u);
            EXPECT_EQ(liveAsked[0].word, c.word);
            EXPECT_EQ(liveAsked[0].page, "1");
            EXPECT_EQ(liveAsked[0].pageSize, "12");
            EXPECT_EQ(liveAsked[0].usKey, c.usKey);
            EXPECT_EQ(staticAsked[0].word, c.word);
            EXPECT_EQ(staticAsked[0].page, "1");
            EXPECT_EQ(staticAsked[0].pageSize, "12");
            EXPECT_EQ(staticAsked[0].usKey, "-");
            // Twelve in each of the three cases: "猫" has 30 hits and the category 14, so both fill
            // a first page.
            EXPECT_EQ(live().dataMuArr.size(), 12u);
            EXPECT_EQ(still().dataMuArr.size(), 12u);

            // The pager under the bar, a page of each kind side by side.
            const CGFloat top = tall ? 103 : 79;
            // The bar ends at 88 on the tall device and 64 on the other, and the pager starts 15
            // below it: 103 and 79. Its height is what remains of the screen.
            EXPECT_EQ(screen->pageView->frame(),
                      CGRectMake(0, top, screenSize.width, screenSize.height - top));
            EXPECT_EQ(screen->pageView->titles, (std::vector<std::string>{"动态壁纸", "静态壁纸"}));
            // The pages begin 40 below the pager's top and are shorter by the same 40, so they end
            // at the bottom of the screen.
            EXPECT_EQ(live().frame(), CGRectMake(0, 40, screenSize.width, screenSize.height - top - 40));
            EXPECT_EQ(still().frame().origin.x, screenSize.width);
            EXPECT_EQ(screen->currentSubPageView, screen->pageSubViewMuArr[0]);
            // Three items and the spacings fill a row.
            const CGSize item = live().itemSize;
            // At a width of 375, two gaps of 6 and two margins of 12 leave 339, so an item is 113
            // wide. It is then 185 high, and 225 on the tall device, which adds 40.
            EXPECT_DOUBLE_EQ(3 * item.width + 2 * 6 + 2 * 12, screenSize.width);
            EXPECT_DOUBLE_EQ(item.height, item.width * 185 / 113 + (tall ? 40 : 0));

            // The two bars exclude each other: a category gets a title bar and no field, and a
            // typed or hot word gets the field with its cancel button.
            if (c.fromSort) {
                ASSERT_TRUE(screen->navView);
                EXPECT_FALSE(screen->topView);
                EXPECT_FALSE(screen->searchTF);
                EXPECT_EQ(screen->navView->navLab->text(), c.word);
                EXPECT_EQ(screen->navView->frame(), CGRectMake(0, 0, screenSize.width, tall ? 88 : 64));
                EXPECT_EQ(screen->navView->navView->frame().origin.y, tall ? 44 : 20);
                screen->navView->backBtn->sendActionsForControlEvents(UIControlEventTouchUpInside);
            } else {
                ASSERT_TRUE(screen->topView);
                EXPECT_FALSE(screen->navView);
                EXPECT_EQ(screen->topView->frame(), CGRectMake(0, tall ? 44 : 20, screenSize.width, 44));
                EXPECT_EQ(screen->searchTF->text(), c.word);
                EXPECT_EQ(screen->searchTF->returnKeyType, UIReturnKeyType::Search);
                const CGRect box = screen->topSearchOrBackView->frame();
                const CGRect cancel = screen->cancelBtn->frame();
                EXPECT_DOUBLE_EQ(box.size.height, screenSize.width * 40 / 375);
                EXPECT_DOUBLE_EQ(CGRectGetMidY(box), 22);
                EXPECT_DOUBLE_EQ(CGRectGetMaxX(cancel), screenSize.width - 12);
                // The 24 is made up of two gaps of 12, one between the box and the button and one
                // between the button and the screen's edge.
                EXPECT_DOUBLE_EQ(CGRectGetMaxX(box), screenSize.width - (cancel.size.width + 24));
                EXPECT_EQ(screen->cancelBtn->titleForState(UIControlStateNormal), "取消");
                const CGRect field = screen->searchTF->frame();
                EXPECT_GE(field.origin.x, 0);
                EXPECT_LE(CGRectGetMaxX(field), box.size.width) << NSStringFromCGRect(field);
                EXPECT_DOUBLE_EQ(field.size.height, box.size.height);
                screen->cancelBtn->sendActionsForControlEvents(UIControlEventTouchUpInside);
            }
            advance(1);
            EXPECT_EQ(navigation->topViewController(), root) << "back pops the screen";
            // Checked to be popped by now, the screen is released here. The next open() replaces
            // root and navigation.
            screen.reset();
            RunLoop::main().drain();
        }
    }
}

TEST_F(SearchResultsTest, BelowSystem13TheFieldShowsTheOlderPlaceholderInTheSameColourAndFont) {
    // The version has to be set before open(), because the field's placeholder is chosen while the
    // screen is built.
    UIDevice::currentDevice().setSystemVersion("12.4");
    open("猫");
    EXPECT_FALSE(screen->searchTF->attributedPlaceholder());
    EXPECT_EQ(screen->searchTF->placeholder(), "查看更多热搜词/搜索想要壁纸");
    ASSERT_TRUE(screen->searchTF->placeholderLabelTextColor());
    // 129, 129 and 143 are 0x81, 0x81 and 0x8F, the same colour the search page's placeholder has.
    EXPECT_TRUE(screen->searchTF->placeholderLabelTextColor()->isEqual(
        *UIColor::colorWithRed(129 / 255.0, 129 / 255.0, 143 / 255.0, 1)));
    EXPECT_EQ(screen->searchTF->placeholderLabelFont()->pointSize(), 16);
    UIDevice::currentDevice().setSystemVersion("15.0");

    // A new screen is needed for the other branch: changing the version doesn't restyle a field
    // that already exists. The newer placeholder also has a shorter wording.
    screen.reset();
    navigation.reset();
    RunLoop::main().drain();
    open("猫");
    ASSERT_TRUE(screen->searchTF->attributedPlaceholder());
    EXPECT_EQ(screen->searchTF->attributedPlaceholder()->string(), "搜索想要的壁纸");
}

// --- Re-search --------------------------------------------------------------------------------------------

TEST_F(SearchResultsTest, ReturnSearchesBothPagesAgainForTheFieldsTextAsATypedWord) {
    // Opened as a hot word so that the re-search has something to drop: usKey must change from
    // "true" to "false".
    open("猫", /*hot=*/true);
    settle();
    // The static page is in front from here on. That shows both that a page out of sight is
    // searched again and that a re-search doesn't switch back to the first tab.
    screen->pageView->setSelectedIndex(1);
    advance(1);
    ASSERT_EQ(screen->currentSubPageView, screen->pageSubViewMuArr[1]);

    const struct {
        const char* text;
        std::size_t liveItems, staticItems;
        bool nothingFound;
    } cases[] = {{"星空", 5, 5, false}, {"", 0, 0, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        {
            std::lock_guard lock(mutex);
            requests.clear();
        }
        advance(3);  // any earlier toast is gone
        // Gives the field the focus, so that losing it on Return can be observed.
        screen->searchTF->becomeFirstResponder();
        screen->searchTF->setText(c.text);
        // An empty field isn't refused here as it is on the search page. The empty word is sent as
        // it stands, finds nothing, and ends in the toast for no results.
        EXPECT_TRUE(screen->textFieldShouldReturn(*screen->searchTF));
        EXPECT_FALSE(screen->searchTF->isFirstResponder());
        settle();
        const auto liveAsked = requestsOf(true), staticAsked = requestsOf(false);
        ASSERT_EQ(liveAsked.size(), 1u);
        ASSERT_EQ(staticAsked.size(), 1u);
        EXPECT_EQ(liveAsked[0].word, c.text);
        EXPECT_EQ(liveAsked[0].usKey, "false") << "a re-search is a typed word";
        EXPECT_EQ(liveAsked[0].page, "1");
        EXPECT_EQ(staticAsked[0].word, c.text);
        EXPECT_EQ(live().dataMuArr.size(), c.liveItems);
        EXPECT_EQ(still().dataMuArr.size(), c.staticItems);
        EXPECT_EQ(onScreen("没有此相关壁纸哦~"), c.nothingFound);
        // searchStr keeps the word the screen was opened with; the live detail reads its module
        // name from that and not from the field.
        EXPECT_EQ(screen->searchStr, "猫") << "the opening word stays";
        EXPECT_EQ(screen->currentSubPageView, screen->pageSubViewMuArr[1]) << "the pager stays";
    }
}

// --- Paging -----------------------------------------------------------------------------------------------

TEST_F(SearchResultsTest, ScrollingNearTheEndAsksOnePageAtATimeThenShowsTheEndEveryTime) {
    open("猫");  // 30 items: pages of 12, 12 and 6
    settle();
    auto& page = live();
    // The main loop doesn't run between these scrolls, so no answer can come in. isScrollToEnd is
    // set by the first and turns the other four away.
    for (int i = 0; i < 5; ++i) scrollToEnd(page);
    EXPECT_TRUE(page.isScrollToEnd);
    settle();
    EXPECT_EQ(pagesAsked(true), (std::vector<std::string>{"1", "2"})) << "one request for many callbacks";
    // The answer opens the latch again; if it stayed set, page 3 could never be asked for.
    EXPECT_FALSE(page.isScrollToEnd);
    EXPECT_EQ(page.dataMuArr.size(), 24u);
    scrollToEnd(page);
    settle();
    // 12 + 12 + 6. With page 3 of 3 loaded, a further scroll has nothing left to ask for.
    EXPECT_EQ(page.dataMuArr.size(), 30u);
    EXPECT_EQ(page.collectionV->numberOfItemsInSection(0), 30);
    EXPECT_EQ(page.totalPageCount, 3);
    EXPECT_FALSE(onScreen("已经到底了~"));

    // Two rounds, because the latch must be left open after the toast: if it stayed set, the
    // second scroll would be ignored and show nothing.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        scrollToEnd(page);
        EXPECT_TRUE(onScreen("已经到底了~"));
        EXPECT_FALSE(page.isScrollToEnd);
        // Longer than the toast stays up, so the next round can't mistake the old one for a new
        // one.
        advance(3);
        EXPECT_FALSE(onScreen("已经到底了~"));
    }
    // Compared after the two scrolls at the end, so it also shows that the toast comes without a
    // request for a page 4.
    EXPECT_EQ(pagesAsked(true), (std::vector<std::string>{"1", "2", "3"}));
    EXPECT_EQ(pagesAsked(false), (std::vector<std::string>{"1"})) << "the static page did not scroll";
}

TEST_F(SearchResultsTest, AFailedOrRefusedLaterPageIsAskedAgainByTheNextScroll) {
    // The HTTP failure and the refusal by "code" reach the client by different ways and must leave
    // the page in the same state.
    const struct {
        const char* name;
        bool refused;  // answered with a non-zero "code" rather than failed
    } cases[] = {{"failed", false}, {"non-zero code", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        {
            std::lock_guard lock(mutex);
            requests.clear();
            (c.refused ? nonZeroCodePages : failingPages) = {{false, 2}};
        }
        open("猫");
        settle();
        auto& page = still();
        scrollToEnd(page);
        settle();
        // The page number had gone up to 2 for the request. Left there, the next scroll would ask
        // for page 3 and items 12 to 23 would be missing.
        EXPECT_EQ(page.page, 1) << "stepped back";
        EXPECT_FALSE(page.isScrollToEnd) << "the latch is open";
        EXPECT_EQ(page.dataMuArr.size(), 12u);
        {
            std::lock_guard lock(mutex);
            // Page 2 works from now on, so the repeated request can succeed.
            failingPages.clear();
            nonZeroCodePages.clear();
        }
        scrollToEnd(page);
        settle();
        // Page 2 appears twice: once refused or failed, once answered.
        EXPECT_EQ(pagesAsked(false), (std::vector<std::string>{"1", "2", "2"}));
        EXPECT_EQ(page.dataMuArr.size(), 24u);
        screen.reset();
        navigation.reset();
        RunLoop::main().drain();
    }
}

// --- Empty results ----------------------------------------------------------------------------------------

TEST_F(SearchResultsTest, AnEmptyFirstPageShowsTheToastOnceAndSixPlaceholderTiles) {
    // Three ways to end up without items. The second and third use a word that does have hits, so
    // it is the answer and not the word that leaves the grid empty.
    const struct {
        const char* name;
        const char* word;
        bool failed, refused;
    } cases[] = {
        {"unknown word", "没有的词", false, false},
        {"failed first page", "猫", true, false},
        {"non-zero code first page", "猫", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        {
            std::lock_guard lock(mutex);
            // Both sets are cleared first, since the case before may have filled one of them.
            failingPages.clear();
            nonZeroCodePages.clear();
            // Both kinds are made to fail, so neither page has items when the toast is checked.
            if (c.failed) failingPages = {{true, 1}, {false, 1}};
            if (c.refused) nonZeroCodePages = {{true, 1}, {false, 1}};
        }
        open(c.word);
        settle();
        EXPECT_TRUE(onScreen("没有此相关壁纸哦~"));
        for (auto* page : {&live(), &still()}) {
            ASSERT_TRUE(page->collectionV);
            page->collectionV->layoutIfNeeded();
            // The count comes from the placeholders and not from the data, which is empty. Item 5
            // below is therefore the last tile.
            ASSERT_EQ(page->collectionV->numberOfItemsInSection(0), 6);
            auto cell = page->collectionV->cellForItemAtIndexPath({0, 5});
            ASSERT_TRUE(cell);
            ASSERT_EQ(cell->contentView()->subviews().size(), 1u);
            auto tile = std::dynamic_pointer_cast<UIImageView>(cell->contentView()->subviews()[0]);
            ASSERT_TRUE(tile);
            EXPECT_EQ(tile->image()->name(), "placeholder_img");
            EXPECT_EQ(tile->frame(), cell->contentView()->bounds());
        }
        advance(3);
        EXPECT_FALSE(onScreen("没有此相关壁纸哦~"));
        // Scrolling an empty grid asks nothing; a tap tells there is nothing and opens nothing.
        scrollToEnd(live());
        // Still the request made at opening: the scroll just above added none.
        EXPECT_EQ(pagesAsked(true).size(), 1u);
        EXPECT_FALSE(onScreen("没有此相关壁纸哦~")) << "shown once";
        // Tile 2 exists in the grid but has no item behind it, so the tap must be answered without
        // reading the empty list.
        select(live(), 2);
        EXPECT_TRUE(onScreen("当前无壁纸哦~"));
        EXPECT_FALSE(presented());
        {
            std::lock_guard lock(mutex);
            requests.clear();
        }
        screen.reset();
        navigation.reset();
        // Lets the toast from the tap run out, or the next case would find a message on the screen
        // that isn't its own.
        advance(3);
        RunLoop::main().drain();
    }
}

// --- Answers of an earlier search
// ---------------------------------------------------------------------------

TEST_F(SearchResultsTest, TheLateAnswerOfAnEarlierSearchIsDropped) {
    // Set before open(), so both opening searches for "猫" stop at the gate after they are logged.
    heldWord = "猫";
    open("猫");
    // Two arrivals mean the live and the static search are both held. Searching again sooner would
    // leave it open which request came first.
    waitUntil([&] { return backend.arrivals() == 2; });
    screen->searchTF->setText("星空");
    screen->textFieldShouldReturn(*screen->searchTF);
    // Ends while the two old requests are still held: isRequesting() has to follow the current
    // search and not every request in flight.
    settle();
    EXPECT_EQ(live().dataMuArr.size(), 5u);
    // The earlier search's answers come now, after the later one's.
    backend.openGate();
    // The condition is never true, so this just runs the loop for half a second. A dropped answer
    // leaves no sign that could be waited for.
    RunLoop::main().waitFor([] { return false; }, 0.5);
    advance(0);
    // Five are the hits for "星空". An accepted late answer would give 12 if it replaced them, or 17
    // if it was added.
    ASSERT_EQ(live().dataMuArr.live.size(), 5u);
    ASSERT_EQ(still().dataMuArr.statics->size(), 5u);
    // The size alone wouldn't tell whose items these are; the word inside the URL does.
    EXPECT_EQ(live().dataMuArr.live[0]->visitUrl, liveUrl("星空", 0));
    EXPECT_EQ((*still().dataMuArr.statics)[4]->sourceUrl, staticUrl("星空", 4));
    EXPECT_EQ(live().collectionV->numberOfItemsInSection(0), 5);
}

// --- Feed ads ---------------------------------------------------------------------------------------------

TEST_F(SearchResultsTest, FeedAdsCoverTheItemsAtTheServersInterval) {
    // An interval of 3 puts an ad on every fourth place: three items, then the slot at index 3,
    // then 7, 11 and so on. With 0 no items come between, so every place is a slot.
    const struct {
        const char* interval;
        std::vector<NSInteger> slots;  // among the first 24 items; empty: every item
    } cases[] = {{"3", {3, 7, 11, 15, 19, 23}}, {"0", {}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.interval);
        // Clears what the round before put into the shared settings, then feedOn() fills in this
        // round's interval.
        PublicUserInfo::getInfo().resetAll();
        feedOn(c.interval);
        open("猫");
        settle();
        auto& page = live();
        // Loads the second page, so that the slots are checked past the boundary at item 12 as
        // well.
        scrollToEnd(page);
        settle();
        ASSERT_EQ(page.dataMuArr.size(), 24u);
        // Back to the top, where the covered item tapped further down has a visible cell.
        page.collectionV->setContentOffset(CGPointZero);
        EXPECT_EQ(sizeOf(page, 3), page.itemSize) << "no slot before the ads render";

        advance(2);  // the ads load and render; the grid reloads
        ASSERT_TRUE(page.feedState.isHaveBuadFeed);
        ASSERT_TRUE(page.buadFeedMgr);
        // An ad takes the whole row, less the margin of 12 on each side, and its height comes from
        // the loaded ad.
        const CGSize adCell =
            CGSizeMake(page.bounds().size.width - 24,
                       page.buadFeedMgr->getBuadNativeExpressViewsFirstObjectAdViewHeight());
        EXPECT_GT(adCell.height, 0);
        for (NSInteger i = 0; i < 24; ++i) {
            // An empty slots list stands for "every item", not for "none".
            const bool slot = c.slots.empty() || std::count(c.slots.begin(), c.slots.end(), i) > 0;
            EXPECT_EQ(sizeOf(page, i), slot ? adCell : page.itemSize) << i;
        }
        // A tap on an ad opens the item it covers, with its own URL and a secret index of 0.
        const NSInteger adItem = c.slots.empty() ? 1 : 3;
        page.collectionV->layoutIfNeeded();
        auto cell = std::dynamic_pointer_cast<LivePaperCollectionViewCell>(
            page.collectionV->cellForItemAtIndexPath({0, adItem}));
        ASSERT_TRUE(cell);
        EXPECT_TRUE(cell->isShowBuadFeed);
        select(page, adItem);
        auto detail = std::dynamic_pointer_cast<PhotoDetailViewController>(presented());
        ASSERT_TRUE(detail);
        EXPECT_EQ(detail->showImgUrl, liveUrl("猫", int(adItem)));
        EXPECT_EQ(detail->currentItemIndex, adItem);
        // The two rounds take different sides of this: item 1 gives 1 % 5 == 1 and is secret, item
        // 3 is not. The index stays 0 in both.
        EXPECT_EQ(detail->translationVCIsSecret, adItem % 5 == 1);
        EXPECT_EQ(detail->translationVCSecretIndex, 0);
        detail->dismissViewControllerAnimated(false);
        advance(1);
        screen.reset();
        navigation.reset();
        RunLoop::main().drain();
    }
}

TEST_F(SearchResultsTest, WithFeedAdsOffNoItemIsASlot) {
    auto& info = PublicUserInfo::getInfo();
    info.searchresultfeedpear = false;
    // With ads on, "0" would turn every item into a slot, so ordinary sizes throughout show that
    // the switch outweighs the interval.
    info.papersShlowNum = "0";
    open("猫");
    settle();
    // The same two seconds in which the feed-ad test sees its ads load and render.
    advance(2);
    EXPECT_FALSE(live().buadFeedMgr || live().abuFeedMgr);
    for (NSInteger i = 0; i < 12; ++i) EXPECT_EQ(sizeOf(live(), i), live().itemSize) << i;
}

// --- Details ----------------------------------------------------------------------------------------------

TEST_F(SearchResultsTest, ALiveResultOpensTheLiveDetailWithTheOpeningWordAndThePagesItems) {
    // The hot word has to survive the re-search below in the detail's moduleCode and moduleTxt,
    // while the items shown are those of "星空".
    open("猫", /*hot=*/true);
    settle();
    // After a re-search the detail still names the opening word.
    screen->searchTF->setText("星空");
    screen->textFieldShouldReturn(*screen->searchTF);
    settle();
    auto& page = live();
    page.collectionV->layoutIfNeeded();
    auto cell = page.collectionV->cellForItemAtIndexPath({0, 1});
    ASSERT_TRUE(cell);
    // Worked out before the tap, in the coordinates of the screen's view. The detail has to
    // receive this same frame for the cell it was opened from.
    const CGPoint origin = cell->convertPointToView(CGPointZero, screen->view().get());
    select(page, 1);

    auto detail = std::dynamic_pointer_cast<PhotoDetailViewController>(presented());
    ASSERT_TRUE(detail);
    EXPECT_EQ(detail->showImgUrl, liveUrl("星空", 1));
    EXPECT_EQ(detail->seeCellFrame, (CGRect{origin, page.itemSize}));
    EXPECT_EQ(detail->currentItemIndex, 1);
    // The detail gets the items of the re-search, five of them, and its page and page count are
    // both 1.
    EXPECT_EQ(detail->tagPhotoArr, page.dataMuArr.live);
    EXPECT_EQ(detail->tagId, "hot");
    EXPECT_EQ(detail->comingType, 6);
    EXPECT_EQ(detail->page, 1);
    EXPECT_EQ(detail->totalPageCount, 1);
    EXPECT_EQ(detail->moduleType, "5");
    EXPECT_EQ(detail->moduleCode, "猫");
    EXPECT_EQ(detail->moduleTxt, "猫");
    ASSERT_TRUE(detail->getNextDataArrBlock);
    // Asking for more does nothing here. The two live requests are the one at opening and the one
    // for "星空"; the detail adds no third.
    detail->getNextDataArrBlock(true, 1);
    EXPECT_EQ(requestsOf(true).size(), 2u) << "the detail pages through the loaded items only";

    ASSERT_TRUE(detail->tapBackToScrollCurrentIndex);
    // Item 2 is on screen, so going back gets a frame of its cell's size. Index 99 lies past the
    // five items and gets the frame that stands for a cell not visible.
    const CGRect back = detail->tapBackToScrollCurrentIndex(2);
    EXPECT_EQ(back.size, page.itemSize);
    EXPECT_EQ(detail->tapBackToScrollCurrentIndex(99),
              InteractionTranslationViewController::kCellNotVisibleFrame);
}

TEST_F(SearchResultsTest, AStaticResultOpensTheStaticDetailOnThePagesOwnList) {
    open("猫");
    settle();
    // The static page must be in front, or the frame asked for at the end would concern a page
    // that isn't shown.
    screen->pageView->setSelectedIndex(1);
    advance(1);
    select(still(), 7);
    auto detail = std::dynamic_pointer_cast<StaticPaperDetailViewController>(presented());
    ASSERT_TRUE(detail);
    EXPECT_EQ(detail->showImgUrl, staticUrl("猫", 7));
    // statics is a pointer, so this checks that detail and page share one list and not two equal
    // ones. A change made through one is seen by the other.
    EXPECT_EQ(detail->listDataMuArr, still().dataMuArr.statics);
    EXPECT_EQ(detail->tapCurrentIndex, 7);
    EXPECT_EQ(detail->comingType, 1);
    EXPECT_EQ(detail->umengComingType, 0);
    EXPECT_FALSE(detail->isAvatar);
    EXPECT_EQ(detail->page, 1);
    // The search has three pages for its 30 hits, yet the detail is told 1, so it stays within the
    // items already loaded.
    EXPECT_EQ(detail->totalPageCount, 1);
    ASSERT_TRUE(detail->tapBackToScrollCurrentIndex);
    EXPECT_EQ(detail->tapBackToScrollCurrentIndex(7).size, still().itemSize) << "the static page is shown";
}

// --- Page views and lifetime
// ----------------------------------------------------------------------------------

TEST_F(SearchResultsTest, OnePageViewNameWhicheverPageShowsAndTheScreenGoesWithItsPop) {
    // Ads are switched on so that the first page owns an ad manager, whose release is checked at
    // the end along with the screen's.
    feedOn("3");
    open("猫");
    settle();
    advance(2);
    screen->pageView->setSelectedIndex(1);
    advance(1);
    // Weak references, so the test itself doesn't keep alive what it expects to be gone.
    std::weak_ptr<SearchResultViewController> weakScreen = screen;
    std::weak_ptr<SearchResultSubPageView> weakPage = screen->pageSubViewMuArr[1];
    std::weak_ptr<BuadFeedMgr> weakAds = screen->pageSubViewMuArr[0]->buadFeedMgr;
    // Without an ad manager to begin with, the check for its release would pass without proving
    // anything.
    ASSERT_FALSE(weakAds.expired());
    screen->tapCancelInResultAction();
    advance(1);
    // Drops the test's own reference after the pop. navigation stays alive on purpose: it too must
    // have let go of the screen.
    screen.reset();
    RunLoop::main().drain();

    std::vector<std::pair<AnalyticsRecord::Kind, std::string>> views;
    for (const auto& record : UmengAnalytics::recordedEvents())
        if (record.kind != AnalyticsRecord::Kind::Event) views.push_back({record.kind, record.page});
    using K = AnalyticsRecord::Kind;
    // Switching to the static page adds no record, and the end carries the live page's name
    // although the static one was in front.
    EXPECT_EQ(views, (std::vector<std::pair<K, std::string>>{{K::PageBegin, "动态壁纸搜索结果页"},
                                                             {K::PageEnd, "动态壁纸搜索结果页"}}));
    EXPECT_TRUE(weakScreen.expired());
    EXPECT_TRUE(weakPage.expired());
    EXPECT_TRUE(weakAds.expired());
}

// --- The second layout ------------------------------------------------------------------------------------

TEST_F(SearchResultsTest, TheSecondLayoutPagesTheLiveSearchTwentyAtATime) {
    open("猫");
    settle();
    {
        // Clears the two searches made by opening, so the counts below concern the second layout
        // alone.
        std::lock_guard lock(mutex);
        requests.clear();
    }
    screen->twoconfigUIInResultVC();
    ASSERT_TRUE(screen->searchResultCV);
    EXPECT_EQ(screen->searchResultCV->type, SearchResultCustomView::kTypeSearch);
    EXPECT_TRUE(screen->lottieView) << "loading";
    // The loading animation goes when the request is done, so its absence serves as the signal
    // throughout this test.
    waitUntil([&] { return !screen->lottieView; });
    advance(0);
    // The screen and its view each hold a list, and both must have the first 20 of the 30 hits.
    EXPECT_EQ(screen->resultDataArr.size(), 20u);
    EXPECT_EQ(screen->searchResultCV->resultDataArr.size(), 20u);
    auto asked = requestsOf(true);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].pageSize, "20");
    EXPECT_EQ(asked[0].page, "1");
    EXPECT_EQ(asked[0].usKey, "false");

    // The detail's next page comes from the following page of the search.
    screen->tapTwoLayoutCellWithIndexPath({0, 2}, CGRectMake(0, 0, 112, 200), false, 3);
    auto detail = std::dynamic_pointer_cast<PhotoDetailViewController>(presented());
    ASSERT_TRUE(detail);
    EXPECT_EQ(detail->comingType, 6);
    EXPECT_EQ(detail->showImgUrl, liveUrl("猫", 2));
    EXPECT_EQ(detail->tagPhotoArr.size(), 20u);
    EXPECT_EQ(detail->page, 1);
    EXPECT_EQ(detail->totalPageCount, 2) << "30 items, 20 a page";
    // Unlike in the first layout, this call does send a request: it asks for page 2, indices 20 to
    // 29.
    detail->getNextDataArrBlock(true, 18);
    waitUntil([&] { return !screen->lottieView; });
    advance(0);
    // The ten new items have to reach the detail that is already open, making 20 + 10.
    EXPECT_EQ(detail->tagPhotoArr.size(), 30u);
    EXPECT_EQ(pagesAsked(true), (std::vector<std::string>{"1", "2"}));
    detail->dismissViewControllerAnimated(false);
    advance(1);

    // Words are checked before a search; an empty answer steps the page back.
    const struct {
        const char* text;
        const char* hint;
    } words[] = {{"", "请输入搜索关键词"}, {"猫!", "请不要输入非法字符"}};
    for (const auto& w : words) {
        SCOPED_TRACE(w.text);
        screen->tapSearchResultDoneWithText(w.text);
        auto hud = MBProgressHUD::HUDForView(window);
        ASSERT_TRUE(hud);
        EXPECT_EQ(hud->label()->text(), w.hint);
        // Lets this hint disappear, so the next round reads its own HUD.
        advance(4);
    }
    // Still the two pages from before: both words were turned away without a request.
    EXPECT_EQ(requestsOf(true).size(), 2u);
    screen->tapSearchResultDoneWithText("没有的词");
    waitUntil([&] { return !screen->lottieView; });
    advance(0);
    // The new search asks for page 1, finds nothing and steps back by one, to 0.
    EXPECT_EQ(screen->resultPage, 0);
    // The 30 items of the search before are gone too, and the picture for an empty result takes
    // their place.
    EXPECT_TRUE(screen->resultDataArr.empty());
    ASSERT_TRUE(screen->searchResultCV->resultNilIV);
    EXPECT_FALSE(screen->searchResultCV->resultNilIV->isHidden());
}
