// The live detail screen: its snap rule, next-page requests (its own and the presenter's), settling
// and playback, the download quota as the screen applies it, favourites, secret covers and their
// unlock, the pause and continue notifications, the way back, and the parts nothing in the
// application reaches yet (first-use hint, set as wallpaper, success card).

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "AVFoundation/AudioOutput.hpp"
#include "Advertising/AdvertisingSupport.hpp"
#include "Backend/PublicUserInfo.hpp"
#include "Common/FileToolMgr.hpp"
#include "Detail/CollectSuccessView.hpp"
#include "Detail/PhotoDetailViewController.hpp"
#include "Detail/PhotoDetailViewModel.hpp"
#include "Foundation/BuildSettings.hpp"
#include "Foundation/NSNotificationCenter.hpp"
#include "Foundation/NSUserDefaults.hpp"
#include "Foundation/Scenario.hpp"
#include "Graphics/UIFont.hpp"
#include "Media/AVPlayerManager.hpp"
#include "Support/ShellTestSupport.hpp"
#include "Platform/Network/LoopbackServer.hpp"
#include "SDKs/Ads/ABUAdSDKManager.hpp"
#include "SDKs/Ads/AdScenario.hpp"
#include "Support/MediaFixtures.hpp"
#include "UIKit/MBProgressHUD.hpp"

namespace {

using json = nlohmann::json;
using Items = std::vector<DodoRadaduSuperModelPtr>;

// The backend of these tests: answers per path, taken in order (the last one repeats), and the paths asked.
struct Backend {
    LoopbackServer http;
    std::mutex mutex;
    std::map<std::string, std::deque<std::string>> answers;
    std::vector<std::string> paths;
    bool holdLists = false;
    // The movie served at kClip, held at the gate while holdClips is set (a movie served slowly).
    std::string clipBytes;
    bool holdClips = false;

    void start() {
        // The flag is copied under the lock and the wait happens outside it, so a held movie does
        // not block other requests or the test's calls to count().
        http.server.Get(kClip, [this](const httplib::Request&, httplib::Response& response) {
            bool hold = false;
            {
                std::lock_guard lock(mutex);
                hold = holdClips;
            }
            if (hold) http.holdAtGate();
            response.set_content(clipBytes, "video/mp4");
        });
        http.server.Post(".*", [this](const httplib::Request& request, httplib::Response& response) {
            // A path without a prepared answer is refused. The download tests below rely on this:
            // their downloads end in failure without any setup.
            std::string body = R"({"code":1,"msg":"no"})";
            bool hold = false;
            {
                std::lock_guard lock(mutex);
                // Recorded before the gate, so count() already includes a request that is still
                // being held. A raised count therefore means the request arrived, not that its
                // answer was handled.
                paths.push_back(request.path);
                auto& queue = answers[request.path];
                // With answers A and B, three requests get A, B and B. An empty queue, which the
                // lookup creates for an unknown path, leaves the refusal in place.
                if (!queue.empty()) {
                    body = queue.front();
                    if (queue.size() > 1) queue.pop_front();
                }
                hold = holdLists && request.path == kList;
            }
            if (hold) http.holdAtGate();
            response.set_content(body, "application/json");
        });
        http.start();
    }
    // Replaces whatever was still queued for the path; it does not append.
    void answer(const std::string& path, std::vector<std::string> bodies) {
        std::lock_guard lock(mutex);
        answers[path] = std::deque<std::string>(bodies.begin(), bodies.end());
    }
    int count(const std::string& path) {
        std::lock_guard lock(mutex);
        return static_cast<int>(std::count(paths.begin(), paths.end(), path));
    }

    static constexpr const char* kList = "/liveWallpaper/list.do";
    static constexpr const char* kCollect = "/liveWallpaper/v3/collect.do";
    static constexpr const char* kAction = "/action/user/deaAction.do";
    static constexpr const char* kClip = "/clip.mp4";
};

// Opens the live detail screen over a plain root and drives it by direct calls. Time is split in
// two: advance() moves the manual clock, while players and loopback answers need real time, which
// until() supplies.
class LiveDetailTest : public ShellTest {
protected:
    // The clip is made once per suite because encoding is slow. The parameterized suite derived
    // from this class runs this again and gets a clip of its own.
    static void SetUpTestSuite() {
        clipDir = new TempDir;
        clipPath = (clipDir->path() / "clip.mp4").string();
        ASSERT_EQ(media_fixtures::makeClip(clipPath, {.width = 32, .height = 56, .seconds = 0.5}), "");
    }
    static void TearDownTestSuite() {
        delete clipDir;
        clipDir = nullptr;
    }

    void SetUp() override {
        ShellTest::SetUp();
        AudioOutput::setDeviceAllowed(false);
        Scenario::clear();
        AdSDKLog::clear();
        // The player manager is shared by the whole process, so players and the appearance flag
        // left by an earlier test are reset here.
        auto& players = AVPlayerManager::shareManager();
        players.removeAllPlayers();
        players.avplayerAppearOrDis(true);
        backend.clipBytes = readFile(clipPath);
        backend.start();
        BuildSettings::setOverride("liveApiBase", backend.http.url(""));
    }
    void TearDown() override {
        // The screen is dismissed and given time to finish before its references go, then the
        // players are cleared, and the server stops last, so requests sent while leaving still
        // find it.
        if (detail && root && root->presentedViewController()) root->dismissViewControllerAnimated(false);
        advance(1);
        detail.reset();
        root.reset();
        AVPlayerManager::shareManager().removeAllPlayers();
        advance(0);
        backend.http.stop();
        Scenario::clear();
        ShellTest::TearDown();
    }

    // The ids run id0, id1 and so on. The count of 1000 is the baseline for the favourite test,
    // and the secret flag is what puts a cover on an item.
    static Items items(int count, bool secret = false) {
        Items out;
        for (int i = 0; i < count; ++i) {
            auto item = std::make_shared<DodoRadaduSuperModel>();
            item->imgId = "id" + std::to_string(i);
            item->movUrl = clipPath;
            item->slideAdType = secret;
            item->collectNumInt = 1000;
            out.push_back(item);
        }
        return out;
    }

    // beforeSettle runs after the pager's first layout, before the screen first settles on its page.
    PhotoDetailViewControllerPtr open(const Items& list, NSInteger index, NSInteger comingType = 4,
                                      int page = 1, int totalPageCount = 0,
                                      const std::function<void()>& beforeSettle = nullptr) {
        root = std::make_shared<UIViewController>();
        show(root);
        // The index must lie within the list, so an empty list cannot be opened. The last argument
        // cycles through 1, 2 and 3: index 0 gives 1, index 2 gives 3 and index 3 gives 1 again.
        detail = InteractionTranslationViewController::initWithImgUrl<PhotoDetailViewController>(
            "", kTappedFrame, list[static_cast<std::size_t>(index)]->slideAdType,
            static_cast<int>(index % 3 + 1));
        // All of this is set before presenting, because the screen asks for a further page as soon
        // as it opens near the end of its list.
        detail->tagPhotoArr = list;
        detail->currentItemIndex = index;
        detail->comingType = comingType;
        detail->page = page;
        detail->totalPageCount = totalPageCount;
        detail->tagId = "7";
        // The block just records the request. The screen stays waiting until the test answers
        // through getNextPageToRefreshSuccess(). The record is not cleared when a test opens a
        // second screen.
        detail->getNextDataArrBlock = [this](bool more, NSInteger current) {
            asked.push_back(current);
            EXPECT_TRUE(more);
        };
        root->presentViewController(detail, true);
        // Advancing by zero runs the first layout without letting time pass, which leaves room for
        // the hook; the full second afterwards lets the screen settle.
        advance(0);
        if (beforeSettle) beforeSettle();
        advance(1);
        return detail;
    }

    // Null when the pager has no cell for that index at the moment. The banner reload hands cells
    // out anew, so a pointer kept across it may belong to another page.
    VideoPlayCollectionViewCellPtr cellAt(NSInteger index) {
        return std::dynamic_pointer_cast<VideoPlayCollectionViewCell>(
            detail->mainCollectionView->cellForItemAtIndexPath(NSIndexPath::indexPathForItem(index, 0)));
    }
    // A drag of dy points, then the snap animation and its settle.
    void drag(CGFloat dy) {
        // Calls the end-of-drag handler directly, with no touches involved. A negative dy moves to
        // the next page and a positive one to the page before.
        detail->scrollViewDidEndDraggingWithTranslation(dy);
        advance(0.5);
    }
    // Real time for players and loopback answers, manual time for the rest.
    void until(const std::function<bool()>& condition, double clockStep = 0.1) {
        // At most 400 rounds of 0.025 s, about ten seconds of real waiting. The manual clock moves
        // much further: 40 s with the default step, 120 s with 0.3 and 400 s with 1.0.
        for (int i = 0; i < 400 && !condition(); ++i) {
            RunLoop::main().waitFor(condition, 0.025);
            advance(clockStep);
        }
        // A failed ASSERT leaves this helper only, not the test that called it, so the caller's
        // next checks still run.
        ASSERT_TRUE(condition());
    }
    // Returns -1 when there is no cell or no player, which keeps that case apart from a paused
    // player at 0.
    static float rate(const VideoPlayCollectionViewCellPtr& cell) {
        return cell && cell->playerView && cell->playerView->player ? cell->playerView->player->rate.get()
                                                                    : -1;
    }
    static std::vector<std::string> labels(const std::string& eventId) {
        std::vector<std::string> out;
        for (const auto& event : UmengAnalytics::recordedEvents())
            if (event.eventId == eventId) out.push_back(event.label);
        return out;
    }

    // The back test compares the end of the zoom with this frame.
    static constexpr CGRect kTappedFrame{{20, 140}, {110, 200}};
    static inline TempDir* clipDir = nullptr;
    static inline std::string clipPath;

    Backend backend;
    std::shared_ptr<UIViewController> root;
    PhotoDetailViewControllerPtr detail;
    std::vector<NSInteger> asked;
};

// Fifty points exactly is not enough: from page 2 of 5, -50 stays on 2 while -51 goes to 3. The
// result is also kept inside the list, so -80 on page 4 of 5 stays on 4, and an empty list gives
// 0.
TEST(LiveDetailSnapRule, APageTurnsOnlyPastFiftyPointsAndWithinTheList) {
    struct Case {
        NSInteger current, count;
        CGFloat dy;
        NSInteger expected;
    };
    const Case cases[] = {
        {2, 5, -51, 3}, {2, 5, -50, 2}, {2, 5, 51, 1},
        {2, 5, 50, 2},  {2, 5, 0, 2},   {0, 5, 80, 0},  // the first page does not move down
        {4, 5, -80, 4},                                 // nor the last up
        {0, 1, -80, 0}, {0, 0, -80, 0}, {1, 5, 80, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PhotoDetailViewController::snapIndex(c.current, c.count, c.dy), c.expected)
            << c.current << "/" << c.count << " dy " << c.dy;
}

TEST_F(LiveDetailTest, PresenterPagesAreAskedOneAtATimeAndAFailedOrEmptyOneIsAskedAgain) {
    auto list = items(4);
    // Index 2 of four items is the second to last, so the screen asks on opening and counts page 1
    // up to 2 before any answer. A total of 0 pages does not stop it.
    open(list, 2);
    ASSERT_EQ(asked, std::vector<NSInteger>{2}) << "opening on one of the last two asks at once";
    EXPECT_EQ(detail->page, 2);

    // Still waiting for the answer: a second trigger asks nothing and counts no page.
    drag(-80);
    // The pair of drags goes to index 3 and back to 2. Both are among the last two items and would
    // ask if no answer were pending.
    drag(80);
    EXPECT_EQ(detail->currentItemIndex, 2);
    EXPECT_EQ(asked.size(), 1u);
    EXPECT_EQ(detail->page, 2);

    // The page was counted when it was asked for, so a refusal has to take it back, or the next
    // request would skip a page.
    detail->getNextPageToRefreshSuccess(false);
    EXPECT_EQ(detail->page, 1);

    // An answer YES that brought nothing steps back as well.
    drag(-80);
    drag(80);
    // Two settles but one new request: once it is out, the other settle finds an answer pending.
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(detail->page, 2);
    // The answer is positive but the list still has four items. The screen goes by the list's
    // growth, not by the flag alone.
    detail->getNextPageToRefreshSuccess(true);
    EXPECT_EQ(detail->page, 1);

    // A real page: the presenter replaces the list, the pager shows it.
    drag(-80);
    drag(80);
    ASSERT_EQ(asked.size(), 3u);
    auto longer = items(6);
    longer[0] = list[0];
    // The list must be replaced before the answer is given, since the answer is judged by the list
    // the screen then holds.
    detail->tagPhotoArr = longer;
    detail->getNextPageToRefreshSuccess(true);
    EXPECT_EQ(detail->page, 2);
    EXPECT_EQ(detail->mainCollectionView->numberOfItemsInSection(0), 6);

    // The last page is known: the second-to-last item asks nothing.
    detail->totalPageCount = 2;
    drag(-80);
    drag(-80);
    // Index 4 is the second to last of six and would normally ask. Page 2 of 2 has been reached,
    // so it does not.
    EXPECT_EQ(detail->currentItemIndex, 4);
    EXPECT_EQ(asked.size(), 3u);
    EXPECT_EQ(detail->page, 2);
}

TEST_F(LiveDetailTest, OwnPagesForTheHomeListsStepBackOnFailureAndAppendWhatArrives) {
    const std::string page = json{{"code", 0},
                                  {"data",
                                   {{"totalPageCount", 9},
                                    {"list", json::array({json{{"id", "n1"}, {"movUrl", clipPath}},
                                                          json{{"id", "n2"}, {"movUrl", clipPath}}})}}}}
                                 .dump();
    // Three answers for three requests: a refusal, a success with an empty list, and a page of two
    // items.
    backend.answer(Backend::kList, {R"({"code":1})", R"({"code":0,"data":{"list":[]}})", page});
    backend.holdLists = true;
    open(items(3), 1, /*comingType=*/3);
    EXPECT_TRUE(asked.empty()) << "the screen pages by itself";
    // Waits until the request is being held, so the drags below really happen while it is open.
    until([&] { return backend.http.arrivals() == 1; });
    EXPECT_EQ(detail->page, 2);
    // Only one request at a time.
    drag(80);
    drag(-80);
    EXPECT_EQ(detail->page, 2);
    // The hold is lifted before the gate opens, so the list requests that follow are answered
    // directly.
    backend.holdLists = false;
    backend.http.openGate();
    until([&] { return !detail->isRequestNextPageFlag; });
    EXPECT_EQ(detail->page, 1) << "a failed page is asked again";
    // Still one request in total, so the drags made during the wait sent nothing.
    EXPECT_EQ(backend.count(Backend::kList), 1);

    // Empty answer: stepped back as well.
    drag(80);
    drag(-80);
    // Both conditions are needed. The count rises when the request arrives, and the flag drops
    // once the screen has handled the answer.
    until([&] { return backend.count(Backend::kList) == 2 && !detail->isRequestNextPageFlag; });
    EXPECT_EQ(detail->page, 1);

    drag(80);
    drag(-80);
    until([&] { return backend.count(Backend::kList) == 3 && !detail->isRequestNextPageFlag; });
    EXPECT_EQ(detail->page, 2);
    // Three items at the start and two that arrived make five, with n2 at index 4. The failed and
    // the empty answer added nothing.
    ASSERT_EQ(detail->tagPhotoArr.size(), 5u);
    EXPECT_EQ(detail->tagPhotoArr[4]->imgId, "n2");
    EXPECT_EQ(detail->mainCollectionView->numberOfItemsInSection(0), 5);
}

TEST_F(LiveDetailTest, ThePageOnScreenPlaysAloneAndALoadedPageReportsOneBrowse) {
    auto list = items(3);
    // The third item points to a movie that does not exist, for the failure step further down.
    list[2]->movUrl = (clipDir->path() / "missing.mp4").string();
    open(list, 0);
    auto first = cellAt(0);
    ASSERT_TRUE(first);
    until([&] { return first->isPlayerReady && rate(first) == 1; });
    EXPECT_EQ(detail->collectCell, first);
    auto second = cellAt(1);
    ASSERT_TRUE(second);
    until([&] { return second->isPlayerReady; });
    EXPECT_EQ(rate(second), 0) << "the neighbouring page only buffers";
    // Whatever the start page sent has arrived.
    RunLoop::main().waitFor([] { return false; }, 0.3);
    advance(0);
    const int reports = backend.count(Backend::kAction);

    // A page still loading when the screen settles on it: spinner, then play and one browse report.
    second->isPlayerReady = false;
    drag(-80);
    EXPECT_EQ(detail->currentItemIndex, 1);
    EXPECT_EQ(rate(second), 0);
    EXPECT_EQ(rate(first), 0);
    // The player's status is delivered by hand too. It is this call, not the settle before it,
    // that starts playback and sends the report.
    second->onPlayItemStatusUpdate(static_cast<NSInteger>(AVPlayerItemStatus::ReadyToPlay));
    EXPECT_EQ(rate(second), 1);
    until([&] { return backend.count(Backend::kAction) == reports + 1; });

    // A page whose player is ready replays from the start, without a report.
    drag(80);
    EXPECT_EQ(rate(first), 1);
    EXPECT_EQ(rate(second), 0);
    // That no report was sent can be shown only by waiting: a check made at once would pass before
    // a late one arrived.
    RunLoop::main().waitFor([] { return false; }, 0.3);
    advance(0);
    EXPECT_EQ(backend.count(Backend::kAction), reports + 1);
    drag(-80);

    // A movie that fails after its reload ends in the failure toast, not a spinner for good.
    drag(-80);
    auto third = cellAt(2);
    ASSERT_TRUE(third);
    until([&] { return third->isPlayerFailed; });
    advance(0.1);
    EXPECT_TRUE(onScreen(VideoPlayCollectionViewCell::kLoadFailureText));

    // A splash ad over the screen pauses; its close resumes and settles the page again.
    drag(80);
    until([&] { return rate(second) == 1; });
    NSNotificationCenter::defaultCenter().postNotificationName(
        PhotoDetailViewController::kPausePlayNotification);
    // The flag records that an ad is over the screen. The close notification has to clear it as
    // well as resume playback.
    EXPECT_TRUE(detail->isShowAd);
    EXPECT_EQ(rate(second), 0);
    NSNotificationCenter::defaultCenter().postNotificationName(
        PhotoDetailViewController::kContinuePlayNotification);
    EXPECT_FALSE(detail->isShowAd);
    EXPECT_EQ(rate(second), 1);
}

// Opening on the first, a middle or the last page, its movie ready before the screen first settles on
// it or only later, with or without the bottom banner placed in between (the reload builds every
// visible page anew and hands the cells out again): the page on screen is the one playing, and the
// HUD goes.
struct StartCase {
    const char* name;
    NSInteger index;
    bool readyBeforeSettle;
    bool banner;
};
// GoogleTest finds this overload by the argument's type and prints the case's name in failure
// messages instead of raw bytes.
void PrintTo(const StartCase& c, std::ostream* os) {
    *os << c.name;
}

class LiveDetailStartTest : public LiveDetailTest, public testing::WithParamInterface<StartCase> {};

TEST_P(LiveDetailStartTest, TheStartPagePlays) {
    const StartCase& c = GetParam();
    // The switch has to be set before the screen opens, because the banner is placed during the
    // first settle.
    PublicUserInfo::getInfo().livepaperdetailbottombannerpear = c.banner;
    backend.holdClips = !c.readyBeforeSettle;
    auto list = items(4);
    // The movies come from the loopback server here, since a local file could not be held back
    // until the test wants it ready.
    for (auto& item : list) item->movUrl = backend.http.url(Backend::kClip);

    open(list, c.index, 4, 1, 0, [&] {
        if (c.readyBeforeSettle) waitUntil([&] { return cellAt(c.index) && cellAt(c.index)->isPlayerReady; });
    });
    ASSERT_EQ(detail->isRequestBannerSuccess, c.banner) << "the banner is placed after the first settle";
    if (!c.readyBeforeSettle) {
        EXPECT_TRUE(MBProgressHUD::HUDForView(window)) << "the page waits for its movie";
        EXPECT_FALSE(cellAt(c.index)->isPlayerReady);
        backend.http.openGate();
    }
    // The cell is looked up anew in each round because the banner reload may have replaced the one
    // seen before.
    until([&] { return cellAt(c.index)->isPlayerReady && rate(cellAt(c.index)) == 1; });
    advance(PhotoDetailViewController::kReadyHUDDelay + 0.5);

    auto current = cellAt(c.index);
    EXPECT_EQ(rate(current), 1);
    EXPECT_EQ(detail->collectCell.get(), current.get());
    // Neighbouring pages may be paused or have no player at all, so the check is that their rate
    // differs from 1 rather than that it is 0.
    for (const auto& visible : detail->mainCollectionView->visibleCells()) {
        auto cell = std::dynamic_pointer_cast<VideoPlayCollectionViewCell>(visible);
        if (cell != current) {
            EXPECT_NE(rate(cell), 1) << "only the page on screen plays";
        }
    }
    EXPECT_FALSE(MBProgressHUD::HUDForView(window));
}

// Ten cases: the three start pages with a banner, and the first and last without one, each with an
// early and a late movie. The name doubles as the test's suffix, so it must be unique and
// alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Pages, LiveDetailStartTest,
    testing::Values(StartCase{"FirstReadyFirst", 0, true, true}, StartCase{"FirstReadyLater", 0, false, true},
                    StartCase{"SecondReadyFirst", 1, true, true}, StartCase{"SecondReadyLater", 1, false, true},
                    StartCase{"LastReadyFirst", 3, true, true}, StartCase{"LastReadyLater", 3, false, true},
                    StartCase{"FirstReadyFirstNoBanner", 0, true, false},
                    StartCase{"FirstReadyLaterNoBanner", 0, false, false},
                    StartCase{"LastReadyFirstNoBanner", 3, true, false},
                    StartCase{"LastReadyLaterNoBanner", 3, false, false}),
    [](const testing::TestParamInfo<StartCase>& info) { return info.param.name; });

TEST_F(LiveDetailTest, PreviewShowsTheLockScreenPictureOverThePageUntilTapped) {
    for (const char* profile : {"375x812", "320x568"}) {
        SCOPED_TRACE(profile);
        // The profile is chosen before opening so that the screen is laid out at that size. The
        // picture must then match the view exactly on both.
        useProfile(profile);
        open(items(2), 0);
        detail->tapPreviewLivePhotoBtn();
        const auto& overlay = detail->tapViewPreLivePhotoIV;
        ASSERT_TRUE(overlay);
        EXPECT_FALSE(overlay->isHidden());
        ASSERT_TRUE(overlay->image()) << "the picture is found";
        EXPECT_EQ(overlay->image()->size(), detail->view()->bounds().size);
        EXPECT_TRUE(detail->backBtn->isHidden());
        EXPECT_TRUE(cellAt(0)->operateView->isHidden());
        detail->tapPreviewLivePhotoIVInGR();
        EXPECT_TRUE(overlay->isHidden());
        EXPECT_FALSE(detail->backBtn->isHidden());
        EXPECT_FALSE(cellAt(0)->operateView->isHidden());
        // Each round presents a new screen on a new root, so the old one has to be gone first.
        root->dismissViewControllerAnimated(false);
        advance(1);
    }
}

// The three numbers are free downloads at the start, gated ones in a row, and free ones between
// gated runs. With 2, 1, 2 the taps go free, free, gated, free, free, gated. With 1, 2, 1 they go
// free, gated, gated, and again. No gated downloads, or a start value of -1, leaves all taps free.
TEST_F(LiveDetailTest, TheDownloadQuotaDecidesPerTapBetweenTheGateAndAFreeDownload) {
    // The gate's video: Pangle, filling and closing by itself; the download itself fails at the backend.
    Scenario::set({{"ads", {{"pangle", {{"outcome", "fill"}, {"closeAfter", 0.2}}}}}});
    struct Row {
        int origin, watch, interval;
        std::string expected;  // G: through the gate (a video), F: free
    };
    const Row rows[] = {
        {2, 1, 2, "FFGFFG"}, {1, 2, 1, "FGGFGG"}, {0, 1, 0, "GGG"}, {0, 0, 0, "FFF"}, {-1, 1, 1, "FFF"},
    };
    auto& info = PublicUserInfo::getInfo();
    info.livepapersdolwnloawdpear = true;
    info.livepapersdolwnvideotype = 1;
    info.buadLivePaperDownVideoId = "945000001";
    for (const auto& row : rows) {
        info.paper_down_originnnum = row.origin;
        info.paper_down_watchvideomnum = row.watch;
        info.paper_down_intervalznum = row.interval;
        // A new screen per row starts the tap counter from 0 again.
        open(items(2), 0);
        std::string got;
        for (std::size_t tap = 0; tap < row.expected.size(); ++tap) {
            // The watched mark is removed before each tap. If it is back afterwards, the tap went
            // through the gate; this is how G and F are told apart.
            NSUserDefaults::standardUserDefaults().removeObjectForKey(
                PhotoDetailViewModel::watchedKeyForImgId("id0"));
            detail->tapDownloadBtnActionInDetail();
            until([&] { return !detail->photoDetailVM->isDownloadRunning() && !detail->isShowAd; }, 0.3);
            got += NSUserDefaults::standardUserDefaults().boolForKey(
                       PhotoDetailViewModel::watchedKeyForImgId("id0"))
                       ? 'G'
                       : 'F';
        }
        EXPECT_EQ(got, row.expected) << row.origin << "," << row.watch << "," << row.interval;
        // The counter includes gated taps as well as free ones, so it equals the length of the
        // row.
        EXPECT_EQ(detail->freeNum, static_cast<int>(row.expected.size()));
        root->dismissViewControllerAnimated(false);
        advance(1);
    }
}

TEST_F(LiveDetailTest, ASecondDownloadTapWhileOneRunsIsRefused) {
    backend.holdLists = false;
    open(items(2), 0);
    // Nothing runs between the two taps, so the first download cannot have finished. The refused
    // tap must not use up quota, hence a counter of 1.
    detail->tapDownloadBtnActionInDetail();
    detail->tapDownloadBtnActionInDetail();
    EXPECT_EQ(detail->freeNum, 1);
    until([&] { return !detail->photoDetailVM->isDownloadRunning(); });
    detail->tapDownloadBtnActionInDetail();
    EXPECT_EQ(detail->freeNum, 2);
    // The download loader lies under the back button, which stays usable.
    auto& subviews = detail->view()->subviews();
    const auto loader = std::find(subviews.begin(), subviews.end(), detail->lottieLoadingView);
    const auto back = std::find(subviews.begin(), subviews.end(), detail->backBtn);
    // Later subviews are drawn above earlier ones, so a smaller position means lying underneath. A
    // loader that was not added would give the end position and fail the check.
    EXPECT_LT(loader, back);
}

TEST_F(LiveDetailTest, AFavouriteCountsOnlyWhenTheBackendTookIt) {
    // Answers for three taps in turn: favourite accepted, removal accepted, favourite refused.
    backend.answer(Backend::kCollect, {R"({"code":0})", R"({"code":0})", R"({"code":1})"});
    auto list = items(2);
    open(list, 0);
    auto bar = cellAt(0)->operateView;
    ASSERT_TRUE(bar && bar->collectBtn);

    bar->collectBtn->sendActionsForControlEvents(UIControlEventTouchUpInside);
    // Checked without waiting: flag and count change at the tap, before the backend has answered.
    // That is why a refusal must undo them later.
    EXPECT_TRUE(list[0]->collectFlag);
    EXPECT_EQ(list[0]->collectNumInt, 1001);
    until([&] { return onScreen(PhotoDetailViewController::kCollectSuccessText); });
    EXPECT_EQ(SKStoreReviewController::requestCount(), 1) << "the first favourite ever asks for a rating";

    bar->collectBtn->sendActionsForControlEvents(UIControlEventTouchUpInside);
    until([&] { return backend.count(Backend::kCollect) == 2; });
    advance(3);
    EXPECT_FALSE(list[0]->collectFlag);
    // The removal takes the count from 1001 back to the baseline, which the refused third tap must
    // restore as well.
    EXPECT_EQ(list[0]->collectNumInt, 1000);

    // Refused by the backend: flag, count and button go back, and the user is told.
    bar->collectBtn->sendActionsForControlEvents(UIControlEventTouchUpInside);
    until([&] { return onScreen(PhotoDetailViewController::kCollectFailureText); });
    EXPECT_FALSE(list[0]->collectFlag);
    EXPECT_EQ(list[0]->collectNumInt, 1000);
    EXPECT_FALSE(bar->collectBtn->isSelected());
    // The rating request is tied to the first favourite, so later taps do not repeat it.
    EXPECT_EQ(SKStoreReviewController::requestCount(), 1);
}

TEST_F(LiveDetailTest, SecretItemsShowOneMovingCoverNumberedByTheirIndex) {
    auto list = items(4, /*secret=*/true);
    open(list, 0);
    // Three drags lead through indexes 1, 2 and 3. Numbered as index modulo 3 plus 1, the covers
    // shown from the start are 1, 2, 3 and 1.
    for (int i = 1; i < 4; ++i) drag(-80);
    // A short drag settles again on the page it left: its cover is already there, so no second show.
    drag(-5);
    EXPECT_EQ(detail->currentItemIndex, 3);
    EXPECT_EQ(labels(PhotoDetailViewController::kSecretEvent),
              (std::vector<std::string>{"动态壁纸详情页-神秘壁纸展示-1", "动态壁纸详情页-神秘壁纸展示-2",
                                        "动态壁纸详情页-神秘壁纸展示-3", "动态壁纸详情页-神秘壁纸展示-1"}));
    ASSERT_TRUE(detail->secretV);
    // One cover view is moved from page to page, so it must now hang in the last page's cell.
    EXPECT_EQ(detail->secretV->superviewPtr(), cellAt(3)->contentView().get());
    EXPECT_EQ(detail->secretIndex, 1);
    EXPECT_TRUE(detail->translationVCIsSecret) << "the zoom back shows the cover picture";
    EXPECT_EQ(detail->collectCell, nullptr) << "nothing plays under a cover";
}

TEST_F(LiveDetailTest, TheBannerReloadKeepsTheCoverOnTheSecretPageOnScreen) {
    PublicUserInfo::getInfo().livepaperdetailbottombannerpear = true;
    open(items(3, /*secret=*/true), 0);
    ASSERT_TRUE(detail->isRequestBannerSuccess);
    ASSERT_TRUE(detail->secretV);
    // The cell is fetched after the reload, so this shows that the cover went along to the rebuilt
    // cell. One label below means the reload did not count as a second show.
    EXPECT_EQ(detail->secretV->superviewPtr(), cellAt(0)->contentView().get());
    EXPECT_EQ(detail->collectCell, nullptr);
    EXPECT_EQ(labels(PhotoDetailViewController::kSecretEvent),
              std::vector<std::string>{"动态壁纸详情页-神秘壁纸展示-1"});
}

TEST_F(LiveDetailTest, EveryUnlockRoadEndsInTheTappedItemUnlocked) {
    // No network fills: Pangle and mediation fall back to AdMob, which unlocks whatever its answer.
    Scenario::set(
        {{"ads", {{"default", {{"outcome", "loadError"}, {"delay", 1}}}, {"gromoreConfigDelay", 0}}}});
    ABUAdSDKManager::setupSDKWithAppId("5000000");
    auto& info = PublicUserInfo::getInfo();
    info.buad_secret_videoId = "945000010";
    info.abualdpaperdownvideoid = "102000010";
    info.aldmobpaperdownvideoid = "ca-app-pub-3940256099942544/1712485313";
    info.aldmobVideoId = "ca-app-pub-3940256099942544/5224354917";
    struct Row {
        long type;
        std::string firstCall;       // the network's own request, empty for AdMob
        std::string admobUnitAsked;  // the AdMob unit asked last
    };
    // A network that fails to fill falls back to one AdMob unit, while the direct AdMob road asks
    // for the other. The last column tells the two apart.
    const Row rows[] = {
        {3, "BUNativeExpressRewardedVideoAd.loadAdData 945000010", info.aldmobVideoId},
        {0, "ABURewardedVideoAd.loadAdData 102000010", info.aldmobVideoId},
        {1, "", info.aldmobpaperdownvideoid},
        {9, "", info.aldmobpaperdownvideoid},  // a type that names no network takes the AdMob road
    };
    for (const auto& row : rows) {
        info.secretpaperaldtype = row.type;
        // Both records are cleared per row, because the checks below look for this row's request
        // and count its unlock label exactly once.
        AdSDKLog::clear();
        UmengAnalytics::clearRecordedEvents();
        auto list = items(3, /*secret=*/true);
        open(list, 0);
        detail->tapSecretViewBtnAction();
        EXPECT_TRUE(detail->isShowAd);
        // A tap while the video is pending only says so.
        detail->tapSecretViewBtnAction();
        // The clock moves by 0.2, less than the scripted delay of 1, so the video is still pending
        // when the message is checked.
        advance(0.2);
        EXPECT_TRUE(onScreen(PhotoDetailViewController::kPendingVideoText)) << row.type;
        // The user is elsewhere when the answer comes: the tapped item is the one unlocked.
        detail->currentItemIndex = 1;
        until([&] { return !detail->isShowAd; }, 1.0);
        EXPECT_FALSE(list[0]->slideAdType) << row.type;
        EXPECT_TRUE(list[1]->slideAdType) << row.type;
        if (!row.firstCall.empty()) {
            const auto calls = AdSDKLog::calls();
            EXPECT_NE(std::find(calls.begin(), calls.end(), row.firstCall), calls.end()) << row.type;
        }
        ASSERT_TRUE(detail->admobVideo) << row.type;
        EXPECT_EQ(detail->admobVideo->rewardVideoId, row.admobUnitAsked) << row.type;
        const auto secretLabels = labels(PhotoDetailViewController::kSecretEvent);
        // Two taps were made but one label is expected: the tap made during the wait does not
        // count as an unlock.
        EXPECT_EQ(std::count(secretLabels.begin(), secretLabels.end(), "动态壁纸-点击解锁-1"), 1) << row.type;
        root->dismissViewControllerAnimated(false);
        advance(1);
    }
}

TEST_F(LiveDetailTest, EachRewardedVideoAnswerUnlocksOrTriesAdmobAsItsNetworkSays) {
    // The networks' own answers are driven here; the scripted ones would come much later.
    Scenario::set({{"ads", {{"default", {{"outcome", "loadError"}, {"delay", 1000}}}, {"gromoreConfigDelay", 0}}}});
    ABUAdSDKManager::setupSDKWithAppId("5000000");
    auto& info = PublicUserInfo::getInfo();
    info.buad_secret_videoId = "945000010";
    info.abualdpaperdownvideoid = "102000010";
    info.aldmobpaperdownvideoid = "ca-app-pub-3940256099942544/1712485313";
    info.aldmobVideoId = "ca-app-pub-3940256099942544/5224354917";
    struct Row {
        const char* name;
        long network;
        std::function<void(PhotoDetailViewController&)> answer;
        bool unlocked;  // else the AdMob video is asked for instead
    };
    // For mediation the first flag means failure and the second a reward. Closing with neither
    // leads to AdMob just as a failure does, while for Pangle a plain close already unlocks.
    const Row rows[] = {
        {"Pangle closed", 3, [](PhotoDetailViewController& d) { d.buadVideoDelegateFailOrClose(true); }, true},
        {"Pangle failed", 3, [](PhotoDetailViewController& d) { d.buadVideoDelegateFailOrClose(false); }, false},
        {"mediation closed without reward", 0,
         [](PhotoDetailViewController& d) { d.ABUVideoMgrDelegateRewardVideoIsFail(false, false); }, false},
        {"mediation failed", 0,
         [](PhotoDetailViewController& d) { d.ABUVideoMgrDelegateRewardVideoIsFail(true, false); }, false},
        {"mediation reward", 0,
         [](PhotoDetailViewController& d) { d.ABUVideoMgrDelegateRewardVideoIsFail(false, true); }, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        info.secretpaperaldtype = row.network;
        auto list = items(2, /*secret=*/true);
        open(list, 0);
        detail->tapSecretViewBtnAction();
        ASSERT_TRUE(detail->isShowAd);
        row.answer(*detail);
        EXPECT_EQ(!list[0]->slideAdType, row.unlocked);
        // Until the AdMob video has answered, the ad is still pending and the flag must stay up.
        EXPECT_EQ(detail->isShowAd, !row.unlocked) << "an AdMob video is still to come";
        if (row.unlocked) {
            EXPECT_FALSE(detail->admobVideo) << "no AdMob video after an unlock";
        } else {
            ASSERT_TRUE(detail->admobVideo);
            EXPECT_EQ(detail->admobVideo->rewardVideoId, info.aldmobVideoId);
            // Whatever the AdMob video answers, the item opens.
            detail->admobVideoDelegateRewardVideoIsFail(true, false);
            EXPECT_FALSE(list[0]->slideAdType);
            EXPECT_FALSE(detail->isShowAd);
        }
        root->dismissViewControllerAnimated(false);
        advance(1);
    }
}

TEST_F(LiveDetailTest, UnusedMembersKeepTheirValues) {
    // Written before opening, since the screen reads the value while loading. The second half
    // repeats this with false.
    NSUserDefaults::standardUserDefaults().setBool(true, PhotoDetailViewController::kFirstComingKey);
    open(items(2), 0);
    EXPECT_TRUE(detail->firstComing()) << "read when the screen loads";
    EXPECT_FALSE(detail->CoverView) << "and nothing shown for it";
    EXPECT_EQ(detail->pageSize(), 20) << "20 while none is set";
    detail->setPageSize(12);
    EXPECT_EQ(detail->pageSize(), 12);
    // Zero counts as not set, so the default of 20 returns instead of a page size of 0.
    detail->setPageSize(0);
    EXPECT_EQ(detail->pageSize(), 20);
    EXPECT_EQ(detail->photoDetailSelectTypeArr(),
              (std::vector<std::string>{"首页最新", "首页最热", "发现直接点击", "搜索点击进入",
                                        "发现 ==> 分组==>分组详情", "分类二级", "收藏"}));
    root->dismissViewControllerAnimated(false);
    advance(1);

    NSUserDefaults::standardUserDefaults().setBool(false, PhotoDetailViewController::kFirstComingKey);
    open(items(2), 0);
    EXPECT_FALSE(detail->firstComing());
}

TEST_F(LiveDetailTest, BackZoomsToTheListCellAndLeavingReleasesTheScreen) {
    // A download through a rewarded video first: neither the download object nor the ad managers it
    // made keep the screen alive afterwards.
    Scenario::set({{"ads", {{"pangle", {{"outcome", "fill"}, {"closeAfter", 0.2}}}}}});
    auto& info = PublicUserInfo::getInfo();
    info.livepapersdolwnloawdpear = true;
    info.livepapersdolwnvideotype = 1;
    info.paper_down_watchvideomnum = 1;
    open(items(3), 1);
    detail->tapDownloadBtnActionInDetail();
    until([&] { return !detail->photoDetailVM->isDownloadRunning() && !detail->isShowAd; }, 0.3);
    // Shows that the download went through the video, so the release check below covers the ad
    // objects too.
    EXPECT_EQ(detail->watchVideoNum, 1);

    std::vector<NSInteger> backAsks;
    detail->tapBackToScrollCurrentIndex = [&](NSInteger index) {
        backAsks.push_back(index);
        // This answer means the list cell is not on screen. The screen asks a second time, which
        // gives the two recorded entries, and then keeps the frame it was opened from.
        return InteractionTranslationViewController::kCellNotVisibleFrame;
    };
    const std::string folder =
        FileToolMgr::getSearchWallpapersPathInDocument() + "/" + PhotoDetailViewModel::kLiveDownloadFolder;
    // The folder is created beforehand, so its absence at the end proves that leaving removed it.
    std::filesystem::create_directories(folder);
    std::weak_ptr<PhotoDetailViewController> weak = detail;
    detail->tapBackBtnActionInDetail();
    EXPECT_EQ(backAsks, (std::vector<NSInteger>{1, 1})) << "a cell not visible is asked for once more";
    EXPECT_EQ(detail->translationMgr()->seeCellFrame, kTappedFrame) << "the zoom ends where it started";
    advance(2);
    EXPECT_EQ(root->presentedViewController(), nullptr);
    EXPECT_TRUE(AVPlayerManager::shareManager().playerArray.empty());
    // The fixture's own reference has to go before the weak one can expire. The second that
    // follows lets delayed work run out; anything still holding the screen then fails the check.
    detail.reset();
    advance(1);
    EXPECT_TRUE(weak.expired()) << "nothing keeps a left detail alive";
    EXPECT_FALSE(std::filesystem::exists(folder));
}

TEST_F(LiveDetailTest, TheFirstUseHintCoversTheScreenUntilTappedAndThePageThenReplays) {
    open(items(3), 1);
    auto page = cellAt(1);
    ASSERT_TRUE(page);
    // Playback must have begun first, so that the pause and the replay further down are real
    // changes.
    until([&] { return page->isPlayerReady && rate(page) == 1; });

    detail->firstCreateScroll();
    advance(0.3);
    // Copied, because the screen drops its own pointer on the tap and the view is still checked
    // afterwards.
    const UIViewPtr cover = detail->CoverView;
    ASSERT_TRUE(cover);
    const CGRect bounds = detail->view()->bounds();
    EXPECT_EQ(cover->frame(), bounds);
    EXPECT_EQ(detail->view()->subviews().back(), cover) << "above the back button and the pager";
    ASSERT_TRUE(detail->IV && detail->IV->image()) << "the picture is found";
    EXPECT_EQ(CGRectGetMidX(detail->IV->frame()), CGRectGetMidX(bounds));
    EXPECT_EQ(CGRectGetMidY(detail->IV->frame()), CGRectGetMidY(bounds));
    const UILabelPtr text = detail->alertLab;
    ASSERT_TRUE(text);
    EXPECT_EQ(text->text(), PhotoDetailViewController::kScrollHintText);
    EXPECT_EQ(text->frame().origin.y, CGRectGetMaxY(detail->IV->frame()) + 43);
    EXPECT_EQ(text->textAlignment(), NSTextAlignment::Center);
    EXPECT_EQ(text->font()->pointSize(), 18);
    EXPECT_TRUE(text->textColor()->isEqual(*UIColor::whiteColor()));
    EXPECT_LE(CGRectGetMaxY(text->frame()), CGRectGetMaxY(bounds)) << "the text lies on screen";

    // The tap lands on the hint, not on the page under it.
    AVPlayerManager::shareManager().pauseAll();
    ASSERT_EQ(rate(page), 0);
    const CGPoint centre{CGRectGetMidX(bounds), CGRectGetMidY(bounds)};
    // The touch goes through the window, which picks the view under the point itself. Calling the
    // hint's handler directly would not show that it covers the page.
    window->handleTouch(UITouchPhase::Began, centre, now());
    window->handleTouch(UITouchPhase::Ended, centre, now());
    advance(0);
    EXPECT_TRUE(
        NSUserDefaults::standardUserDefaults().boolForKey(PhotoDetailViewController::kFirstComingKey));
    EXPECT_FALSE(cover->superview());
    EXPECT_FALSE(detail->CoverView);
    // This view exists once the preview has been opened, so a tap that fell through to the page
    // would have created it.
    EXPECT_FALSE(detail->tapViewPreLivePhotoIV) << "the preview did not open";
    EXPECT_EQ(rate(page), 1) << "the page on screen replays";
}

TEST_F(LiveDetailTest, SetAsWallpaperGoesThroughTheGateWithTheSettingFlagBehindTheLoader) {
    // The gate's switch is off: the download starts at once, still as a gated one.
    open(items(2), 1);
    detail->tapSettingBtnAction();
    ASSERT_TRUE(detail->photoDetailVM);
    EXPECT_TRUE(detail->photoDetailVM->isSetting);
    EXPECT_EQ(detail->photoDetailVM->imgId(), "id1");
    // The item is marked as watched although no video ran, which shows that the gated road was
    // taken.
    EXPECT_TRUE(PhotoDetailViewModel::getCurrentImgIsWatchedWithImgId("id1"));
    EXPECT_TRUE(PhotoDetailViewModel::getSingleLaunchWithIsStaticpaper(false, /*isSetting=*/true));
    EXPECT_EQ(detail->freeNum, 0) << "the free-download quota counts download taps only";
    ASSERT_TRUE(detail->lottieLoadingView);
    auto& subviews = detail->view()->subviews();
    EXPECT_LT(std::find(subviews.begin(), subviews.end(), detail->lottieLoadingView),
              std::find(subviews.begin(), subviews.end(), detail->backBtn));
    // The backend has no address for the item.
    until([&] { return !detail->photoDetailVM->isDownloadRunning(); });
    until([&] { return onScreen(PhotoDetailViewModel::kDownloadFailedText); });
}

TEST_F(LiveDetailTest, TheSuccessCardIsTheDownloadObjectsSuccessBlockAndClosesItself) {
    open(items(2), 0);
    // Starting a download is how the screen gets its download object with the success block
    // attached. The download itself fails, so the test waits for its end and then calls the block
    // by hand.
    detail->tapSettingBtnAction();
    ASSERT_TRUE(detail->photoDetailVM && detail->photoDetailVM->downloadSuccessBlock);
    until([&] { return !detail->photoDetailVM->isDownloadRunning(); });
    struct Case {
        bool isCollect;
        const char* text;
    };
    for (const Case& c : {Case{false, "下载成功"}, Case{true, "收藏成功"}}) {
        SCOPED_TRACE(c.text);
        // Both entries lead to the same card with a different text: one is called on the screen,
        // the other through the download object.
        if (c.isCollect)
            detail->showFeedAdWithIsCollect(true);
        else
            detail->photoDetailVM->downloadSuccessBlock();
        // The last subview is the topmost one, so the card must lie above everything else on the
        // screen.
        auto card = std::dynamic_pointer_cast<CollectSuccessView>(detail->view()->subviews().back());
        ASSERT_TRUE(card);
        EXPECT_EQ(card->frame(), UIScreen::mainScreen().bounds());
        EXPECT_EQ(card->isCollectSuccess, c.isCollect);
        ASSERT_TRUE(card->contentView && card->alertLab);
        EXPECT_EQ(card->contentView->frame().size.width, 295);
        EXPECT_EQ(card->alertLab->text(), c.text);
        // Just past the closing delay: the card has to remove itself, and the next round needs it
        // gone.
        advance(CollectSuccessView::kCloseDelay + 0.1);
        EXPECT_FALSE(card->superview());
    }
}

}  // namespace
