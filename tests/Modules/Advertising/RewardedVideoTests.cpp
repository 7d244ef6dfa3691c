/*
 * Plays rewarded videos of Pangle, GroMore and AdMob through scripted outcomes and checks that
 * each show ends in a single report, whether the video was watched, failed or never answered. Each
 * network has a parameterised suite whose cases pair a scenario with the expected delegate
 * reports, and for Pangle and AdMob the notifications too. The loading overlay has to be up right
 * after the call and gone at the end. Separate tests cover the order of SDK calls, the wait for
 * the GroMore configuration, the shared instances and the start-up.
 */
#include <gtest/gtest.h>

#include "AdTestSupport.hpp"
#include "Advertising/ABUVideoMgr.hpp"
#include "Advertising/AdmobInterstitialViewController.hpp"
#include "Advertising/AdmobMgr.hpp"
#include "Advertising/QVAdmobVideo.hpp"
#include "Advertising/QVBuadMgr.hpp"
#include "Advertising/QVBuadVideo.hpp"
#include "Backend/PublicUserInfo.hpp"
#include "Common/QVLottieMgr.hpp"
#include "Common/ToolMgr.hpp"
#include "Foundation/BuildSettings.hpp"
#include "Foundation/NSNotificationCenter.hpp"
#include "SDKs/Ads/ABUAdSDKManager.hpp"
#include "SDKs/Ads/BUAdSDKManager.hpp"
#include "SDKs/Ads/GADMobileAds.hpp"
#include "UIKit/UILabel.hpp"

namespace {

// Every notification of one name, with its sender and user info.
struct Observed {
    std::vector<NSNotification> list;
    NSNotificationCenter::Token token;
    explicit Observed(const std::string& name) {
        // The null sender accepts the notification from any object, so tests check the sender
        // themselves. The callback holds this, so an Observed must stay where it was built.
        token = NSNotificationCenter::defaultCenter().addObserverForName(
            name, nullptr, nullptr, [this](const NSNotification& n) { list.push_back(n); });
    }
};

struct BuadDelegate : QVBuadVideoDelegate {
    std::vector<bool> reports;
    // True stands for a closed video and false for any failure; the notification's value says
    // which failure.
    void buadVideoDelegateFailOrClose(bool isClose) override { reports.push_back(isClose); }
};

struct AbuDelegate : ABUVideoMgrDelegate {
    std::vector<std::string> reports;
    void ABUVideoMgrDelegateRewardVideoIsFail(bool isFail, bool earned) override {
        // Two digits, failed and then earned: end:01 is a video that earned the reward, end:00 one
        // closed too early, end:10 a failure.
        reports.push_back(std::string("end:") + (isFail ? "1" : "0") + (earned ? "1" : "0"));
    }
    void ABUVideoMgrDelegateRewardVideoDidVisible() override { reports.push_back("visible"); }
};

struct AdmobDelegate : QVAdmobVideoDelegate {
    std::vector<std::string> reports;
    void admobVideoDelegateRewardVideoIsFail(bool isFail, bool earned) override {
        // The same two digits as for GroMore, failed before earned.
        reports.push_back(std::string(isFail ? "1" : "0") + (earned ? "1" : "0"));
    }
};

bool hasText(const UIViewPtr& view, const std::string& text) {
    if (!view) return false;
    // Only labels with exactly this text match. Hidden ones count too, so visibility has to be
    // checked separately.
    if (auto label = std::dynamic_pointer_cast<UILabel>(view); label && label->text() == text) return true;
    for (auto& sub : view->subviews())
        if (hasText(sub, text)) return true;
    return false;
}

class RewardedVideoTest : public AdManagerTest {};

// --- Pangle -----------------------------------------------------------------------------------------

struct BuadCase {
    const char* name;
    nlohmann::json scenario;
    // Seconds from the show to the first check, long enough for this outcome to have ended.
    double runFor;
    std::vector<bool> reports;
    std::string value;
};

class BuadVideoSequences : public RewardedVideoTest, public ::testing::WithParamInterface<BuadCase> {};

TEST_P(BuadVideoSequences, OneReportPerShow) {
    const auto& c = GetParam();
    useScenario(c.scenario);
    auto mgr = std::make_shared<QVBuadVideo>();
    auto delegate = std::make_shared<BuadDelegate>();
    // The manager holds its delegate weakly, so the local pointer has to live until the end of the
    // test.
    mgr->delegate = delegate;
    // Built before the show so that no notification can be missed.
    Observed notes(QVBuadVideo::kNotification);
    mgr->showQVBuadVideoIsSecret(true, "945000001", root);
    EXPECT_TRUE(contains(root->view(), "ad_video_loading"));
    // A secret show uses the unlock text; the plain show further down uses the download text.
    EXPECT_TRUE(hasText(mgr->lottieV, QVLottieMgr::kUnlockVideoText));
    advance(c.runFor);
    EXPECT_EQ(delegate->reports, c.reports);
    // Stops the test here if the list is empty, because the next lines read its first entry.
    ASSERT_EQ(notes.list.size(), 1u);
    EXPECT_EQ(notes.list[0].object, mgr.get());
    EXPECT_EQ(notes.list[0].userInfo, (nlohmann::json{{QVBuadVideo::kKeyCloseOrFail, c.value}}));
    EXPECT_FALSE(contains(root->view(), "ad_video_loading"));
    EXPECT_FALSE(root->presentedViewController());
    // Runs well past the end to catch a late second report, for example from a timer that was left
    // running.
    advance(30);
    EXPECT_EQ(delegate->reports.size(), 1u);
    EXPECT_EQ(notes.list.size(), 1u);
}

// A refused show carries the same value as a render error, and a timeout the same as a load error.
// The timeout case runs 0.1 s past kTimeout, so the manager's own timer has to end it.
INSTANTIATE_TEST_SUITE_P(
    Outcomes, BuadVideoSequences,
    ::testing::Values(
        BuadCase{"watched", nlohmann::json::object(), 6, {true}, QVBuadVideo::kValueClose},
        BuadCase{"skipped", {{"pangle", {{"skip", true}}}}, 2, {true}, QVBuadVideo::kValueClose},
        BuadCase{
            "loadError", {{"pangle", {{"outcome", "loadError"}}}}, 1, {false}, QVBuadVideo::kValueLoadError},
        BuadCase{"renderError",
                 {{"pangle", {{"outcome", "renderError"}}}},
                 1,
                 {false},
                 QVBuadVideo::kValueRenderError},
        BuadCase{"refused",
                 {{"pangle", {{"outcome", "showRefused"}}}},
                 1,
                 {false},
                 QVBuadVideo::kValueRenderError},
        BuadCase{"timeout",
                 {{"pangle", {{"outcome", "none"}}}},
                 QVBuadVideo::kTimeout + 0.1,
                 {false},
                 QVBuadVideo::kValueLoadError}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RewardedVideoTest, BuadVideoCallsTheSdkInOrderAndHidesTheOverlayWhenVisible) {
    // The ad stays open for 3 s, so after 1 s it is still on screen and can be looked at.
    useScenario({{"default", {{"closeAfter", 3}}}});
    auto mgr = std::make_shared<QVBuadVideo>();
    mgr->showQVBuadVideoWithId("945000001", root);
    EXPECT_TRUE(hasText(mgr->lottieV, QVLottieMgr::kDownloadVideoText));
    EXPECT_EQ(mgr->lottieV->frame(), root->view()->bounds());
    advance(1);
    // The prefix picks the Pangle calls alone. The exact list shows that the show comes after the
    // load and that none of the steps is repeated.
    EXPECT_EQ(calls("BUNative"),
              (std::vector<std::string>{"BUNativeExpressRewardedVideoAd.init 945000001",
                                        "BUNativeExpressRewardedVideoAd.loadAdData 945000001",
                                        "BUNativeExpressRewardedVideoAd.showAdFromRootViewController"}));
    EXPECT_TRUE(root->presentedViewController());
    // The overlay goes when the ad becomes visible, not when it closes.
    EXPECT_FALSE(contains(root->view(), "ad_video_loading"));
    // A plain show sends no user id with the reward.
    EXPECT_TRUE(mgr->rewardVideoAd->rewardedVideoModel().userId.empty());
    // Lets the ad close before the fixture takes the window down.
    advance(5);
}

// The facade takes no delegate, so a caller has to listen for the notification and can tell its
// source by the sender.
TEST_F(RewardedVideoTest, FacadeReportsOnlyThroughTheSharedInstancesNotification) {
    Observed notes(QVBuadVideo::kNotification);
    QVBuadMgr::qvShowVideoWithVideoId("945000001", root);
    advance(6);
    ASSERT_EQ(notes.list.size(), 1u);
    EXPECT_EQ(notes.list[0].object, QVBuadVideo::sharedInstance().get());
    EXPECT_EQ(notes.list[0].userInfo[QVBuadVideo::kKeyCloseOrFail], QVBuadVideo::kValueClose);
    // The shared instance outlives single tests; this confirms that no living delegate is attached
    // to it.
    EXPECT_TRUE(QVBuadVideo::sharedInstance()->delegate.expired());
}

TEST_F(RewardedVideoTest, PangleStartUpPicksTheAppIdAndRewritesATestBuildsIdentifier) {
    // An empty app id makes the start-up fall back on the one from the build settings.
    PublicUserInfo::getInfo().buadAppId.clear();
    QVBuadMgr::qvBuadInit();
    EXPECT_EQ(BUAdSDKManager::appID(), BuildSettings::string("pangleDefaultAppId"));
    EXPECT_FALSE(AdvertisingSupport::isTestBuild());

    // From here the bundle carries the test identifier, and the start-up replaces it with the
    // released one. Code that asks isTestBuild() after the start-up therefore gets false, so the
    // order of the two matters.
    useTestBundleId();
    PublicUserInfo::getInfo().buadAppId = "5100077";
    QVBuadMgr::qvBuadInit();
    EXPECT_EQ(BUAdSDKManager::appID(), "5100077");
    EXPECT_EQ(ToolMgr::getAppBundleId(), BuildSettings::string("releaseBundleId"));
    EXPECT_FALSE(AdvertisingSupport::isTestBuild()) << "the rewritten identifier is the released one";
    // The user info is shared and the fixture does not reset it, so the id must not leak into
    // later tests.
    PublicUserInfo::getInfo().buadAppId.clear();
}

// --- GroMore ----------------------------------------------------------------------------------------

struct AbuCase {
    const char* name;
    nlohmann::json scenario;
    // Seconds from the show to the first check, not counting the second spent on the
    // configuration.
    double runFor;
    std::vector<std::string> reports;
};

class AbuVideoSequences : public RewardedVideoTest, public ::testing::WithParamInterface<AbuCase> {};

TEST_P(AbuVideoSequences, OneEndPerShow) {
    const auto& c = GetParam();
    useScenario(c.scenario);
    ABUAdSDKManager::setupSDKWithAppId("5200001");
    // Lets the configuration arrive before the show, so runFor measures the video alone.
    advance(1);
    auto mgr = std::make_shared<ABUVideoMgr>();
    auto delegate = std::make_shared<AbuDelegate>();
    mgr->delegate = delegate;
    mgr->abuVideoMgrShowWithId("102100001", root);
    EXPECT_TRUE(contains(root->view(), "ad_video_loading"));
    advance(c.runFor);
    EXPECT_EQ(delegate->reports, c.reports);
    EXPECT_FALSE(contains(root->view(), "ad_video_loading"));
    advance(30);
    // The whole list is compared again: after 30 s more there is neither a second end nor a late
    // visible report.
    EXPECT_EQ(delegate->reports, c.reports);
    EXPECT_FALSE(root->presentedViewController());
}

// A skipped video still counts as earned although its scenario withholds the reward, whereas
// closing early gives end:00. The failures end without a visible report, including the refused
// show, where the load itself had worked.
INSTANTIATE_TEST_SUITE_P(
    Outcomes, AbuVideoSequences,
    ::testing::Values(
        AbuCase{"watched", nlohmann::json::object(), 6, {"visible", "end:01"}},
        AbuCase{"skipped", {{"gromore", {{"skip", true}, {"reward", false}}}}, 2, {"visible", "end:01"}},
        AbuCase{
            "closedEarly", {{"gromore", {{"reward", false}, {"closeAfter", 2}}}}, 3, {"visible", "end:00"}},
        AbuCase{"loadError", {{"gromore", {{"outcome", "loadError"}}}}, 1, {"end:10"}},
        AbuCase{"renderError", {{"gromore", {{"outcome", "renderError"}}}}, 1, {"end:10"}},
        AbuCase{"refused", {{"gromore", {{"outcome", "showRefused"}}}}, 1, {"end:10"}},
        AbuCase{"timeout", {{"gromore", {{"outcome", "none"}}}}, ABUVideoMgr::kTimeout + 0.1, {"end:10"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RewardedVideoTest, AbuVideoWaitsForTheConfiguration) {
    useScenario({{"gromoreConfigDelay", 2.0}});
    ABUAdSDKManager::setupSDKWithAppId("5200001");
    auto mgr = std::make_shared<ABUVideoMgr>();
    auto delegate = std::make_shared<AbuDelegate>();
    mgr->delegate = delegate;
    mgr->abuVideoMgrShowIsSecret(true, "102100001", root);
    // The reward model and the muting are set up at the call, while the configuration is still 2 s
    // away.
    EXPECT_EQ(mgr->rewardedVideoAd->rewardedVideoModel().userId, "123");
    EXPECT_EQ(mgr->rewardedVideoAd->rewardedVideoModel().rewardAmount, 50);
    EXPECT_EQ(mgr->rewardedVideoAd->rewardedVideoModel().extra.size(), 15u);
    EXPECT_TRUE(mgr->rewardedVideoAd->mutedIfCan);
    advance(1);
    // After 1 s the configuration is still missing, so the load has not been sent.
    EXPECT_TRUE(calls("ABURewardedVideoAd.loadAdData").empty());
    // Reaches 2.1 s, just past the delay, when the waiting load must go out exactly once.
    advance(1.1);
    EXPECT_EQ(calls("ABURewardedVideoAd.loadAdData").size(), 1u);
    advance(7);
    EXPECT_EQ(delegate->reports, (std::vector<std::string>{"visible", "end:01"}));
}

TEST_F(RewardedVideoTest, AbuVideoGoneBeforeTheConfigurationLoadsNothing) {
    useScenario({{"gromoreConfigDelay", 2.0}});
    ABUAdSDKManager::setupSDKWithAppId("5200001");
    auto mgr = std::make_shared<ABUVideoMgr>();
    mgr->abuVideoMgrShowWithId("102100001", root);
    // Drops the only reference the test holds. The pending wait must not keep the manager alive or
    // load an ad for it.
    mgr.reset();
    advance(3);
    EXPECT_TRUE(calls("ABURewardedVideoAd.loadAdData").empty());
}

// --- AdMob ------------------------------------------------------------------------------------------

struct AdmobCase {
    const char* name;
    nlohmann::json scenario;
    std::vector<std::string> reports;
    // How often the reward and the failure notification are posted; in each case one of them comes
    // once and the other not at all.
    int rewardNotes;
    int failNotes;
    // Compared only when a reward notification arrived, so it has no effect in the failing cases.
    bool earned;
};

class AdmobVideoSequences : public RewardedVideoTest, public ::testing::WithParamInterface<AdmobCase> {};

TEST_P(AdmobVideoSequences, OneEndPerShow) {
    const auto& c = GetParam();
    useScenario(c.scenario);
    auto mgr = std::make_shared<QVAdmobVideo>();
    auto delegate = std::make_shared<AdmobDelegate>();
    mgr->delegate = delegate;
    Observed reward(QVAdmobVideo::kNotificationGetReward), fail(QVAdmobVideo::kNotificationCloseOrFail);
    mgr->showAdmobRewardAdWithAdId("ca-app-pub-1/2");
    // The call takes no controller, so the manager has to find the root view for its overlay
    // itself.
    EXPECT_TRUE(contains(root->view(), "ad_video_loading"));
    // Long enough for every case, including the timeout, which has to end within these 20 s.
    advance(20);
    EXPECT_EQ(delegate->reports, c.reports);
    EXPECT_EQ(int(reward.list.size()), c.rewardNotes);
    EXPECT_EQ(int(fail.list.size()), c.failNotes);
    if (!reward.list.empty()) {
        EXPECT_EQ(reward.list[0].object, mgr.get());
        EXPECT_EQ(reward.list[0].userInfo[QVAdmobVideo::kKeyEarned], c.earned);
    }
    if (!fail.list.empty()) {
        EXPECT_EQ(fail.list[0].object, mgr.get());
    }
    EXPECT_FALSE(contains(root->view(), "ad_video_loading"));
}

// Closing early still posts the reward notification, with earned set to false. A receiver must
// therefore read kKeyEarned and not take the notification itself as the reward.
INSTANTIATE_TEST_SUITE_P(
    Outcomes, AdmobVideoSequences,
    ::testing::Values(AdmobCase{"earned", nlohmann::json::object(), {"01"}, 1, 0, true},
                      AdmobCase{"dismissedEarly", {{"admob", {{"reward", false}}}}, {"00"}, 1, 0, false},
                      AdmobCase{"loadError", {{"admob", {{"outcome", "loadError"}}}}, {"10"}, 0, 1, false},
                      AdmobCase{"refused", {{"admob", {{"outcome", "showRefused"}}}}, {"10"}, 0, 1, false},
                      AdmobCase{"timeout", {{"admob", {{"outcome", "none"}}}}, {"10"}, 0, 1, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RewardedVideoTest, AdmobOverlayIsMadeOnceAndKeepsItsFirstText) {
    auto mgr = std::make_shared<QVAdmobVideo>();
    mgr->showAdmobRewardAdWithAdId("ca-app-pub-1/2");
    auto overlay = mgr->lottieV;
    // Ends the first show, so the second one finds a finished, hidden overlay to reuse.
    advance(10);
    mgr->showAdmobRewardAdIsSecret(true, "ca-app-pub-1/2");
    EXPECT_EQ(mgr->lottieV, overlay);
    EXPECT_FALSE(overlay->isHidden());
    // The second show is a secret one, yet the text stays as the first show set it, because the
    // overlay is not rebuilt.
    EXPECT_TRUE(hasText(overlay, QVLottieMgr::kDownloadVideoText));
    advance(10);
}

TEST_F(RewardedVideoTest, AdmobPresentsOverAModalDetail) {
    auto modal = std::make_shared<UIViewController>();
    modal->modalPresentationStyle = UIModalPresentationStyle::FullScreen;
    // The root controller now presents the modal and has no room for another, so the ad has to go
    // on top of the modal.
    root->presentViewController(modal, false);
    advance(1);
    Observed reward(QVAdmobVideo::kNotificationGetReward);
    AdmobMgr::admobShowAdmobRewardIdWithRewardId("ca-app-pub-1/2");
    advance(1);
    EXPECT_TRUE(modal->presentedViewController());
    advance(10);
    ASSERT_EQ(reward.list.size(), 1u);
    EXPECT_EQ(reward.list[0].object, QVAdmobVideo::sharedInstance().get());
    // Closing the ad takes down the ad alone; the modal stays.
    EXPECT_EQ(root->presentedViewController(), modal);
}

TEST_F(RewardedVideoTest, AdmobStartUpStartsTheSdk) {
    // Clears an earlier start, so the check below proves that this call started the SDK.
    GADMobileAds::sharedInstance().reset();
    AdmobMgr::admobInitWithAdmobAppId("ca-app-pub-1~1");
    EXPECT_TRUE(GADMobileAds::sharedInstance().isStarted());
    // The start-up also hands the app id to the shared interstitial controller.
    EXPECT_EQ(AdmobInterstitialViewController::sharedInstance()->admobAppIdStr, "ca-app-pub-1~1");
}

}  // namespace
