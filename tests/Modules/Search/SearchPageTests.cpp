// The search page against a loopback backend with canned hot words: the grid of the built-in and the
// server's words, the pager built after a grid of nine, the typed-word checks, a hot-word tap, the
// pager's expand and collapse, the interstitial switch and the page's event.

#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "Backend/NetworkManager.hpp"
#include "Common/UIBaseNavigationController.hpp"
#include "Common/UIColorHex.hpp"
#include "Platform/Network/LoopbackServer.hpp"
#include "Search/SearchResultViewController.hpp"
#include "Search/SearchViewController.hpp"
#include "Support/ShellTestSupport.hpp"
#include "UIKit/MBProgressHUD.hpp"
#include "UIKit/UIDevice.hpp"

namespace {
// The order counts: grids are compared with this list cell by cell, and taps on cells 1 and 2
// expect "大海" and "悲伤". Eight words also stay one below the nine that bring the pager.
const std::vector<std::string> kBuiltIn = {"情侣", "大海", "悲伤", "星空", "动漫", "风景", "孤独", "可爱"};

// Numbering starts at 1, so a shorter list is a prefix of a longer one: the first nine of
// serverWords(16) equal serverWords(9), which lets the 16-word case expect the nine-word grid.
std::vector<std::string> serverWords(int count) {
    std::vector<std::string> words;
    for (int i = 1; i <= count; ++i) words.push_back("热词" + std::to_string(i));
    return words;
}
}  // namespace

// Requests are answered on the server's side while the test body drives the main loop, so what the
// handler records in asked sits behind mutex. A test sets the canned answer first, then calls
// openAndSettle(), or open() when the hot words don't matter, and looks at the page through
// view().
class SearchPageTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        // One route takes every POST. Anything but the hot-word call gets code 0 and an empty
        // list, so the pager's own lists succeed with nothing in them.
        backend.server.Post(R"(.*)", [this](const httplib::Request& request, httplib::Response& response) {
            std::lock_guard lock(mutex);
            nlohmann::json body = {{"code", 0}, {"data", {{"list", nlohmann::json::array()}}}};
            if (request.path.find("/search/getPageHotSearchs.do") != std::string::npos) {
                // Recorded as "page/pageSize", for example "1/16", and before the failure branch,
                // so a request answered with 500 counts as asked too.
                asked.push_back(request.get_param_value("page") + "/" + request.get_param_value("pageSize"));
                if (failHotWords) {
                    response.status = 500;
                    response.set_content("{}", "application/json");
                    return;
                }
                body = hotAnswer;
            }
            response.set_content(body.dump(), "application/json");
        });
        backend.start();
        BuildSettings::setBackendOverride(backend.url(""));
    }
    // The page goes first, and the drain lets work already queued on the main loop run while the
    // backend is still up. The handler captures this fixture, so the server has to stop before the
    // members it uses are destroyed.
    void TearDown() override {
        page.reset();
        navigation.reset();
        root.reset();
        RunLoop::main().drain();
        backend.stop();
        ShellTest::TearDown();
    }

    // Ids count from 0 and play no part in what the tests expect. An empty vector gives the same
    // answer as hotAnswer's initial value.
    void answerWords(const std::vector<std::string>& words) {
        nlohmann::json list = nlohmann::json::array();
        for (std::size_t i = 0; i < words.size(); ++i) list.push_back({{"id", i}, {"name", words[i]}});
        hotAnswer = {{"code", 0}, {"data", {{"list", list}}}};
    }
    std::size_t askedCount() {
        std::lock_guard lock(mutex);
        return asked.size();
    }

    // The navigation is shown before the push, and advance(0) gives the page a turn to build its
    // views. A failed ASSERT returns from this helper alone, so a caller carries on after it.
    void open(const std::string& profile = "x") {
        useProfile(profile);
        page = std::make_shared<SearchViewController>();
        root = std::make_shared<UIViewController>();
        navigation = UIBaseNavigationController::initWithRootViewController(root);
        show(navigation);
        navigation->pushViewController(page, false);
        advance(0);
        ASSERT_TRUE(page->searchCView);
    }
    // Opens the page and lets its hot-word answer, whatever it is, reach the grid.
    void openAndSettle(const std::string& profile = "x") {
        open(profile);
        // The handler has recorded the page's request by then, which puts it ahead of the probe
        // below: asked.front() is the page's, and the probe adds a second entry.
        waitUntil([&] { return askedCount() >= 1; });
        // A request of our own, sent after the page's, comes back after it on the one network thread.
        bool probed = false;
        // Both callbacks set the flag, so the wait also ends when failHotWords makes the backend
        // answer 500.
        NetworkManager::getHotSearchWithPage(
            "1", "16", [&](const nlohmann::json&) { probed = true; }, [&](const NSError&) { probed = true; });
        waitUntil([&] { return probed; });
        // The client may answer on more than one connection: the page's own answer gets a moment more.
        RunLoop::main().waitFor([] { return false; }, 0.2);
        // Two turns, because the grid is rebuilt in a later turn than the one that takes the
        // answer in.
        advance(0);
        advance(0);
    }

    // The words the grid shows, cell by cell, and the cells' rank marks ("badge" or the number).
    std::vector<std::string> gridWords() {
        // A numbered cell holds the rank first and the word last, so {"4", "热词4"} yields "热词4". A
        // cell with no text still adds an empty string, which keeps positions in step with the
        // cells.
        std::vector<std::string> out;
        for (const auto& cell : view().searchView->subviews()) {
            const auto texts = textsIn(*cell);
            out.push_back(texts.empty() ? "" : texts.back());
        }
        return out;
    }
    std::vector<std::string> rankMarks() {
        std::vector<std::string> out;
        for (const auto& cell : view().searchView->subviews()) {
            const auto texts = textsIn(*cell);
            // Two texts mean a number and a word. A cell with any other count is reported as
            // "badge", since an image rank adds no text.
            out.push_back(texts.size() == 2 ? texts.front() : "badge");
        }
        return out;
    }
    SearchCustomView& view() { return *page->searchCView; }
    // The fallback can't equal either of the hints, so a missing HUD shows up as a readable
    // mismatch.
    std::string hint() {
        auto hud = MBProgressHUD::HUDForView(window);
        return hud ? hud->label()->text() : "<none>";
    }
    // The second gives a push time to finish. The result is null when something other than the
    // results screen is on top.
    SearchResultViewControllerPtr pushedResults() {
        advance(1);
        return std::dynamic_pointer_cast<SearchResultViewController>(navigation->topViewController());
    }

    LoopbackServer backend;
    std::mutex mutex;
    std::vector<std::string> asked;
    nlohmann::json hotAnswer = {{"code", 0}, {"data", {{"list", nlohmann::json::array()}}}};
    bool failHotWords = false;

    // These hold strong references. A test that opens the page again resets page and navigation
    // first, so that the old page can go before the new one is made.
    SearchViewControllerPtr page;
    UIViewControllerPtr root;
    UIBaseNavigationControllerPtr navigation;
};

// Checks the page's own list, while the grid tests compare with kBuiltIn. The three positions are
// zero-based: index 6 is the seventh word.
TEST_F(SearchPageTest, TheBuiltInWordsAreASetting) {
    std::vector<std::string> words;
    for (const auto& model : SearchViewController::fallbackWords()) words.push_back(model->hotSearchName);
    ASSERT_EQ(words.size(), 8u);
    EXPECT_EQ(words[1], "大海");
    EXPECT_EQ(words[2], "悲伤");
    EXPECT_EQ(words[6], "孤独");
}

TEST_F(SearchPageTest, HotWordAnswersFillTheGridAndBuildThePagerAfterNine) {
    struct Case {
        const char* name;
        bool fails;
        int words;  // -1: the built-in words stay
        std::vector<std::string> shown;
        bool pager;
    };
    // Both pager cases expect this grid: nine cells is the most it shows, however many words
    // arrive.
    const std::vector<std::string> nine = serverWords(9);
    const Case cases[] = {
        {"failed request", true, -1, kBuiltIn, false},
        {"no words", false, 0, kBuiltIn, false},
        {"5 words", false, 5, serverWords(5), false},
        {"9 words", false, 9, nine, true},
        {"16 words", false, 16, nine, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        failHotWords = c.fails;
        // The -1 case sends an empty list, though the handler returns its 500 before it gets to
        // hotAnswer.
        answerWords(c.words < 0 ? std::vector<std::string>{} : serverWords(c.words));
        {
            // Without this, asked.front() would still be the first request of an earlier case.
            std::lock_guard lock(mutex);
            asked.clear();
        }
        openAndSettle();
        EXPECT_EQ(asked.front(), "1/16");
        // Server words need a wait until they replace the grid. The failed and the empty case
        // leave the built-in words in place, so there is no change to wait for.
        if (c.words > 0) waitUntil([&] { return gridWords() == c.shown; }, 5);
        EXPECT_EQ(gridWords(), c.shown);
        EXPECT_EQ(bool(view().pageView), c.pager);
        // All sixteen words are kept as data although nine are shown.
        if (c.words == 16) {
            EXPECT_EQ(page->titleDataArr.size(), 16u);
        }
        if (c.pager) {
            // Two lists are built together, but the first alone has asked for its content. The
            // second waits until it is selected.
            ASSERT_EQ(view().pageSubViewMuArr.size(), 2u);
            EXPECT_TRUE(view().pageSubViewMuArr[0]->hasRequested());
            EXPECT_FALSE(view().pageSubViewMuArr[1]->hasRequested());
            EXPECT_EQ(view().currentSubPageView, view().pageSubViewMuArr[0]);
            EXPECT_EQ(view().pageView->frame().origin.y, 240);
            EXPECT_EQ(view().pageView->titles, (std::vector<std::string>{"动态壁纸", "静态壁纸"}));
        }
        // The old page is released before the next case opens one, and the drain clears its queued
        // work. root needs no reset here, since open() replaces it.
        page.reset();
        navigation.reset();
        RunLoop::main().drain();
    }
}

TEST_F(SearchPageTest, RankBadgesThenColouredNumbers) {
    answerWords(serverWords(9));
    openAndSettle();
    // The first three places carry an image, so numbering in text begins at 4, not at 1.
    EXPECT_EQ(rankMarks(), (std::vector<std::string>{"badge", "badge", "badge", "4", "5", "6", "7", "8", "9"}));
    auto cells = view().searchView->subviews();
    ASSERT_EQ(cells.size(), 9u);
    // Three columns of 125 on a 375-wide screen, with rows 40 high. Cell 8 falls in row 8 / 3 = 2
    // and column 8 % 3 = 2, hence x = 250 and y = 80.
    EXPECT_EQ(cells[0]->frame(), CGRectMake(0, 0, 375.0 / 3, 40));
    EXPECT_EQ(cells[8]->frame(), CGRectMake(2 * 375.0 / 3, 80, 375.0 / 3, 40));
    // The tag is 1000 plus the cell's index, so cell 4 has 1004.
    EXPECT_EQ(cells[4]->tag, 1004);
}

TEST_F(SearchPageTest, AnEntryWithoutANameIsSkippedAndANumberBecomesItsDigits) {
    // Five entries, of which three have a name that is absent, null or empty. The number 520 is
    // kept as text, and the words close up: it takes the second cell, with no gap left for the
    // skipped ones.
    hotAnswer = {{"code", 0},
                 {"data",
                  {{"list",
                    {{{"id", 1}, {"name", "猫"}},
                     {{"id", 2}},
                     {{"id", 3}, {"name", nullptr}},
                     {{"id", 4}, {"name", ""}},
                     {{"id", 5}, {"name", 520}}}}}}};
    openAndSettle();
    EXPECT_EQ(gridWords(), (std::vector<std::string>{"猫", "520"}));
}

TEST_F(SearchPageTest, AHotWordTapSearchesTheWordItsCellShows) {
    // The canned answer is empty here, so the grid keeps the built-in words and cell 1 shows "大海".
    openAndSettle();
    auto cell = std::dynamic_pointer_cast<UIButton>(view().searchView->subviews()[1]);
    ASSERT_TRUE(cell);
    // Sending the control event runs the cell's own target and index, which a direct call of the
    // page's action would bypass.
    cell->sendActionsForControlEvents(UIControlEventTouchUpInside);
    auto results = pushedResults();
    ASSERT_TRUE(results);
    EXPECT_EQ(results->searchStr, "大海");
    EXPECT_TRUE(results->isHotSearchWord);
    EXPECT_FALSE(results->isFromSort);
}

TEST_F(SearchPageTest, ATapBetweenTheAnswerAndTheRebuildSearchesTheShownWord) {
    // The failed request keeps the built-in grid, which gives known words to tap.
    failHotWords = true;
    openAndSettle();
    // The turn after an answer was taken and before its rebuild ran: new words, the old grid.
    for (auto& model : page->titleDataArr) model = HotSearchModel::initWithModel({{"name", "新词"}});
    ASSERT_EQ(gridWords(), kBuiltIn);
    // Index 2 is the third cell, "悲伤" in the grid that is still shown.
    page->tapSearchTitleBtnAction(2);
    auto results = pushedResults();
    ASSERT_TRUE(results);
    EXPECT_EQ(results->searchStr, "悲伤");
}

TEST_F(SearchPageTest, TheTypedWordIsCheckedBeforeASearch) {
    // Nothing typed gets one hint; a space or a punctuation mark gets the other. Chinese
    // characters, Latin letters and digits pass.
    const struct {
        const char* typed;
        const char* hint;  // nullptr: the results open
    } cases[] = {
        {"", SearchViewController::kEmptyWordHint},
        {"a b", SearchViewController::kIllegalWordHint},
        {"猫!", SearchViewController::kIllegalWordHint},
        {"猫123", nullptr},
        {"abc", nullptr},
    };
    openAndSettle();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        SVProgressHUD::reset();
        // A HUD left over from the case before would let hint() read an old message and pass
        // wrongly.
        if (auto hud = MBProgressHUD::HUDForView(window)) hud->removeFromSuperview();
        view().searchTF->becomeFirstResponder();
        view().searchTF->setText(c.typed);
        // The newline stands for the Return key: it ends editing and starts the check, and the
        // text stays as typed, without the newline.
        view().searchTF->insertText("\n");
        EXPECT_FALSE(view().searchTF->isEditing());
        EXPECT_EQ(view().searchTF->text(), c.typed);
        if (c.hint) {
            EXPECT_EQ(hint(), c.hint);
            // A refused word must not open anything, so a push gets a full second to appear before
            // the top controller is compared.
            advance(1);
            EXPECT_EQ(navigation->topViewController(), page);
            continue;
        }
        auto results = pushedResults();
        ASSERT_TRUE(results);
        EXPECT_EQ(results->searchStr, c.typed);
        EXPECT_FALSE(results->isHotSearchWord);
        // One page serves every case, so the results are popped to bring it back to the top.
        navigation->popViewControllerAnimated(false);
        advance(1);
    }
}

TEST_F(SearchPageTest, ThePagerExpandsAndCollapsesOnAChangeOfState) {
    answerWords(serverWords(9));
    openAndSettle();
    auto& v = view();
    const CGFloat height = v.bounds().size.height;
    // The expanded pager starts 15 below the search bar. On this 375-wide screen the bar is 40
    // high at y = 2, so top is 42 + 15 = 57.
    const CGFloat top = CGRectGetMaxY(v.searchBarBtn->frame()) + 15;

    v.scrollToTop(true, 0);
    // Still visible at 0.4 s and hidden by 0.6 s: the hot-word block is hidden when the expand
    // ends, not when it starts.
    advance(0.4);
    EXPECT_FALSE(v.searchView->isHidden());
    advance(0.2);
    EXPECT_EQ(v.pageView->frame(), CGRectMake(0, top, 375, height - top));
    EXPECT_TRUE(v.searchView->isHidden());
    EXPECT_TRUE(v.hotSearchLab->isHidden());
    EXPECT_TRUE(v.hotSearchIV->isHidden());
    v.scrollToTop(true, 0);  // no change of state: nothing moves
    advance(1);
    EXPECT_TRUE(v.searchView->isHidden());

    v.scrollToTop(false, 0);
    EXPECT_FALSE(v.searchView->isHidden());  // shown at once
    EXPECT_FALSE(v.hotSearchLab->isHidden());
    advance(0.21);
    // Just the origin moves back; the height stays that of the expanded pager. With top at 57 and
    // the pager at 240, it reaches 183 below the view's bottom edge.
    EXPECT_EQ(v.pageView->frame(), CGRectMake(0, 240, 375, height - top));

    // A collapse during an expand: the expand's end leaves the block shown.
    v.scrollToTop(true, 0);
    // Half way through: the earlier check shows an expand is still running at 0.4 s.
    advance(0.2);
    v.scrollToTop(false, 0);
    // Long enough to pass the moment at which the interrupted expand would have hidden the block.
    advance(1);
    EXPECT_FALSE(v.searchView->isHidden());
    EXPECT_EQ(v.pageView->frame().origin.y, 240);
}

TEST_F(SearchPageTest, WithoutAPagerTheListsCannotMoveIt) {
    // Eight built-in words build no pager. The call then has to leave the state flag alone as well
    // as the views, or isPageViewExpanded() would report an expand that never happened.
    openAndSettle();
    view().scrollToTop(true, 0);
    advance(1);
    EXPECT_FALSE(view().searchView->isHidden());
    EXPECT_FALSE(view().isPageViewExpanded());
}

TEST_F(SearchPageTest, TheStaticListLoadsOnItsFirstSelection) {
    answerWords(serverWords(9));
    openAndSettle();
    // Selecting the second tab makes it the current list and triggers its first request, which the
    // nine-word case above found not yet sent.
    view().pageView->setSelectedIndex(1);
    advance(1);
    EXPECT_EQ(view().currentSubPageView, view().pageSubViewMuArr[1]);
    EXPECT_TRUE(view().pageSubViewMuArr[1]->hasRequested());
    // There are two lists, so index 3 is out of range. It yields a tiny 0.1 by 0.1 frame in place
    // of a lookup past the end.
    EXPECT_EQ(view().backGetScrollListViewWithCurretnItemIndex(3), CGRectMake(0, 0, 0.1, 0.1));
}

TEST_F(SearchPageTest, TheInterstitialOncePerOpeningAndNoneWithItsSwitchOff) {
    open();
    EXPECT_FALSE(page->buadInterstitialAd);

    // Set while a page is already open, so the loop below opens new pages that read these values
    // from the start.
    PublicUserInfo::getInfo().searchviewbualdinterstipear = true;
    PublicUserInfo::getInfo().buald_searchview_interstiid = "slot-search";
    // Two rounds show that a second opening gets an ad of its own and isn't blocked by the first.
    for (int opening = 0; opening < 2; ++opening) {
        SCOPED_TRACE(opening);
        page.reset();
        navigation.reset();
        RunLoop::main().drain();
        open();
        ASSERT_TRUE(page->buadInterstitialAd);
        EXPECT_TRUE(page->buadInterstitialAd->interstitialAd);
        // rootVC is held weakly, hence the lock(). A strong reference back to the page would form
        // a cycle, since the page owns the ad.
        EXPECT_EQ(page->buadInterstitialAd->rootVC.lock(), page);
    }
}

TEST_F(SearchPageTest, EachOpeningRecordsThePageEventAndCancelPops) {
    open();
    std::vector<std::pair<std::string, std::string>> events;
    for (const auto& record : UmengAnalytics::recordedEvents()) events.emplace_back(record.eventId, record.label);
    // The whole list is compared, so a second event recorded during one opening would fail too.
    EXPECT_EQ(events, (std::vector<std::pair<std::string, std::string>>{{"SearchPageShowEvent", "搜索页面展示次数"}}));

    view().cancelBtn->sendActionsForControlEvents(UIControlEventTouchUpInside);
    advance(1);
    EXPECT_EQ(navigation->topViewController(), root);
}

TEST_F(SearchPageTest, LayoutOnEachScreenClass) {
    const struct {
        const char* profile;
        CGFloat viewTop;
    } cases[] = {{"se", 20}, {"8", 20}, {"x", 44}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.profile);
        open(c.profile);
        // Read after open(), which switches the device profile and with it the screen size.
        const CGFloat width = UIScreen::mainScreen().bounds().size.width;
        EXPECT_EQ(view().frame().origin.y, c.viewTop);
        const CGRect bar = view().searchBarBtn->frame();
        // The bar's height scales with the screen, 40 for a width of 375, and it is centred in a
        // strip 44 high: (44 - 40) / 2 = 2 at that width.
        EXPECT_DOUBLE_EQ(bar.size.height, width * 40 / 375);
        EXPECT_DOUBLE_EQ(bar.origin.y, (44 - bar.size.height) / 2);
        EXPECT_EQ(bar.origin.x, 12);
        EXPECT_DOUBLE_EQ(view().cancelBtn->frame().origin.x, CGRectGetMaxX(bar) + 12);
        EXPECT_DOUBLE_EQ(CGRectGetMaxX(view().cancelBtn->frame()), width - 12);
        EXPECT_DOUBLE_EQ(view().searchView->frame().origin.y, CGRectGetMaxY(view().hotSearchIV->frame()) + 20);
        page.reset();
        navigation.reset();
        RunLoop::main().drain();
    }
}

TEST_F(SearchPageTest, ThePlaceholderIsAttributedFromIOS13AndThroughItsLabelBelow) {
    // The device's version comes back whatever the outcome.
    struct Restore {
        // The destructor puts the version back even when an ASSERT below leaves the test early.
        std::string version = UIDevice::currentDevice().systemVersion();
        ~Restore() { UIDevice::currentDevice().setSystemVersion(version); }
    } restore;
    const auto expected = UIColorHex::colorWithHexString("81818F");
    for (const char* system : {"13.0", "12.4"}) {
        SCOPED_TRACE(system);
        // Set before open(), because the page picks its way of styling the placeholder while it
        // builds the field.
        UIDevice::currentDevice().setSystemVersion(system);
        open();
        // This reference lives as long as the page, so it must not be used after the reset at the
        // end of the round.
        const auto& field = *view().searchTF;
        EXPECT_EQ(field.placeholder(), "搜索想要的壁纸");
        UIColorPtr colour;
        UIFontPtr font;
        // Each branch reads colour and font from the place that version uses, and the shared
        // checks after it then demand the same look from both.
        if (std::string(system) == "13.0") {
            ASSERT_TRUE(field.attributedPlaceholder());
            const NSAttributes attributes = field.attributedPlaceholder()->attributesAtIndex(0);
            colour = attributes.foregroundColor;
            font = attributes.font;
        } else {
            EXPECT_FALSE(field.attributedPlaceholder());
            colour = field.placeholderLabelTextColor();
            font = field.placeholderLabelFont();
        }
        ASSERT_TRUE(colour && font);
        EXPECT_TRUE(colour->isEqual(*expected));
        EXPECT_EQ(font->pointSize(), 16);
        EXPECT_FALSE(font->isBold());
        page.reset();
        navigation.reset();
        RunLoop::main().drain();
    }
}
