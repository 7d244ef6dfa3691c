// The couple sets screen on scripted ad and photo scenarios: the pairs grid (whole pairs only), the
// download gate with its unlock prompt, Pangle video and AdMob fallback, the pair's saves and their one
// result, and the detail's way back into the grid.

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Categories/CouplesGroupViewController.hpp"
#include "Detail/DownVideoView.hpp"
#include "Detail/StaticPaperDetailViewController.hpp"
#include "Media/ImgMgr.hpp"
#include "Photos/PHPhotoLibrary.hpp"
#include "Modules/Detail/Download/DownloadTestSupport.hpp"
#include "SDKs/UmengAnalytics.hpp"

namespace {

using Events = std::vector<std::pair<std::string, std::string>>;

// The fixture shows the couples screen with a canned list page and served pictures. download()
// taps a pair's button, settle() runs the loop until no pair is saving, and the helpers then count
// what is left: logged downloads, videos asked for, visible prompts and result views. Ad and photo
// behaviour comes from the scenario a test sets before it opens the screen.
class CouplesTest : public DownloadTest {
protected:
    static constexpr const char* kListPath = "/dynamic-wallpaper-api/api/categoryImage/detail.do";

    void SetUp() override {
        DownloadTest::SetUp();
        auto& info = PublicUserInfo::getInfo();
        // Both video ids are filled in, so a gated download has a Pangle slot to try and an AdMob
        // one to fall back on.
        info.buadLivePaperDownVideoId = "945000001";
        info.aldmobVideoId = "ca-app-pub-fallback";
        // Forty pictures cover the 24 items of the two pages used here, with some to spare.
        for (int i = 0; i < 40; ++i) serveFile("/img/" + std::to_string(i) + ".png", pictureBytes());
        answerPage(1, 12, 2);
    }
    // The screen is released first, then 30 seconds of loop time let running videos and timers end
    // before the base fixture is taken down.
    void TearDown() override {
        couples.reset();
        advance(30);
        DownloadTest::TearDown();
    }

    // The couple list answers count items (pair k = items 2k, 2k + 1 named "情侣k"), first numbered from
    // (page - 1) * 12.
    void answerPage(int page, int count, int total) {
        nlohmann::json list = nlohmann::json::array();
        for (int i = 0; i < count; ++i) {
            // Numbers run on across full pages: page 2 with 12 items gives 12 to 23. Integer
            // division names neighbours alike, so 12 and 13 are both 情侣6.
            const int n = (page - 1) * 12 + i;
            list.push_back({{"id", std::to_string(n)},
                            {"name", "情侣" + std::to_string(n / 2)},
                            {"smallUrl", ""},
                            {"sourceUrl", server.url("/img/" + std::to_string(n) + ".png")}});
        }
        // The answer is set for the path and does not look at the page asked for, so a test has to
        // call this before the screen requests that page.
        answer(kListPath,
               {{"code", 0}, {"data", {{"list", list}, {"totalPageCount", total}}}});
    }

    void open(const std::string& profile = "x") {
        useProfile(profile);
        couples = std::make_shared<CouplesGroupViewController>();
        show(couples);
        // The collection view is not there at once, and grid() dereferences it, so nothing may
        // touch the grid before this wait has ended.
        waitUntil([&] { return couples->couplesGroupView->collectionV != nullptr; });
        advance(0);
        grid().layoutIfNeeded();
    }
    SuperCollectionView& grid() { return *couples->couplesGroupView->collectionV; }

    // The button sits in the section's footer and exists only while that footer is laid out. For a
    // pair further down, the grid is scrolled and laid out again before the tag is looked up a
    // second time.
    void download(NSInteger section) {
        grid().layoutIfNeeded();
        if (!grid().viewWithTag(CouplesGroupView::kDownTagBase + section)) {
            grid().scrollToItemAtIndexPath({section, 0}, UICollectionViewScrollPosition::CenteredVertically, false);
            grid().layoutIfNeeded();
        }
        auto button = std::dynamic_pointer_cast<UIButton>(grid().viewWithTag(CouplesGroupView::kDownTagBase + section));
        // A failure here leaves only this helper. The test goes on without a tap.
        ASSERT_TRUE(button) << section;
        button->sendActionsForControlEvents(UIControlEventTouchUpInside);
    }
    // Lets every save and video run out.
    void settle() {
        // The save gets a moment to start. Polled right after the tap, anySaving() could still be
        // false and end the wait too early.
        advance(0.1);
        waitUntil([&] { return !anySaving(); }, 10);
        advance(0);
    }
    // Pairs are neighbours in one flat list, so the index moves by two. The i + 1 bound covers an
    // empty list and a last item without a partner. A pair is identified by its two source URLs.
    bool anySaving() {
        const auto& list = *couples->couplesGroupView->dataMuArr;
        for (std::size_t i = 0; i + 1 < list.size(); i += 2)
            if (couples->isSavingPair(list[i]->sourceUrl, list[i + 1]->sourceUrl)) return true;
        return false;
    }
    // The label is compared as well as the event id, so only couple downloads count and not other
    // downloads logged under the same id.
    static int downloadsLogged() {
        int n = 0;
        for (const auto& record : UmengAnalytics::recordedEvents())
            if (record.eventId == "HomepageDownEvent" && record.label == "下载情侣壁纸的次数") ++n;
        return n;
    }
    // A closed prompt may still be among the subviews but hidden, so only a visible one counts.
    // Null means no prompt is showing.
    DownVideoViewPtr prompt() {
        for (const auto& sub : couples->view()->subviews())
            if (auto view = std::dynamic_pointer_cast<DownVideoView>(sub); view && !view->isHidden()) return view;
        return nullptr;
    }
    // The flag lives in the user defaults and not in the screen, so a screen opened later sees it
    // too.
    static bool unlocked() {
        return NSUserDefaults::standardUserDefaults().boolForKey(CouplesGroupViewController::kUnlockedKey);
    }
    static int pangleVideosAsked() {
        int n = 0;
        // rfind() with position 0 tests for a prefix, so whatever the log adds after the call's
        // name does not matter.
        for (const auto& call : AdSDKLog::calls())
            if (call.rfind("BUNativeExpressRewardedVideoAd.loadAdData", 0) == 0) ++n;
        return n;
    }
    // Hidden result views are left out, so the size is the number of results on screen.
    std::vector<DownStatusViewPtr> statusViews() {
        std::vector<DownStatusViewPtr> out;
        for (const auto& sub : couples->view()->subviews())
            if (auto view = std::dynamic_pointer_cast<DownStatusView>(sub); view && !view->isHidden())
                out.push_back(view);
        return out;
    }

    std::shared_ptr<CouplesGroupViewController> couples;
};

TEST_F(CouplesTest, PairsSitSideBySideWithTheirNameAndButton) {
    const struct {
        const char* profile;
        CGFloat top;
    } cases[] = {{"se", 64}, {"8", 64}, {"x", 88}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.profile);
        open(c.profile);
        const CGFloat W = UIScreen::mainScreen().bounds().size.width;
        EXPECT_EQ(couples->couplesGroupView->navLab->text(), "情侣套图");
        EXPECT_EQ(grid().frame().origin.y, c.top);
        // Twelve items make six sections of two.
        EXPECT_EQ(grid().numberOfSections(), 6);
        // The 36 points are three gaps of 12: left edge, middle and right edge. At a width of 375
        // a cell is 169.5 wide and the right one starts at 193.5.
        const CGFloat w = (W - 36) / 2;
        auto left = grid().cellForItemAtIndexPath({0, 0});
        auto right = grid().cellForItemAtIndexPath({0, 1});
        ASSERT_TRUE(left && right);
        EXPECT_EQ(left->frame(), CGRectMake(12, 25, w, w * 277 / 169));
        EXPECT_EQ(right->frame().origin.x, 12 + w + 12);
        auto footer = grid().supplementaryViewForElementKind(UICollectionElementKindSectionFooter, {0, 0});
        ASSERT_TRUE(footer);
        EXPECT_EQ(footer->frame().size, CGSizeMake(W, 60));
        // The pair shares one caption, taken here from its first item.
        EXPECT_EQ(textsIn(*footer).front(), couples->couplesGroupView->dataMuArr->front()->name);
        auto button = std::dynamic_pointer_cast<UIButton>(footer->viewWithTag(100));
        ASSERT_TRUE(button);
        EXPECT_EQ(button->frame(), CGRectMake(W - 92, 15, 80, 30));
        EXPECT_EQ(button->currentTitle(), "一键下载");
        couples.reset();
    }
    EXPECT_EQ(hitsOf(kListPath), 3) << "one first page per screen";
}

TEST_F(CouplesTest, AnOddPageAddsItsWholePairsOnly) {
    // Item 12 arrives without its partner and is dropped, which leaves 12 items while the page
    // still counts as loaded.
    answerPage(1, 13, 2);
    open();
    EXPECT_EQ(couples->couplesGroupView->dataMuArr->size(), 12u);
    EXPECT_EQ(grid().numberOfSections(), 6);
    EXPECT_EQ(couples->couplesGroupView->page, 1);
    // The next page continues the pairs from where the last whole one ended.
    answerPage(2, 12, 2);
    ASSERT_TRUE(couples->couplesGroupView->isScrollToEnd == false);
    couples->couplesGroupView->requestNextPage();
    waitUntil([&] { return couples->couplesGroupView->dataMuArr->size() == 24; });
    EXPECT_EQ(couples->couplesGroupView->page, 2);
    const auto& list = *couples->couplesGroupView->dataMuArr;
    // If item 12 of the first page had stayed, the next page would shift by one: 12 would pair
    // with 12 and 13 with 14, which are named 情侣6 and 情侣7.
    for (std::size_t i = 0; i < list.size(); i += 2) EXPECT_EQ(list[i]->name, list[i + 1]->name) << i;
}

TEST_F(CouplesTest, AFailedPageIsAskedAgainAndTheEndStopsTheList) {
    answer(kListPath, {{"code", 1}});
    open();
    auto& view = *couples->couplesGroupView;
    // The page number moves only on success, so the retry asks for page 1 again and not for page
    // 2.
    EXPECT_EQ(view.page, 0);
    EXPECT_TRUE(grid().alwaysBounceVertical) << "an empty grid can be pulled to ask again";
    answerPage(1, 12, 1);
    // An offset above the top edge acts as the user's pull and triggers the new request.
    grid().setContentOffset(CGPointMake(0, -30));
    waitUntil([&] { return view.dataMuArr->size() == 12; });
    EXPECT_EQ(view.page, 1);
    EXPECT_EQ(view.totalPageCount, 1);
    // Past the last page nothing is asked, and the latch stays set.
    const int asked = hitsOf(kListPath);
    // Sets by hand the state that reaching the end of the list leaves behind. With page 1 of 1
    // loaded there is nothing further to ask for.
    view.isScrollToEnd = true;
    view.requestNextPage();
    advance(1);
    EXPECT_EQ(hitsOf(kListPath), asked);
    EXPECT_TRUE(view.isScrollToEnd);
}

// One row per scenario: the switch, the video type and the scripted ads go in, the steps are
// played, and the three last fields are the totals expected at the end.
struct GateCase {
    const char* name;
    bool gate;
    long type;
    nlohmann::json ads;
    // One step per letter: d "一键下载" on the next pair, c close the prompt, u "立即解锁", w let the
    // videos run out.
    std::string steps;
    int downloads;
    // Counts Pangle loads only. An AdMob fallback does not raise it, so the fallback rows still
    // expect 1.
    int videos;
    bool flag;
};

class CouplesGateTest : public CouplesTest, public ::testing::WithParamInterface<GateCase> {};

TEST_P(CouplesGateTest, TheSecondDownloadWaitsForTheUnlockOncePerLaunch) {
    const auto& c = GetParam();
    // The scenario has to be in place before the screen opens and the first download runs.
    usePhotos("granted", c.ads);
    PublicUserInfo::getInfo().couplesgroupdolwnpear = c.gate;
    PublicUserInfo::getInfo().couplesgroupvideotype = c.type;
    open();
    NSInteger next = 0;
    for (char step : c.steps) {
        switch (step) {
            // Taps go round the first three pairs. In "ddcduwd" the four downloads hit sections 0,
            // 1, 2 and 0 again, whose first save has long finished.
            case 'd': download(next++ % 3); break;
            case 'c': ASSERT_TRUE(prompt()); prompt()->tapCloseView(); break;
            case 'u': ASSERT_TRUE(prompt()); prompt()->tapSeeVideoBtn(); break;
            case 'w': advance(20); break;
        }
        // Each step is left to finish before the next, because a pair still saving ignores taps.
        settle();
    }
    EXPECT_EQ(downloadsLogged(), c.downloads);
    EXPECT_EQ(pangleVideosAsked(), c.videos);
    EXPECT_EQ(unlocked(), c.flag);
    EXPECT_FALSE(couples->isWaitingForVideo());
    EXPECT_FALSE(prompt());
}

// Tracing "ddcduwd": the first tap saves, the second brings the prompt, c closes it, the third
// brings it again, u asks for the video, w plays it and delivers the waiting pair, and the last
// tap is free, so 3 downloads and 1 video. In the last row both ads fail, so the second pair is
// not delivered, but the flag is already set and the final tap saves: 2 downloads.
INSTANTIATE_TEST_SUITE_P(
    Scenarios, CouplesGateTest,
    ::testing::Values(
        GateCase{"switchOff", false, 0, nullptr, "ddd", 3, 0, false},
        GateCase{"promptClosedThenAgain", true, 0, nullptr, "ddcdc", 1, 0, false},
        GateCase{"unlockThenFree", true, 0, {{"pangle", {{"closeAfter", 2}}}}, "ddcduwd", 3, 1, true},
        GateCase{"typeOneStartsTheVideoAtOnce", true, 1, {{"pangle", {{"closeAfter", 2}}}}, "ddwd", 3, 1, true},
        GateCase{"pangleLoadErrorThenAdmobDismissedUnrewarded", true, 1,
                 {{"pangle", {{"outcome", "loadError"}}}, {"admob", {{"reward", false}}}}, "ddw", 2, 1, true},
        GateCase{"admobFailsThenAFreeTap", true, 1,
                 {{"pangle", {{"outcome", "loadError"}}}, {"admob", {{"outcome", "loadError"}}}}, "ddwd", 2, 1,
                 true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CouplesTest, TypeOneSetsTheFlagWhenTheVideoIsAskedFor) {
    usePhotos("granted", {{"pangle", {{"closeAfter", 5}}}});
    PublicUserInfo::getInfo().couplesgroupdolwnpear = true;
    PublicUserInfo::getInfo().couplesgroupvideotype = 1;
    open();
    download(0);
    settle();
    // The second download starts the video without a prompt. The flag is set at that point, while
    // the pair itself is still waiting and neither counted nor logged.
    download(1);
    EXPECT_TRUE(unlocked()) << "before the video has played";
    EXPECT_TRUE(couples->isWaitingForVideo());
    EXPECT_EQ(couples->couplesDownNum, 1);
    EXPECT_EQ(downloadsLogged(), 1);
    advance(20);
    settle();
    EXPECT_EQ(downloadsLogged(), 2);
    // The pair delivered after the video is logged but does not raise the counter, unlike a
    // download that starts directly from a tap.
    EXPECT_EQ(couples->couplesDownNum, 1);
}

TEST_F(CouplesTest, ANewScreenAfterTheUnlockDownloadsAtOnce) {
    PublicUserInfo::getInfo().couplesgroupdolwnpear = true;
    PublicUserInfo::getInfo().couplesgroupvideotype = 0;
    // The flag is stored before the screen exists, as if an earlier screen had been unlocked. Two
    // downloads in a row then pass a gate that would otherwise stop the second.
    NSUserDefaults::standardUserDefaults().setBool(true, CouplesGroupViewController::kUnlockedKey);
    open();
    download(0);
    settle();
    download(1);
    settle();
    EXPECT_FALSE(prompt());
    EXPECT_EQ(downloadsLogged(), 2);
    // Both taps went straight to a download, so both are counted.
    EXPECT_EQ(couples->couplesDownNum, 2);
}

TEST_F(CouplesTest, APairEndsInOneResult) {
    open();
    const auto& list = *couples->couplesGroupView->dataMuArr;
    const struct {
        const char* name;
        NSInteger section;
        // Used as an offset into the flat list: the second file of section 2 is item 2 * 2 + 1 =
        // 5.
        int missing;  // which of the pair's files the server lacks: -1 none, 0 first, 1 second
        bool popUp;
        int saved;
    } cases[] = {{"both saved", 0, -1, true, 2}, {"first fails", 1, 0, false, 0}, {"second fails", 2, 1, false, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Result views of the previous case are taken away, so the count of one below belongs to
        // this case alone.
        for (const auto& view : statusViews()) view->removeFromSuperview();
        if (c.missing >= 0) {
            // The server reads files on its own thread, so the entry is removed under the lock.
            // The URL is cut from "/img/" on because files is keyed by path.
            std::lock_guard lock(mutex);
            const std::string url = list[std::size_t(2 * c.section + c.missing)]->sourceUrl;
            files.erase(url.substr(url.find("/img/")));
        }
        const std::size_t before = assets().size();
        UmengAnalytics::clearRecordedEvents();
        download(c.section);
        settle();
        Events events;
        for (const auto& record : UmengAnalytics::recordedEvents()) events.emplace_back(record.eventId, record.label);
        // Both events are expected for the failing pairs too: they record that a download was
        // started, not that it succeeded.
        EXPECT_EQ(events, (Events{{"HomepageDownNumEvent", "下载静态壁纸次数"},
                                  {"HomepageDownEvent", "下载情侣壁纸的次数"}}));
        const auto shown = statusViews();
        ASSERT_EQ(shown.size(), 1u) << "one result for the pair";
        if (c.popUp) {
            EXPECT_TRUE(shown[0]->statusContentV);
            // Both pictures are in the library when the pop-up shows. A single missing file turns
            // the pair's result into the failure text.
            EXPECT_EQ(assets().size(), before + 2);
        } else {
            ASSERT_TRUE(shown[0]->statusLab);
            EXPECT_EQ(shown[0]->statusLab->text(), "下载失败");
        }
    }
}

TEST_F(CouplesTest, RefusedPhotoAccessSavesNothingAndTheFailureShowsOnce) {
    struct Case {
        const char* name;
        bool askedBefore;  // the alert about the earlier refusal, cancelled; else the system prompt refused
        int alerts;
    };
    // The refused prompt is remembered, so the alert comes after it.
    for (const Case& c : {Case{"prompt refused", false, 0}, Case{"alert cancelled", true, 1}}) {
        SCOPED_TRACE(c.name);
        int alerts = 0;
        Scenario::set({{"photos", {{"access", "denied"}, {"asked", c.askedBefore}}}});
        // The shared library is dropped so the next use takes the access state of the scenario
        // just set.
        PHPhotoLibrary::resetSharedPhotoLibrary();
        // The presenter counts the alert and cancels it at once, in place of a user. In the first
        // case it must not be reached, since the system prompt itself is refused.
        ImgMgr::setAlbumPermissionAlertPresenter([&](const ImgMgr::AlbumPermissionAlert& alert) {
            ++alerts;
            EXPECT_EQ(alert.message, "未获得相册权限");
            alert.cancel();
        });
        open();
        download(0);
        settle();
        // The failure view can come after the save has ended, so it is awaited separately. The
        // short advance that follows would let a second one appear.
        waitUntil([&] { return !statusViews().empty(); });
        advance(0.1);
        EXPECT_EQ(alerts, c.alerts);
        EXPECT_TRUE(assets().empty());
        const auto shown = statusViews();
        ASSERT_EQ(shown.size(), 1u) << "one result for the pair";
        ASSERT_TRUE(shown[0]->statusLab);
        EXPECT_EQ(shown[0]->statusLab->text(), "下载失败");
        // A refused save must release the pair, or its button would stay dead.
        EXPECT_FALSE(couples->isSavingPair((*couples->couplesGroupView->dataMuArr)[0]->sourceUrl,
                                           (*couples->couplesGroupView->dataMuArr)[1]->sourceUrl));
        couples.reset();
        advance(2);
    }
    // Keeps the refused access state from carrying over into the next test.
    PHPhotoLibrary::resetSharedPhotoLibrary();
}

TEST_F(CouplesTest, APairStillSavingTakesNoFurtherTap) {
    // The gate is on, so a repeated tap that got through would count as the second download and
    // bring up the prompt.
    PublicUserInfo::getInfo().couplesgroupdolwnpear = true;
    PublicUserInfo::getInfo().couplesgroupvideotype = 0;
    // The pair's first image is held on the server.
    answer(kListPath,
           {{"code", 0},
            {"data",
             {{"list",
               {{{"id", "1"}, {"name", "慢"}, {"sourceUrl", server.url("/img/slow.png")}},
                {{"id", "2"}, {"name", "慢"}, {"sourceUrl", server.url("/img/2.png")}}}},
              {"totalPageCount", 1}}}});
    serveFile("/img/slow.png", pictureBytes());
    open();
    const auto& pair = *couples->couplesGroupView->dataMuArr;
    download(0);
    advance(0.5);
    // Confirms that the first save is still open. Otherwise the two taps below would not test the
    // saving state.
    ASSERT_TRUE(couples->isSavingPair(pair[0]->sourceUrl, pair[1]->sourceUrl));
    download(0);
    download(0);
    EXPECT_EQ(couples->couplesDownNum, 1);
    EXPECT_FALSE(prompt()) << "the gate is not reached";
    EXPECT_EQ(downloadsLogged(), 1);
    // Releases the held picture so the save can complete, which yields one result for all three
    // taps.
    server.openGate();
    settle();
    EXPECT_EQ(statusViews().size(), 1u);
}

TEST_F(CouplesTest, TheDetailReturnsIntoThePairGrid) {
    open();
    grid().didSelectItem(grid(), {1, 1});
    auto detail = std::dynamic_pointer_cast<StaticPaperDetailViewController>(couples->presentedViewController());
    ASSERT_TRUE(detail);
    // Section and item become one flat index: 2 * 1 + 1 = 3.
    EXPECT_EQ(detail->tapCurrentIndex, 3);
    EXPECT_EQ(detail->page, 1);
    EXPECT_EQ(detail->totalPageCount, 2);
    // The same list object is compared, not equal contents: grid and detail share it, so pages
    // loaded from the detail reach both.
    EXPECT_EQ(detail->listDataMuArr, couples->couplesGroupView->dataMuArr);
    EXPECT_EQ(detail->comingType, 0);
    EXPECT_EQ(detail->umengComingType, 0);
    EXPECT_FALSE(detail->isAvatar);
    ASSERT_TRUE(detail->tapBackToScrollCurrentIndex);

    // The way back splits the index again: 5 is section 2, item 1. The rectangle is expected in
    // the coordinates of the whole couples view, not the grid's scrolled content.
    const CGRect five = detail->tapBackToScrollCurrentIndex(5);
    auto cell = grid().cellForItemAtIndexPath({2, 1});
    ASSERT_TRUE(cell);
    EXPECT_EQ(five, (CGRect{cell->convertPointToView(CGPointZero, couples->couplesGroupView.get()),
                            cell->frame().size}));
    // With 12 items loaded the valid indices are 0 to 11, so 12 is one too far and -1 one too low.
    // Both give the marker frame instead of a cell lookup.
    for (NSInteger index : {12, -1})
        EXPECT_EQ(detail->tapBackToScrollCurrentIndex(index), InteractionTranslationViewController::kCellNotVisibleFrame)
            << index;

    // The detail pages the same list: the grid takes the new pairs before the index is used.
    answerPage(2, 12, 2);
    bool loaded = false;
    ASSERT_TRUE(detail->nextPageBlock);
    detail->nextPageBlock(2, [&](bool success, int total) {
        loaded = success;
        EXPECT_EQ(total, 2);
    });
    waitUntil([&] { return loaded; });
    // Index 12 was refused before and is now valid as section 6, item 0. The test makes no layout
    // call of its own in between, so the returned frame shows that the grid has taken in the new
    // section.
    const CGRect twelve = detail->tapBackToScrollCurrentIndex(12);
    EXPECT_NE(twelve, InteractionTranslationViewController::kCellNotVisibleFrame);
    auto cell12 = grid().cellForItemAtIndexPath({6, 0});
    ASSERT_TRUE(cell12);
    EXPECT_EQ(twelve.size, cell12->frame().size);
}

}  // namespace
