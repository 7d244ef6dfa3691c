// The category browser against a canned loopback backend: the grid before and after the answers, the
// group chain (in order, one reload, a failure in the middle), one level-2 request per kind, expand
// and collapse, the colour swatches, where a tap leads, the kinds' events and the interstitial switch.

#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "Categories/PaperGroupViewController.hpp"
#include "Categories/PaperSortViewController.hpp"
#include "Common/UIBaseNavigationController.hpp"
#include "Common/UIColorHex.hpp"
#include "Platform/Network/LoopbackServer.hpp"
#include "Search/SearchResultViewController.hpp"
#include "Support/ShellTestSupport.hpp"
#include "UIKit/UICollectionViewLayout.hpp"

namespace {

using Events = std::vector<std::pair<std::string, std::string>>;

// The fixture drives the real browser screen against an in-process server. A catch-all POST
// handler first notes each request's path and category id in asked, then builds its answer from
// kinds, while the tests tap through the screen's own controls and wait for its lists to fill. The
// handler runs on server threads, so kinds, failingGroups and holdLevel2 are set before open()
// sends the first request, and asked is read back through askedFor().
class CategoryBrowserTest : public ShellTest {
protected:
    struct Category {
        std::string id;
        std::string name;
        int groups = 0;  // groups its group request answers
    };

    void SetUp() override {
        ShellTest::SetUp();
        kindIds = BuildSettings::list("staticCategoryIds");
        // answer() reads slots 4 to 7, one for each of the four kinds, so a shorter list would be
        // indexed past its end.
        ASSERT_GE(kindIds.size(), 8u);
        // The pattern matches any path, so a request the fixture has no data for is still recorded
        // and gets code 0 with an empty list.
        backend.server.Post(R"(.*)", [this](const httplib::Request& request, httplib::Response& response) {
            answer(request, response);
        });
        backend.start();
        // The override has to be in place before open(), because the screen sends its first
        // request as soon as it is shown.
        BuildSettings::setBackendOverride(backend.url(""));
    }
    // The screen goes first and the main loop is drained while the server still runs, so callbacks
    // already queued finish before the backend and the base fixture are taken down.
    void TearDown() override {
        browser.reset();
        navigation.reset();
        RunLoop::main().drain();
        backend.stop();
        ShellTest::TearDown();
    }

    // The size check comes first because the subtraction is unsigned: with a text shorter than the
    // tail it would wrap to a huge offset and compare() would throw.
    static bool endsWith(const std::string& text, const std::string& tail) {
        return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
    }

    // Works in three steps: record the request, wait at the gate if level-2 answers are held, then
    // build the body. Recording comes first, so askedFor() also shows requests that are still
    // waiting.
    void answer(const httplib::Request& request, httplib::Response& response) {
        const std::string id = request.get_param_value("categoryId");
        bool hold = false;
        {
            // This lock ends with its block, before the gate. Waiting there with the mutex held
            // would block the other handlers and any askedFor() call in the test.
            std::lock_guard lock(mutex);
            asked.emplace_back(request.path, id);
            // Only level-2 requests are held. Group requests pass straight through, but the chain
            // needs the 壁纸 categories first, so it waits indirectly.
            hold = holdLevel2 && endsWith(request.path, "/categoryInfo.do");
        }
        if (hold) backend.holdAtGate();
        std::lock_guard lock(mutex);
        // The default answer is a success with an empty array. A level-2 id that matches none of
        // the four slots is answered like this too.
        nlohmann::json body = {{"code", 0}, {"data", nlohmann::json::array()}};
        if (endsWith(request.path, "/api/categoryImage/categoryInfo.do")) {
            for (int k = 0; k < 4; ++k) {
                // The slot decides the kind: an id equal to kindIds[5] matches at k = 1 and is
                // answered with the 头像 categories.
                if (kindIds[std::size_t(k + 4)] != id) continue;
                for (const auto& c : kinds[k]) body["data"].push_back({{"id", c.id}, {"name", c.name}, {"icon", ""}});
            }
        } else if (endsWith(request.path, "/api/categoryGroupImage/getGroupImg.do")) {
            // The failing request is already in asked by now, so a test can see that it was sent
            // although it yields nothing.
            if (failingGroups.count(id)) {
                response.status = 500;
                response.set_content("{}", "application/json");
                return;
            }
            nlohmann::json list = nlohmann::json::array();
            // All kinds are searched because both 壁纸 and 动漫 categories have groups. For p2 with 3
            // groups this gives the ids p2-g0 to p2-g2 and the names 人物组0 to 人物组2.
            for (const auto& kind : kinds)
                for (const auto& c : kind)
                    if (c.id == id)
                        for (int g = 0; g < c.groups; ++g)
                            list.push_back({{"categoryId", id},
                                            {"groupId", id + "-g" + std::to_string(g)},
                                            {"groupName", c.name + "组" + std::to_string(g)},
                                            {"images", nlohmann::json::array({{{"smallUrl", ""}}})},
                                            {"groupImgUrl", ""}});
            // Here data is an object with the array under list, while the level-2 answer has the
            // array directly in data.
            body = {{"code", 0}, {"data", {{"list", list}}}};
        }
        response.set_content(body.dump(), "application/json");
    }

    // Returns the category ids in the order the requests arrived, repeats included, which lets
    // tests check both order and count. The copy is made under the lock, so it stays valid while
    // further requests come in.
    std::vector<std::string> askedFor(const std::string& pathTail) {
        std::lock_guard lock(mutex);
        std::vector<std::string> out;
        for (const auto& [path, id] : asked)
            if (endsWith(path, pathTail)) out.push_back(id);
        return out;
    }

    // The browser is pushed above a plain root so that the back button has a screen to return to.
    // To open a second time within a test, release browser and navigation first. The assertion at
    // the end leaves only this helper, not the calling test.
    void open(const std::string& profile = "x") {
        useProfile(profile);
        browser = std::make_shared<PaperSortViewController>();
        root = std::make_shared<UIViewController>();
        navigation = UIBaseNavigationController::initWithRootViewController(root);
        show(navigation);
        navigation->pushViewController(browser, false);
        advance(0);
        view = browser->paperSortV;
        ASSERT_TRUE(view);
    }
    // Waits until the 壁纸 chain has reloaded the grid with its sections.
    void waitForPaperGroups() {
        // Fits only a chain that runs to its end: the list has to reach one entry per 壁纸 category,
        // which a failing group request prevents.
        waitUntil([&] { return view->paperDataListMuArr.size() == kinds[0].size(); });
        // The wait ends the moment the list is full, so the extra second gives the main loop time
        // for the reload that follows.
        advance(1.0);
    }

    // Pending layout is carried out before the grid is handed back, so cells, headers and tagged
    // controls looked up through it belong to the current data.
    SuperCollectionView& grid() {
        view->mainCollectV->layoutIfNeeded();
        return *view->mainCollectV;
    }
    // The result has one number per section, so {6, 3} checks the section count as well as the
    // items in each.
    std::vector<NSInteger> itemsPerSection() {
        std::vector<NSInteger> out;
        auto& g = grid();
        for (NSInteger s = 0; s < g.numberOfSections(); ++s) out.push_back(g.numberOfItemsInSection(s));
        return out;
    }
    std::string headerTitle(NSInteger section) {
        auto header = grid().supplementaryViewForElementKind(UICollectionElementKindSectionHeader,
                                                             NSIndexPath{section, 0});
        if (!header) return "<none>";
        for (const auto& sub : header->subviews())
            if (auto label = std::dynamic_pointer_cast<UILabel>(sub)) return label->text();
        return "<none>";
    }
    // The expand control's title ("展开更多" / "向上收起").
    std::string expandTitle(NSInteger section) {
        auto control = expandControl(section);
        const auto texts = control ? textsIn(*control) : std::vector<std::string>{};
        return texts.empty() ? "<none>" : texts.front();
    }
    // The control is found by tag, base plus section number, among the views laid out at the
    // moment. Null means the section has no such control there.
    UIButtonPtr expandControl(NSInteger section) {
        return std::dynamic_pointer_cast<UIButton>(grid().viewWithTag(PaperSortView::kExpandTagBase + section));
    }
    // Sends the touch event straight to the button, without hit testing. A kind outside the button
    // list makes at() throw.
    void tapKind(NSInteger kind) {
        view->svSubBtnMuArr.at(std::size_t(kind))->sendActionsForControlEvents(UIControlEventTouchUpInside);
    }
    // Calls the grid's selection handler directly, so the cell need not be visible. The second
    // afterwards lets a pushed screen settle before navigation is inspected.
    void select(NSInteger section, NSInteger item) {
        auto& g = grid();
        g.didSelectItem(g, NSIndexPath{section, item});
        advance(1);
    }
    // Keeps only the browser's own event id, in the order logged, so events from other code do not
    // disturb the comparisons.
    static Events sortEvents() {
        Events out;
        for (const auto& record : UmengAnalytics::recordedEvents())
            if (record.eventId == PaperSortView::kEventId) out.emplace_back(record.eventId, record.label);
        return out;
    }

    LoopbackServer backend;
    std::mutex mutex;
    std::vector<std::string> kindIds;
    std::vector<std::pair<std::string, std::string>> asked;
    bool holdLevel2 = false;
    std::set<std::string> failingGroups;
    // The index is the kind: 壁纸, 头像, 动漫, 颜色. The numbers are chosen around the cap of six groups:
    // 风景 with 9 is cut and can expand, 人物 with 3 fits. 头像 and 颜色 have none because their
    // categories are themselves the items shown.
    std::vector<Category> kinds[4] = {
        {{"p1", "风景", 9}, {"p2", "人物", 3}},
        {{"a1", "女生", 0}, {"a2", "男生", 0}, {"a3", "情侣", 0}},
        {{"c1", "热血", 3}},
        {{"k1", "红", 0}, {"k2", "蓝", 0}, {"k3", "深蓝", 0}},
    };

    std::shared_ptr<PaperSortViewController> browser;
    UIViewControllerPtr root;
    UIBaseNavigationControllerPtr navigation;
    PaperSortViewPtr view;
};

// Holding the level-2 answers freezes the screen in its first state, so each kind's placeholders
// can be checked without racing the server. Opening the gate then shows the same kinds filled.
TEST_F(CategoryBrowserTest, BeforeTheAnswersEachKindShowsItsPlaceholders) {
    holdLevel2 = true;
    open();
    // One 壁纸 section with no title and six placeholder cells of 82 x 159.
    EXPECT_EQ(itemsPerSection(), (std::vector<NSInteger>{6}));
    EXPECT_EQ(headerTitle(0), "");
    EXPECT_FALSE(expandControl(0));
    auto cell = grid().cellForItemAtIndexPath({0, 0});
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->frame().size, CGSizeMake(82, 159));
    const auto& placeholder = cell->contentView()->subviews();
    ASSERT_EQ(placeholder.size(), 2u);
    EXPECT_EQ(UIColorHex::hex(*placeholder[0]->backgroundColor()), 0xFFFFF0EAu);
    EXPECT_EQ(UIColorHex::hex(*placeholder[1]->backgroundColor()), 0xFFFFF0EAu);

    // 动漫 starts with four cells of its own size, whereas 头像 and 颜色 below start with none.
    tapKind(PaperSortView::kKindComics);
    EXPECT_EQ(itemsPerSection(), (std::vector<NSInteger>{4}));
    EXPECT_EQ(grid().cellForItemAtIndexPath({0, 0})->frame().size, CGSizeMake(126, 102));
    // 头像 and 颜色 have no title either until their categories are in.
    tapKind(PaperSortView::kKindAvatar);
    EXPECT_EQ(itemsPerSection(), (std::vector<NSInteger>{0}));
    EXPECT_EQ(headerTitle(0), "");
    tapKind(PaperSortView::kKindColor);
    EXPECT_EQ(itemsPerSection(), (std::vector<NSInteger>{0}));
    EXPECT_EQ(headerTitle(0), "");

    // The answers arrive: each kind shows its own categories (头像 items 82 x 107, colours 40 x 40).
    backend.openGate();
    // The released answers can arrive in any order, so both lists are awaited before either kind
    // is checked. 壁纸 gets its own wait later because its group chain takes longer.
    waitUntil([&] { return view->colorDataList1MuArr.size() == 3 && view->avatarDataList1MuArr.size() == 3; });
    tapKind(PaperSortView::kKindAvatar);
    EXPECT_EQ(itemsPerSection(), (std::vector<NSInteger>{3}));
    EXPECT_EQ(headerTitle(0), "近期热门");
    EXPECT_EQ(grid().cellForItemAtIndexPath({0, 2})->frame().size, CGSizeMake(82, 107));
    tapKind(PaperSortView::kKindColor);
    EXPECT_EQ(itemsPerSection(), (std::vector<NSInteger>{3}));
    EXPECT_EQ(headerTitle(0), "颜色分类");
    EXPECT_EQ(grid().cellForItemAtIndexPath({0, 0})->frame().size, CGSizeMake(40, 40));
    tapKind(PaperSortView::kKindPaper);
    waitForPaperGroups();
    // 风景 has 9 groups but shows 6 until it is expanded, while 人物 shows all 3.
    EXPECT_EQ(itemsPerSection(), (std::vector<NSInteger>{6, 3}));
    EXPECT_EQ(headerTitle(0), "风景");
    EXPECT_EQ(headerTitle(1), "人物");
}

TEST_F(CategoryBrowserTest, EachKindCarriesTheCategoryIdOfItsCategoryInfoRequest) {
    holdLevel2 = true;
    open();
    // An assertion rather than an expectation, because the loop indexes the list up to kKindCount.
    ASSERT_EQ(view->titleMuArr.size(), std::size_t(PaperSortView::kKindCount));
    for (int k = 0; k < PaperSortView::kKindCount; ++k) {
        SCOPED_TRACE(k);
        const auto& kind = *view->titleMuArr[std::size_t(k)];
        EXPECT_EQ(kind.sortType, k);
        // answer() has this offset written as a plain 4, so changing kCategoryInfoOffset means
        // changing it there as well.
        EXPECT_EQ(kind.sortId, kindIds[std::size_t(k + PaperSortView::kCategoryInfoOffset)]);
        EXPECT_FALSE(kind.sortId.empty());
    }
    // Lets the held handlers return before TearDown stops the backend.
    backend.openGate();
}

TEST_F(CategoryBrowserTest, ExpandShowsEverySectionGroupAndCollapseTheCap) {
    open();
    waitForPaperGroups();
    // The round trip on section 0 goes from 6 items to 9 and back to 6, with the title changing
    // each time.
    auto control = expandControl(0);
    ASSERT_TRUE(control);
    EXPECT_EQ(expandTitle(0), "展开更多");
    control->sendActionsForControlEvents(UIControlEventTouchUpInside);
    EXPECT_EQ(itemsPerSection(), (std::vector<NSInteger>{9, 3}));
    EXPECT_EQ(expandTitle(0), "向上收起");
    // Expanding touches one section only. 人物 has the control as well, although its 3 groups are
    // under the cap.
    EXPECT_EQ(expandTitle(1), "展开更多");

    // The set holds section numbers for every kind: 动漫's section 0 shows expanded, with its 3 groups.
    tapKind(PaperSortView::kKindComics);
    waitUntil([&] { return view->comicsDataListMuArr.size() == 1; });
    EXPECT_EQ(itemsPerSection(), (std::vector<NSInteger>{3}));
    EXPECT_EQ(expandTitle(0), "向上收起");

    tapKind(PaperSortView::kKindPaper);
    // The control is looked up anew, since switching kinds has reloaded the grid and the earlier
    // pointer may belong to a header no longer shown.
    expandControl(0)->sendActionsForControlEvents(UIControlEventTouchUpInside);
    EXPECT_EQ(itemsPerSection(), (std::vector<NSInteger>{6, 3}));
    // Collapsing removes the section number from the set, so nothing remains to expand a section
    // of another kind.
    EXPECT_TRUE(view->lookMoreSectionMuArr.empty());
}

TEST_F(CategoryBrowserTest, ColoursComeFromTheTableAndOthersHaveOnlyTheBorder) {
    open();
    tapKind(PaperSortView::kKindColor);
    waitUntil([&] { return view->colorDataList1MuArr.size() == 3; });
    const struct {
        NSInteger item;
        // The third case is the telling one: 深蓝 contains 蓝, so a lookup by partial name would
        // wrongly fill it with the second case's colour.
        std::uint32_t fill;  // 0: none
    } cases[] = {{0, 0xFFF9423B}, {1, 0xFF50AEFF}, {2, 0}};
    for (const auto& c : cases) {
        auto cell = grid().cellForItemAtIndexPath({0, c.item});
        ASSERT_TRUE(cell);
        ASSERT_EQ(cell->contentView()->subviews().size(), 1u);
        const auto& circle = cell->contentView()->subviews().front();
        EXPECT_EQ(circle->frame().size, CGSizeMake(40, 40));
        EXPECT_EQ(circle->layer()->borderWidth(), 0.5);
        if (c.fill)
            EXPECT_EQ(UIColorHex::hex(*circle->backgroundColor()), c.fill) << c.item;
        else
            EXPECT_FALSE(circle->backgroundColor()) << "深蓝 is not in the table";
    }
}

TEST_F(CategoryBrowserTest, TheGroupChainAsksInOrderAndStopsSilentlyAtAFailure) {
    // Five categories put the failure at the third, with two fetched before it and two that must
    // not be asked for. Replacing kinds without the lock is fine here because no request has been
    // sent.
    kinds[0] = {{"p1", "一", 2}, {"p2", "二", 2}, {"p3", "三", 2}, {"p4", "四", 2}, {"p5", "五", 2}};
    failingGroups = {"p3"};
    open();
    // Forces a first layout, so there are placeholder cells to look at further down.
    grid();
    waitUntil([&] { return askedFor("/getGroupImg.do").size() == 3; });
    // The third request is the last one expected. Two more seconds give a wrong fourth request the
    // time to show up in the exact comparison that follows.
    advance(2);
    EXPECT_EQ(askedFor("/getGroupImg.do"), (std::vector<std::string>{"p1", "p2", "p3"}));
    // No reload with groups yet: the grid shows placeholder cells only (six a section; whether the first
    // layout came before or after the category list arrived decides how many sections).
    const auto cells = view->mainCollectV->visibleCells();
    EXPECT_FALSE(cells.empty());
    EXPECT_EQ(cells.size() % 6, 0u);
    for (const auto& cell : cells)
        EXPECT_EQ(UIColorHex::hex(*cell->contentView()->subviews().at(0)->backgroundColor()), 0xFFFFF0EAu);

    // The next reload shows the two sections fetched; the later categories have a title and no items.
    tapKind(PaperSortView::kKindAvatar);
    // Leaving 壁纸 and coming back is what reloads the grid here, since the stopped chain does not
    // do it.
    tapKind(PaperSortView::kKindPaper);
    // Sections come from the five categories and items from the groups fetched, so p3 to p5 count
    // zero.
    EXPECT_EQ(itemsPerSection(), (std::vector<NSInteger>{2, 2, 0, 0, 0}));
    EXPECT_EQ(headerTitle(4), "五");
    EXPECT_EQ(askedFor("/getGroupImg.do").size(), 3u) << "a stopped chain is not restarted";
}

// With the gate shut the first requests for 壁纸 and 头像 stay open while both kinds are selected
// again. A second request would be counted below, and its answer could double the list.
TEST_F(CategoryBrowserTest, AKindSelectedTwiceDuringItsRequestAsksOnce) {
    holdLevel2 = true;
    open();
    tapKind(PaperSortView::kKindAvatar);
    tapKind(PaperSortView::kKindPaper);
    tapKind(PaperSortView::kKindAvatar);
    tapKind(PaperSortView::kKindPaper);
    backend.openGate();
    waitForPaperGroups();
    waitUntil([&] { return view->avatarDataList1MuArr.size() == 3; });
    // Allows a surplus request or a late second answer to arrive before the counts are taken.
    advance(1);
    const auto level2 = askedFor("/categoryInfo.do");
    EXPECT_EQ(std::count(level2.begin(), level2.end(), kindIds[4]), 1);
    EXPECT_EQ(std::count(level2.begin(), level2.end(), kindIds[5]), 1);
    // Two entries, not four: the categories were added once. The group chain, which starts from
    // them, likewise asks for p1 and p2 a single time.
    EXPECT_EQ(view->paperDataList1MuArr.size(), 2u);
    EXPECT_EQ(askedFor("/getGroupImg.do"), (std::vector<std::string>{"p1", "p2"}));
    EXPECT_EQ(itemsPerSection(), (std::vector<NSInteger>{6, 3}));
}

TEST_F(CategoryBrowserTest, AFailedLevelTwoAnswerIsAskedAgainOnTheNextSelection) {
    // The failure here is an empty list with code 0, not an HTTP error. An empty answer leaves the
    // kind without data, so selecting it again has to ask again.
    kinds[1].clear();
    open();
    tapKind(PaperSortView::kKindAvatar);
    // The second selection must come after the first request has ended, since a kind still being
    // requested is not asked for twice.
    waitUntil([&] { return !view->isRequestingLevel2(PaperSortView::kKindAvatar); });
    advance(1);
    tapKind(PaperSortView::kKindComics);
    tapKind(PaperSortView::kKindAvatar);
    // The four are 壁纸 on opening, 头像, 动漫 and 头像 again.
    waitUntil([&] { return askedFor("/categoryInfo.do").size() == 4; });
    const auto level2 = askedFor("/categoryInfo.do");
    EXPECT_EQ(std::count(level2.begin(), level2.end(), kindIds[5]), 2);
}

TEST_F(CategoryBrowserTest, TapsLeadToTheGroupScreenOrTheSearchResults) {
    open();
    waitForPaperGroups();
    // Item 1 of section 0 is the second group of 风景, named 风景组1. A group leads to a search for its
    // name, while a 头像 or 颜色 category opens the group screen with its id.
    select(0, 1);
    auto results = std::dynamic_pointer_cast<SearchResultViewController>(navigation->topViewController());
    ASSERT_TRUE(results);
    EXPECT_EQ(results->searchStr, "风景组1");
    EXPECT_TRUE(results->isFromSort);
    EXPECT_FALSE(results->isHotSearchWord);
    EXPECT_EQ(results->navView->navLab->text(), "风景组1");
    // Back to the browser, so the next tap starts from it and the top screen checked is the new
    // one.
    navigation->popViewControllerAnimated(false);
    advance(1);

    const struct {
        NSInteger kind;
        NSInteger item;
        const char* id;
        const char* name;
        bool avatar;
    } cases[] = {{PaperSortView::kKindAvatar, 2, "a3", "情侣", true},
                 {PaperSortView::kKindColor, 0, "k1", "红", false}};
    for (const auto& c : cases) {
        tapKind(c.kind);
        // Without this wait the tap could land while the kind has no items.
        waitUntil([&] { return !view->level2List(c.kind).empty(); });
        select(0, c.item);
        auto group = std::dynamic_pointer_cast<PaperGroupViewController>(navigation->topViewController());
        ASSERT_TRUE(group) << c.name;
        EXPECT_EQ(group->groupId, c.id);
        EXPECT_EQ(group->groupTitleStr, c.name);
        EXPECT_TRUE(group->isFromHomeSort);
        EXPECT_FALSE(group->isFromHomeBanner);
        EXPECT_EQ(group->isAvtar, c.avatar);
        navigation->popViewControllerAnimated(false);
        advance(1);
    }

    // A placeholder cell has nothing to open.
    tapKind(PaperSortView::kKindComics);
    // Item 3 is the last of the four placeholders. 动漫's only category has three groups, so index 3
    // has nothing behind it even if the answers are in.
    select(0, 3);
    EXPECT_EQ(navigation->topViewController(), browser);
}

TEST_F(CategoryBrowserTest, EachKindLogsItsLabelAndTheBackButtonPops) {
    open();
    // Opening the screen selects 壁纸 and logs it without a tap. Clearing the record afterwards
    // leaves only the taps for the next comparison.
    EXPECT_EQ(sortEvents(), (Events{{"UmengSortEvent", "点击壁纸次数"}}));
    UmengAnalytics::clearRecordedEvents();
    // Ending on 0 shows that a return to the first kind is logged too, and leaves 壁纸 as the
    // selected button.
    for (NSInteger kind : {1, 2, 3, 0}) tapKind(kind);
    EXPECT_EQ(sortEvents(), (Events{{"UmengSortEvent", "点击头像次数"},
                                    {"UmengSortEvent", "点击动漫次数"},
                                    {"UmengSortEvent", "点击颜色次数"},
                                    {"UmengSortEvent", "点击壁纸次数"}}));
    EXPECT_TRUE(view->svSubBtnMuArr[0]->isSelected());
    EXPECT_FALSE(view->svSubBtnMuArr[3]->isSelected());

    view->backBtn->sendActionsForControlEvents(UIControlEventTouchUpInside);
    advance(1);
    EXPECT_EQ(navigation->topViewController(), root);
}

TEST_F(CategoryBrowserTest, TheInterstitialFollowsItsSwitch) {
    open();
    EXPECT_FALSE(browser->interstitialAd);

    // The switch and slot id are set between two screens, so the second one is built with them.
    // The first, opened without them, had no ad.
    PublicUserInfo::getInfo().papersortinterstipear = true;
    PublicUserInfo::getInfo().buald_papersort_interstitialid = "slot-sort";
    browser.reset();
    navigation.reset();
    open();
    ASSERT_TRUE(browser->interstitialAd);
    EXPECT_TRUE(browser->interstitialAd->interstitialAd);
    // The ad holds its screen weakly, so the screen can own the ad without the two keeping each
    // other alive.
    EXPECT_EQ(browser->interstitialAd->rootVC.lock(), browser);
}

TEST_F(CategoryBrowserTest, LayoutOnEachScreenClass) {
    const struct {
        const char* profile;
        CGFloat barTop;
    } cases[] = {{"se", 32.5}, {"8", 32.5}, {"x", 56.5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.profile);
        open(c.profile);
        const CGFloat W = UIScreen::mainScreen().bounds().size.width;
        const CGFloat H = UIScreen::mainScreen().bounds().size.height;
        EXPECT_EQ(view->searchBarBtn->frame(), CGRectMake(40, c.barTop, W - 52, 35));
        EXPECT_EQ(view->backBtn->frame(), CGRectMake(0, c.barTop, 40, 35));
        // The column begins 41 below the bar's top, 6 under its 35 points of height, and runs to
        // the bottom: at a bar top of 56.5 it starts at 97.5.
        EXPECT_EQ(view->leftSV->frame(), CGRectMake(0, c.barTop + 41, 80, H - c.barTop - 41));
        EXPECT_EQ(view->svSubBtnMuArr[2]->frame(), CGRectMake(5.5, 144, 69, 40));
        // The bounds are converted into the browser view's coordinates, so the check holds even if
        // the grid sits inside another view.
        const CGRect gridFrame = view->mainCollectV->convertRectToView(view->mainCollectV->bounds(), view.get());
        EXPECT_EQ(gridFrame.origin, CGPointMake(88, c.barTop + 49));
        EXPECT_EQ(CGRectGetMaxX(gridFrame), W - 8);
        // The bar position stands in for the screen class: only "x" lies above 50, and its grid
        // ends 34 points higher than on the other two.
        EXPECT_EQ(CGRectGetMaxY(gridFrame), H - (c.barTop > 50 ? 42 : 8));
        // Every placeholder cell lies inside the grid.
        grid();
        for (const auto& cell : grid().visibleCells())
            EXPECT_LE(CGRectGetMaxX(cell->frame()), grid().bounds().size.width);
        // Both are released so the next profile gets a newly built screen, not one laid out for
        // the previous size.
        browser.reset();
        navigation.reset();
    }
}

}  // namespace
