// The free-download quota, the rewarded-video gate with its fallback, and the class operations that
// keep the favourite, the watched marker and the per-launch flags.

#include <gtest/gtest.h>

#include "Detail/DownVideoView.hpp"
#include "DownloadTestSupport.hpp"
#include "Foundation/NSUserDefaults.hpp"
#include "SDKs/UmengAnalytics.hpp"

namespace {

// --- Quota ------------------------------------------------------------------------------------------------

struct QuotaCase {
    const char* name;
    // The three numbers are, in order, originNum, watchVideoNum and intervalNum: free downloads at
    // the start, videos in a cycle, and free downloads between cycles.
    DownloadQuotaConfig config;
    // One letter per tap: F free, G gate (whose video is requested), g gate whose prompt is closed.
    std::string taps;
    // One letter for each tap, F or G. A tap written g also comes out as G, because the route is
    // the same whether or not the prompt is closed afterwards.
    std::string expected;
};

TEST(DownloadQuota, TapsFollowTheFreeCountAndTheVideoCycle) {
    // In the first case taps 1 and 2 use up the free count, tap 3 meets the gate, taps 4 and 5 are
    // the free interval, and tap 6 meets the gate again. In the last case tap 2 is gated but its
    // prompt is closed, so tap 3 is gated again; only that video counts, which makes tap 4 free
    // and tap 5 gated.
    const QuotaCase cases[] = {
        {"two free, one video, two free", {2, 1, 2}, "GGGGGGGGG", "FFGFFGFFG"},
        {"quota from the first tap", {0, 1, 1}, "GGGGG", "GFGFG"},
        {"no free downloads between videos", {1, 1, 0}, "GGGG", "FGGG"},
        {"two videos a cycle", {1, 2, 1}, "GGGGGGG", "FGGFGGF"},
        {"no videos configured", {0, 0, 3}, "GGGG", "FFFF"},
        {"negative free count never starts", {-1, 1, 1}, "GGGG", "FFFF"},
        {"a closed prompt counts no video", {1, 1, 1}, "GgGGG", "FGGFG"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Fresh for each case but carried from tap to tap, since the route depends on what earlier
        // taps have used up.
        DownloadQuotaCounters counters;
        std::string got;
        for (char tap : c.taps) {
            const auto route = PhotoDetailViewModel::passDownloadQuota(counters, c.config);
            got += route == DownloadRoute::Gate ? 'G' : 'F';
            // Choosing the gate does not count a video by itself. The count goes up only once a
            // video is requested, which is why a closed prompt leaves the next tap at the gate.
            if (route == DownloadRoute::Gate && tap == 'G')
                PhotoDetailViewModel::countRequestedVideo(counters);
        }
        EXPECT_EQ(got, c.expected);
    }
}

TEST(DownloadQuota, ReadsTheServerConfiguration) {
    auto& info = PublicUserInfo::getInfo();
    // Three different numbers, so a mix-up between the fields would show.
    info.paper_down_originnnum = 3;
    info.paper_down_watchvideomnum = 2;
    info.paper_down_intervalznum = 4;
    const auto config = DownloadQuotaConfig::current();
    // The shared user info is reset before the checks, which read the configuration taken earlier;
    // it has to keep its values after the reset.
    info.resetAll();
    EXPECT_EQ(config.originNum, 3);
    EXPECT_EQ(config.watchVideoNum, 2);
    EXPECT_EQ(config.intervalNum, 4);
}

// --- Gate
// ---------------------------------------------------------------------------------------------------

class DownloadGateTest : public DownloadTest {
protected:
    void SetUp() override {
        DownloadTest::SetUp();
        auto& info = PublicUserInfo::getInfo();
        // Each kind of download has an id of its own, so the tests can tell from a recorded id
        // which slot or unit was asked for.
        info.buadLivePaperDownVideoId = "945000001";
        info.staticpaper_dolwnlolad_bualdvideoId = "945000002";
        info.staticpaper_selt_bualdvideoId = "945000003";
        info.abualdpaperdownvideoid = "102100001";
        info.aldmobpaperdownvideoid = "ca-app-pub-down";
        info.aldmobVideoId = "ca-app-pub-fallback";
        vm = PhotoDetailViewModel::create();
        // The block captures the fixture, so the view model is released in TearDown while the
        // fixture is still alive.
        vm->setVideoFlagBlock = [this](bool flag) { flags.push_back(flag); };
    }
    void TearDown() override {
        // The view model goes first; the 30 seconds then let ad and download timers run out before
        // the base fixture is dismantled.
        vm.reset();
        advance(30);
        DownloadTest::TearDown();
    }

    // Photo access refused with its alert cancelled: each download that starts ends in one alert, so
    // the alerts count the downloads without any transfer.
    void countDownloadsWithAds(const nlohmann::json& ads) {
        usePhotos("denied", ads);
        ImgMgr::setAlbumPermissionAlertPresenter([this](const ImgMgr::AlbumPermissionAlert& alert) {
            ++downloads;
            alert.cancel();
        });
    }
    // Sets the switch and video type of live downloads only. Static downloads read a separate pair
    // of fields, which their test sets itself.
    void gate(bool on, long type) {
        PublicUserInfo::getInfo().livepapersdolwnloawdpear = on;
        PublicUserInfo::getInfo().livepapersdolwnvideotype = type;
    }
    // Returns whether the tap was accepted, not whether a download came of it.
    bool tapLive(const std::string& id = "7001") {
        return vm->tapDownloadBtnActionWithIsSetting(false, id, "", host->view(), host, loader);
    }
    DownVideoViewPtr prompt() const {
        auto prompts = shown<DownVideoView>();
        return prompts.empty() ? nullptr : prompts.front();
    }

    PhotoDetailViewModelPtr vm;
    std::vector<bool> flags;
    int downloads = 0;
};

struct GateCase {
    const char* name;
    long type;
    nlohmann::json ads;
    // The flags in the order the block reported them. A mediation video closed early expects only
    // the first true, with no false after it.
    std::vector<bool> flags;
    int downloads;
    std::string adMobUnit;  // the AdMob unit asked for, "" when none
};

class GateOutcomes : public DownloadGateTest, public ::testing::WithParamInterface<GateCase> {};

TEST_P(GateOutcomes, OneRequestedVideoUnlocksAtMostOneDownload) {
    const auto& c = GetParam();
    // The ad behaviour is put in place before the SDK is set up and before the tap that requests a
    // video.
    countDownloadsWithAds(c.ads);
    ABUAdSDKManager::setupSDKWithAppId("5200001");
    advance(1);
    gate(true, c.type);
    ASSERT_TRUE(tapLive());
    EXPECT_FALSE(prompt()) << "no prompt for types 1, 3, 5 and unknown types";
    EXPECT_EQ(flags, std::vector<bool>{true}) << "YES right after the request";
    EXPECT_FALSE(tapLive()) << "a second tap while the video is up is refused";
    // Long enough for a video to play, or to fail and hand over to the fallback, and for the
    // download that follows.
    advance(40);
    EXPECT_EQ(flags, c.flags);
    EXPECT_EQ(downloads, c.downloads);
    // No AdMob object at all counts as an empty unit, so a row with "" also proves that the
    // fallback was not touched.
    EXPECT_EQ(vm->admobVideo ? vm->admobVideo->rewardVideoId : "", c.adMobUnit);
    // The watched marker and the per-launch flag follow the download: with 0 downloads both must
    // still be unset.
    EXPECT_EQ(PhotoDetailViewModel::getCurrentImgIsWatchedWithImgId("7001"), c.downloads == 1);
    EXPECT_EQ(PhotoDetailViewModel::getSingleLaunchWithIsStaticpaper(false, false), c.downloads == 1);
    EXPECT_FALSE(vm->isDownloadRunning()) << "nothing is left waiting";
}

// A network that fails does not cost the user the download: even bothFail ends with 1. The one row
// with 0 is the mediation video closed after two seconds without its reward. A skipped Pangle
// video and an AdMob video without a reward still lead to a download.
INSTANTIATE_TEST_SUITE_P(
    Networks, GateOutcomes,
    ::testing::Values(
        GateCase{"pangleWatched", 1, nlohmann::json::object(), {true, false}, 1, ""},
        GateCase{"pangleSkipped", 1, {{"pangle", {{"skip", true}}}}, {true, false}, 1, ""},
        GateCase{"pangleFailsAdmobFallback",
                 1,
                 {{"pangle", {{"outcome", "loadError"}}}},
                 {true, false},
                 1,
                 "ca-app-pub-fallback"},
        GateCase{"bothFail",
                 1,
                 {{"pangle", {{"outcome", "renderError"}}}, {"admob", {{"outcome", "loadError"}}}},
                 {true, false},
                 1,
                 "ca-app-pub-fallback"},
        GateCase{"mediationRewarded", 3, nlohmann::json::object(), {true, false}, 1, ""},
        GateCase{
            "mediationClosedEarly", 3, {{"gromore", {{"reward", false}, {"closeAfter", 2}}}}, {true}, 0, ""},
        GateCase{"mediationFails",
                 3,
                 {{"gromore", {{"outcome", "loadError"}}}},
                 {true, false},
                 1,
                 "ca-app-pub-fallback"},
        GateCase{
            "admobWithoutReward", 5, {{"admob", {{"reward", false}}}}, {true, false}, 1, "ca-app-pub-down"},
        GateCase{
            "admobFails", 5, {{"admob", {{"outcome", "loadError"}}}}, {true, false}, 1, "ca-app-pub-down"},
        GateCase{"unknownTypeTakesAdmob", 9, nlohmann::json::object(), {true, false}, 1, "ca-app-pub-down"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DownloadGateTest, PangleVideoUsesTheSlotOfItsKindAndCountsTheRequest) {
    countDownloadsWithAds(nlohmann::json::object());
    // The static switch and type are set directly because gate() writes the live ones.
    PublicUserInfo::getInfo().staticpaperdolwnpear = true;
    PublicUserInfo::getInfo().staticpapersdolwnvideotype = 1;
    ASSERT_TRUE(vm->tapStaticPaperDownloadBtnActionWithIsSetting(true, "s1", host->view(), host, loader,
                                                                 server.url("/img/a.png")));
    advance(1);
    // The load is the second recorded call, and at() throws if there are fewer. 945000003 is the
    // id given to static downloads made for setting, as opposed to 945000002 for plain ones.
    EXPECT_EQ(AdSDKLog::calls().at(1), "BUNativeExpressRewardedVideoAd.loadAdData 945000003");
    std::vector<std::string> labels;
    // Other events may be recorded too, so only this event id is collected; the one label left
    // shows that the request was counted once.
    for (const auto& record : UmengAnalytics::recordedEvents())
        if (record.eventId == "TotalStaticpaperDetailEvent") labels.push_back(record.label);
    EXPECT_EQ(labels, std::vector<std::string>{"请求激励广告的次数"});
    advance(10);
    EXPECT_EQ(downloads, 1);
    EXPECT_TRUE(PhotoDetailViewModel::getSingleLaunchWithIsStaticpaper(true, true));
}

TEST_F(DownloadGateTest, PromptTypesAskFirstAndAClosedPromptStartsNothing) {
    countDownloadsWithAds(nlohmann::json::object());
    // With type 0 the tap opens the prompt, and no ad is requested until its button is pressed.
    gate(true, 0);
    ASSERT_TRUE(tapLive());
    ASSERT_TRUE(prompt());
    prompt()->tapCloseView();
    // Time is given for something to start late, so that the empty flags, downloads and ad calls
    // mean something.
    advance(20);
    EXPECT_TRUE(flags.empty());
    EXPECT_EQ(downloads, 0);
    EXPECT_TRUE(AdSDKLog::calls().empty());

    ASSERT_TRUE(tapLive()) << "a closed prompt leaves the next tap free to ask again";
    ASSERT_TRUE(prompt());
    prompt()->tapSeeVideoBtn();
    EXPECT_FALSE(prompt());
    EXPECT_EQ(flags, std::vector<bool>{true});
    advance(20);
    EXPECT_EQ(flags, (std::vector<bool>{true, false}));
    EXPECT_EQ(downloads, 1);
}

TEST_F(DownloadGateTest, SwitchOffDownloadsAtOnceAndStillMarksTheItem) {
    countDownloadsWithAds(nlohmann::json::object());
    // Type 1 would request a video if the switch were on; with the switch off it is ignored.
    gate(false, 1);
    ASSERT_TRUE(tapLive("8123"));
    advance(0.5);
    EXPECT_EQ(downloads, 1);
    EXPECT_TRUE(flags.empty());
    EXPECT_TRUE(AdSDKLog::calls().empty());
    auto& defaults = NSUserDefaults::standardUserDefaults();
    // Photo access is refused here and the toast reports a failure, yet the item is marked as
    // watched: the marks do not depend on the save's success.
    EXPECT_TRUE(defaults.boolForKey("watched-8123"));
    EXPECT_FALSE(defaults.objectForKey("8123").has_value()) << "never the bare server id";
    EXPECT_TRUE(defaults.boolForKey("DownloadLivepaperUserDefault"));
    EXPECT_EQ(toasts(), (std::vector<std::pair<std::string, bool>>{{"下载失败", false}}));
}

TEST_F(DownloadGateTest, AFreeDownloadSkipsTheBookkeeping) {
    countDownloadsWithAds(nlohmann::json::object());
    // This call bypasses the tap method, which takes the id and host view as arguments, so both
    // are set by hand.
    vm->setImgId("8124");
    vm->superView = host->view();
    // True asks for the free road: the download runs, but neither the watched marker nor the
    // per-launch flag is written.
    ASSERT_TRUE(vm->executeDownloadLivePhotoWithIsDirectly(true));
    advance(1);
    EXPECT_EQ(downloads, 1);
    EXPECT_FALSE(PhotoDetailViewModel::getCurrentImgIsWatchedWithImgId("8124"));
    EXPECT_FALSE(PhotoDetailViewModel::getSingleLaunchWithIsStaticpaper(false, false));
}

TEST_F(DownloadGateTest, PerLaunchFlagsAreOneKeyPerKind) {
    struct Case {
        bool isStatic, isSetting;
        const char* key;
    };
    for (const Case& c : {Case{false, false, "DownloadLivepaperUserDefault"},
                          Case{false, true, "SettingLivepaperUserDefault"},
                          Case{true, false, "DownloadStaticpaperUserDefault"},
                          Case{true, true, "SettingStaticpaperUserDefault"}}) {
        // All four keys are cleared before each round, otherwise a key left by an earlier round
        // could satisfy the checks.
        for (const char* key : {"DownloadLivepaperUserDefault", "SettingLivepaperUserDefault",
                                "DownloadStaticpaperUserDefault", "SettingStaticpaperUserDefault"})
            NSUserDefaults::standardUserDefaults().removeObjectForKey(key);
        PhotoDetailViewModel::setSingleLaunchWithIsStaticpaper(c.isStatic, c.isSetting);
        EXPECT_TRUE(NSUserDefaults::standardUserDefaults().boolForKey(c.key)) << c.key;
        EXPECT_TRUE(PhotoDetailViewModel::getSingleLaunchWithIsStaticpaper(c.isStatic, c.isSetting));
        // Flipping the kind reads another key: after the first case, the static download key must
        // still be unset.
        EXPECT_FALSE(PhotoDetailViewModel::getSingleLaunchWithIsStaticpaper(!c.isStatic, c.isSetting));
    }
    // An empty id must not leave a marker that reads back as watched.
    PhotoDetailViewModel::setCurrentImgIsWatchWithImgId("");
    EXPECT_FALSE(PhotoDetailViewModel::getCurrentImgIsWatchedWithImgId(""));
}

// --- Favourite
// ----------------------------------------------------------------------------------------------

TEST_F(DownloadTest, FavouriteRequestReportsSuccessOnlyForCodeZero) {
    const std::string path = "/liveWallpaper/v3/collect.do";
    auto item =
        DodoRadaduSuperModel::initWithImgTitleModel({{"id", 42}, {"statDataTypeKey", "k"}, {"comType", 2}});
    struct Case {
        nlohmann::json answer;
        bool success;
    };
    for (const Case& c : {Case{{{"code", 0}}, true}, Case{{{"code", 1}, {"msg", "no"}}, false}}) {
        answer(path, c.answer);
        // Stays empty until the callback runs, so no answer yet can be told from an answer of
        // false. The callback writes to it by reference, hence the wait inside the loop body.
        std::optional<bool> result;
        PhotoDetailViewModel::tapCollectWithCollected(true, item, "m", "c", [&](bool ok) { result = ok; });
        waitUntil([&] { return result.has_value(); });
        EXPECT_EQ(*result, c.success);
    }
    std::optional<bool> refused;
    // Points the backend at a port where nothing listens, so the request fails without an answer.
    // The override stays for the rest of this test, so it comes after the answered cases.
    BuildSettings::setBackendOverride("http://127.0.0.1:" + std::to_string(closedPort()));
    PhotoDetailViewModel::tapCollectWithCollected(false, item, "m", "c", [&](bool ok) { refused = ok; });
    waitUntil([&] { return refused.has_value(); });
    EXPECT_FALSE(*refused);
    std::optional<bool> noItem;
    PhotoDetailViewModel::tapCollectWithCollected(true, nullptr, "m", "c", [&](bool ok) { noItem = ok; });
    // With no item the callback needs just one turn of the main loop, not a wait on the network.
    // Comparing the optional itself also fails if the callback was not called.
    advance(0);
    EXPECT_EQ(noItem, std::optional<bool>(false));
}

}  // namespace
