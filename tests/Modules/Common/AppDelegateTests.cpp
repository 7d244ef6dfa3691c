// The application delegate without a backend: reading the configuration answer, the order of the SDK
// starts, the tab frame and the launch video, URL and universal-link hand-over to the share SDKs in
// order, the launch and foreground splash chains, the ".mvid" clean-up at termination,
// download leftovers at launch, push presentation, the extra windows, the explainer's layout and the
// URL inbox of `wallpaper --open-url`.

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Advertising/ABUSplashAdMgr.hpp"
#include "Advertising/AdmobInterstitialViewController.hpp"
#include "Advertising/QVAdmobSplashMgr.hpp"
#include "Backend/NetDataMgr.hpp"
#include "Common/AppDelegate.hpp"
#include "Common/FileToolMgr.hpp"
#include "Common/IDFATrackViewController.hpp"
#include "Common/IncomingURLInbox.hpp"
#include "Common/ToolMgr.hpp"
#include "Common/WMNetworkAccessibity.hpp"
#include "Detail/PhotoDetailViewModel.hpp"
#include "Foundation/BuildSettings.hpp"
#include "Foundation/NSNotificationCenter.hpp"
#include "Foundation/Scenario.hpp"
#include "Foundation/WorkFiles.hpp"
#include "MineShare/ShareWechatHandleURLDelegate.hpp"
#include "Platform/Network/LoopbackServer.hpp"
#include "SDKs/Ads/ABUAdSDKManager.hpp"
#include "SDKs/Ads/AdScenario.hpp"
#include "SDKs/Ads/BUAdSDKManager.hpp"
#include "SDKs/Ads/GADMobileAds.hpp"
#include "SDKs/Ads/GDTSDKConfig.hpp"
#include "SDKs/QQApiInterface.hpp"
#include "Photos/PhotoLibraryStore.hpp"
#include "SDKs/ShareOutbox.hpp"
#include "SDKs/TencentOAuth.hpp"
#include "SDKs/UMessage.hpp"
#include "SDKs/UNUserNotificationCenter.hpp"
#include "SDKs/WXApi.hpp"
#include "Support/ShellTestSupport.hpp"
#include "Network/CTCellularData.hpp"
#include "Network/NetworkInterfaces.hpp"
#include "SDKs/ATTrackingManager.hpp"
#include "UIKit/UIApplication.hpp"
#include "UIKit/UIDevice.hpp"
#include "UIKit/UIStatusBar.hpp"
#include "UIKit/WKWebView.hpp"

namespace {

using json = nlohmann::json;

// Gives the labels logged for one event id in the order they were recorded, so a comparison with a
// list also proves the order. Other events in between are ignored.
std::vector<std::string> labelsOf(const std::string& id) {
    std::vector<std::string> out;
    for (const auto& r : UmengAnalytics::recordedEvents())
        if (r.eventId == id) out.push_back(r.label);
    return out;
}

// A main window that reports each view laid on it or taken off it, as it happens.
class WatchedWindow : public UIWindow {
public:
    using UIWindow::UIWindow;
    // An addition is reported after the base class has handled it and a removal before, so the
    // view is still in the window's tree at both moments. The callback may be empty.
    std::function<void(UIView* view, bool added)> onChange;
    void didAddSubview(UIView* subview) override {
        UIWindow::didAddSubview(subview);
        if (onChange) onChange(subview, true);
    }
    void willRemoveSubview(UIView* subview) override {
        if (onChange) onChange(subview, false);
        UIWindow::willRemoveSubview(subview);
    }
};

// The splash requests of the ad log, by network; empty for every other call.
std::string splashRequest(const std::string& call) {
    // A logged call is its name, optionally followed by a space and arguments. Without a space,
    // find gives npos and substr returns the whole call, so both forms match.
    const std::string head = call.substr(0, call.find(' '));
    if (head == "GADAppOpenAd.load") return "AdMob";
    if (head == "BUSplashAdView.loadAdData") return "Pangle";
    if (head == "GDTSplashAd.loadAd") return "Tencent";
    if (head == "ABUSplashAd.loadAdData") return "mediation";
    return {};
}

bool isNewWallpapersToast(const std::string& text) {
    // The number in the toast varies between 5 and 9, so the tests accept each of these five texts
    // instead of one fixed string.
    for (int n = 5; n <= 9; ++n)
        if (text == "发现" + std::to_string(n) + "张新壁纸") return true;
    return false;
}

class AppDelegateTest : public ShellTest {
protected:
    // The services reset here are shared by the whole process, so whatever an earlier test left in
    // them has to go before the delegate is created. Setting the delegate on the application then
    // routes launch, termination and URL delivery to this object.
    void SetUp() override {
        ShellTest::SetUp();
        Scenario::clear();
        WXApi::reset();
        TencentOAuth::reset();
        UMessage::reset();
        UNUserNotificationCenter::currentNotificationCenter().reset();
        UIApplication::sharedApplication().reset();
        WMNetworkAccessibity::resetSharedInstance();
        AdSDKLog::clear();
        app = AppDelegate::create();
        UIApplication::sharedApplication().setDelegate(app);
        // An empty name subscribes to every notification, and the handler drops all but the pause
        // and continue ones. The subscription lasts as long as the token, which TearDown clears
        // because the handler uses this fixture.
        token = NSNotificationCenter::defaultCenter().addObserverForName(
            "", nullptr, nullptr, [this](const NSNotification& n) {
                const bool pause = n.name == AppDelegate::kPausePlayNotification;
                if (!pause && n.name != AppDelegate::kContinuePlayNotification) return;
                notifications.push_back(n.name);
                // Requests and ratings announce themselves to nobody, so those made since the last
                // look are collected first. Otherwise they would appear after the notification
                // that they preceded.
                note();
                timeline.push_back(pause ? "pause" : "continue");
            });
    }
    void TearDown() override {
        // Runs out the timers still pending, such as splash and video ones, while the delegate and
        // its windows exist to receive them.
        advance(30);
        // The shared ad managers may still hold the main window: take every window of this run off screen.
        if (app)
            for (const auto& w :
                 {app->window, app->idfaWindow, app->popviewWindow, app->buadInterstitialWindow})
                if (w) w->setHidden(true);
        // The shared splash managers keep the root and window of their last show.
        ABUSplashAdMgr::sharedInstance()->showInWindow.reset();
        ABUSplashAdMgr::sharedInstance()->rootVC.reset();
        QVAdmobSplashMgr::shareInstance()->rootVC.reset();
        // Ends the subscription before the remaining clean-up, so a late notification can no
        // longer write to the fixture.
        token = NSNotificationCenter::Token();
        UIApplication::sharedApplication().reset();
        WMNetworkAccessibity::resetSharedInstance();
        app.reset();
        Scenario::clear();
        ShellTest::TearDown();
    }
    // The state after the start-up steps: main window with the tab frame.
    void withTabs() {
        // Only the window and the tabs are made: no launch runs, so no SDK is started and no
        // launch splash is in the way. Tests that need the SDKs registered use
        // launchRegisteringSDKs instead.
        app->window = std::make_shared<UIWindow>(UIScreen::mainScreen().bounds());
        app->createUI();
        advance(0);
    }
    // The same with a main window that writes what is laid on it into the timeline: "toast" for the
    // HUD, "cover" and "uncover" for an ad over the whole window.
    void withWatchedTabs() {
        auto watched = std::make_shared<WatchedWindow>(UIScreen::mainScreen().bounds());
        app->window = watched;
        app->createUI();
        advance(0);
        // Installed after createUI, so the tab frame's arrival is not written down. The check for
        // the tab view in the callback also leaves out any later move of it.
        watched->onChange = [this](UIView* view, bool added) {
            if (app->tabBarVC && view == app->tabBarVC->view().get()) return;
            note();
            // The HUD counts once, when it is laid on, and its text is read at that moment because
            // it may change later. Its removal is ignored, while any other view is recorded both
            // ways.
            if (auto hud = dynamic_cast<SVProgressHUD*>(view)) {
                if (!added) return;
                timeline.push_back("toast");
                toasts.push_back(hud->statusLabel()->text());
                return;
            }
            timeline.push_back(added ? "cover" : "uncover");
        };
    }

    // The timeline of a splash chain as the user and the store see it: "pause" and "continue" (the
    // notifications), "toast", "cover" and "uncover" as they happen; the splash requests by network
    // and "rating" (the store's review requests), which tell nobody, at the next of those or at the
    // next clock step.
    void startTimeline() {
        // Everything that note() and the callbacks read is emptied together. The two counters
        // index into these logs, so a counter left standing after its log was cleared would skip
        // new entries. The rating key is removed so that each case can ask for a review again.
        AdSDKLog::clear();
        SKStoreReviewController::reset();
        NSUserDefaults::standardUserDefaults().removeObjectForKey(ToolMgr::rateViewKey());
        SVProgressHUD::reset();
        UmengAnalytics::clearRecordedEvents();
        notifications.clear();
        timeline.clear();
        toasts.clear();
        seenCalls = 0;
        seenRatings = 0;
    }
    void note() {
        // Takes over only what was added since the last call. If a splash request and a rating
        // both fall between two calls, the request is written first whatever their true order,
        // which is why watch() looks so often.
        const auto calls = AdSDKLog::calls();
        for (; seenCalls < calls.size(); ++seenCalls)
            if (auto request = splashRequest(calls[seenCalls]); !request.empty()) timeline.push_back(request);
        for (; seenRatings < SKStoreReviewController::requestCount(); ++seenRatings)
            timeline.push_back("rating");
    }
    void watch(double seconds) {
        // Small steps keep entries in the right order: 20 seconds are split into about 400 steps,
        // and each event is placed to within 0.05 seconds.
        for (double t = 0; t < seconds; t += 0.05) {
            advance(0.05);
            note();
        }
    }
    // Launches with the network monitor never deciding (nothing further happens for 8 s).
    void launchRegisteringSDKs() {
        Reachability::setStatusOverride(NotReachable);
        UIApplication::sharedApplication().launch();
    }

    AppDelegatePtr app;
    NSNotificationCenter::Token token;
    std::vector<std::string> notifications;
    std::vector<std::string> timeline;
    std::vector<std::string> toasts;
    std::size_t seenCalls = 0;
    int seenRatings = 0;
};

TEST_F(AppDelegateTest, TheConfigurationAnswerStoresEachTokenKeepsTheFirstInTheKeychainAndAppliesEntriesInOrder) {
    // Entries are applied one after the other, so the second "buadAppId" replaces 5001 with 5002.
    // A null key leaves the id empty. A disflag of 1 switches a zone on and 2 switches it off, and
    // a zone without addType gets type 0.
    AppDelegate::applyConfigurationAnswer(
        {{"data",
          {{"token", "first-token"},
           {"addInfoVos", json::array({{{"addType", "buadAppId"}, {"appKey", "5001"}},
                                       {{"addType", "buadAppId"}, {"appKey", "5002"}},
                                       {{"addType", "gdtAppId"}, {"appKey", nullptr}}})},
           {"addConfigs", json::array({{{"zone", "launchsplashaldpear"}, {"disflag", 1}, {"addType", 2}},
                                       {{"zone", "bgsplashaldpear"}, {"disflag", 2}},
                                       {{"zone", "isfirsttabbarpear"}, {"disflag", 1}}})}}}});
    auto& info = PublicUserInfo::getInfo();
    EXPECT_EQ(info.buadAppId, "5002");
    EXPECT_EQ(info.gdtAppId, "");
    EXPECT_TRUE(info.launchsplashaldpear);
    EXPECT_EQ(info.aldlaunchtype, 2);
    EXPECT_FALSE(info.bgsplashaldpear);
    EXPECT_EQ(info.aldbgtype, 0);
    EXPECT_TRUE(info.isfirsttabbarpear);
    EXPECT_EQ(ToolMgr::getKleyClhainPlublicSlerviceTlolklen(), "first-token");
    // Reads the defaults anew on each call, because the value changes from case to case.
    auto storedToken = [] {
        return NSUserDefaults::standardUserDefaults().stringForKey(AppDelegate::kTokenKey);
    };
    EXPECT_EQ(storedToken(), "first-token");

    // Every later text token is stored while the keychain keeps the first; a token that is no text,
    // and an answer without one, leave both as they are.
    const struct {
        // The cases build on each other: "second" is stored first and has to survive the five
        // answers without a text token. The last case shows that an empty string does count as
        // text and replaces it.
        json answer;
        std::optional<std::string> stored;
    } later[] = {
        {{{"data", {{"token", "second"}}}}, "second"},
        {{{"data", {{"token", 12345}}}}, "second"},
        {{{"data", {{"token", nullptr}}}}, "second"},
        {{{"data", {{"token", {{"t", "x"}}}}}}, "second"},
        {{{"data", nullptr}}, "second"},
        {json::object(), "second"},
        {{{"data", {{"token", ""}}}}, ""},
    };
    for (const auto& c : later) {
        SCOPED_TRACE(c.answer.dump());
        AppDelegate::applyConfigurationAnswer(c.answer);
        EXPECT_EQ(storedToken(), c.stored);
        EXPECT_EQ(ToolMgr::getKleyClhainPlublicSlerviceTlolklen(), "first-token");
    }
}

TEST_F(AppDelegateTest, TheSDKsStartInOrderBeforeTheTabsAndTheLaunchVideoComesLast) {
    struct Case {
        const char* name;
        bool configured;
        std::vector<std::string> adCalls;  // the ad log when the tabs arrive
        std::string admobAppId;
    };
    const std::string pangleDefault = BuildSettings::string("pangleDefaultAppId");
    // The mediation SDK's adapters and appearance are set before its start.
    const std::vector<std::string> mediationSetUp = {
        "ABUAdSDKManager.configAdapter admob", "ABUAdSDKManager.configAdapter gdt",
        "ABUAdSDKManager.configAdapter ks", "ABUAdSDKManager.configAdapter pangle",
        "ABUAdSDKManager.setThemeStatus 1"};
    // Takes the network starts by value and appends the adapter set-up and then the mediation
    // start. The expected log therefore says that all networks are started before the mediation
    // SDK is touched.
    auto adLog = [&](std::vector<std::string> head, const std::string& mediationStart) {
        head.insert(head.end(), mediationSetUp.begin(), mediationSetUp.end());
        head.push_back(mediationStart);
        return head;
    };
    const Case cases[] = {
        {"configured", true,
         adLog({"GADMobileAds.start", "BUAdSDKManager.setAppID 5000001", "GDTSDKConfig.registerAppId 1100000001"},
               "ABUAdSDKManager.setupSDKWithAppId 5000001"),
         "ca-app-pub-1111111111111111~2222222222"},
        // After a failed request: Pangle takes its default, the mediation SDK the empty id as it is.
        {"no configuration", false,
         adLog({"GADMobileAds.start", "BUAdSDKManager.setAppID " + pangleDefault, "GDTSDKConfig.registerAppId "},
               "ABUAdSDKManager.setupSDKWithAppId "),
         ""},
    };
    const json options = {{"remoteNotification", {{"aps", {{"alert", "新壁纸"}}}}}};
    auto& defaults = NSUserDefaults::standardUserDefaults();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto& info = PublicUserInfo::getInfo();
        info.resetAll();
        if (c.configured) {
            info.aldmobappid = c.admobAppId;
            info.buadAppId = "5000001";
            info.gdtAppId = "1100000001";
        }
        const std::string appKey = std::string("analytics-key-") + c.name;
        // A different key per case proves that analytics was started in this round. With a
        // constant key, a value left from the round before would pass too.
        BuildSettings::setOverride("umengAppKey", appKey);
        UMessage::reset();
        UNUserNotificationCenter::currentNotificationCenter().reset();
        AdSDKLog::clear();
        // Set on purpose, so that finding it false when the tabs arrive shows that the start-up
        // cleared it.
        defaults.setBool(true, AppDelegate::kPaperDetailKey);
        app->launchOptions = options;
        if (app->window) app->window->setHidden(true);
        auto watched = std::make_shared<WatchedWindow>(UIScreen::mainScreen().bounds());
        app->window = watched;

        // What had started when the tab frame arrived in the window. The ad SDKs' order is the ad log's;
        // analytics and push leave no trace there, so all they show is that they started before the tabs.
        struct {
            // The initial values are the opposite of what is expected, down to paperDetail and
            // launchImage, which begin as true. A field that was not filled in therefore fails its
            // check instead of passing by accident.
            bool seen = false;
            std::vector<std::string> adCalls;
            std::string analyticsKey, analyticsChannel;
            bool pushRegistered = false;
            long pushTypes = 0;
            json pushOptions;
            bool centreDelegateIsApp = false;
            std::string admobAppId;
            bool paperDetail = true;
            bool launchImage = true;
        } atTabs;
        // Fires at the instant the tab frame enters the window, from inside sdkStartsAndScreens. A
        // check after that call returns could not tell whether a start came before or after the
        // tabs.
        watched->onChange = [&](UIView* view, bool added) {
            if (!added || !app->tabBarVC || view != app->tabBarVC->view().get()) return;
            atTabs.seen = true;
            atTabs.adCalls = AdSDKLog::calls();
            atTabs.analyticsKey = UmengAnalytics::appKey();
            atTabs.analyticsChannel = UmengAnalytics::channel();
            atTabs.pushRegistered = UMessage::isRegistered();
            atTabs.pushTypes = UMessage::registeredTypes();
            atTabs.pushOptions = UMessage::registeredLaunchOptions();
            // The centre holds its delegate weakly and as an interface pointer, so the app's
            // pointer is cast to the same base before the addresses are compared.
            atTabs.centreDelegateIsApp =
                UNUserNotificationCenter::currentNotificationCenter().delegate.lock().get() ==
                static_cast<UNUserNotificationCenterDelegate*>(app.get());
            atTabs.admobAppId = AdmobInterstitialViewController::sharedInstance()->admobAppIdStr;
            atTabs.paperDetail = defaults.boolForKey(AppDelegate::kPaperDetailKey);
            atTabs.launchImage = app->launchVideoAddIV != nullptr;
        };

        app->sdkStartsAndScreens();
        // Without this the checks below would only read the initial values and blame the wrong
        // step.
        ASSERT_TRUE(atTabs.seen);
        EXPECT_EQ(atTabs.adCalls, c.adCalls);
        EXPECT_EQ(atTabs.admobAppId, c.admobAppId);
        EXPECT_EQ(atTabs.analyticsKey, appKey);
        EXPECT_EQ(atTabs.analyticsChannel, "App Store");
        EXPECT_TRUE(atTabs.pushRegistered);
        EXPECT_EQ(atTabs.pushTypes, 7);
        EXPECT_EQ(atTabs.pushOptions, options);
        EXPECT_TRUE(atTabs.centreDelegateIsApp);
        EXPECT_FALSE(atTabs.paperDetail);
        EXPECT_FALSE(atTabs.launchImage);

        // Then the launch image with its video, over the tabs.
        ASSERT_NE(app->launchVideoAddIV, nullptr);
        const auto& tabViews = app->tabBarVC->view()->subviews();
        ASSERT_FALSE(tabViews.empty());
        // The last subview is drawn on top, so this proves that the launch image covers the tabs
        // and not merely that it was added.
        EXPECT_EQ(tabViews.back(), app->launchVideoAddIV);
        ASSERT_NE(app->launchVideoView, nullptr);
        EXPECT_EQ(app->launchVideoView->superview().get(), app->launchVideoAddIV.get());
        // The log is still what it was at the tabs: putting up the video starts no further SDK and
        // requests no ad.
        EXPECT_EQ(AdSDKLog::calls(), c.adCalls);

        // The callback refers to locals of this round while the window lives on in the app, so it
        // is taken off before they go. The 30 seconds then let the video finish.
        watched->onChange = nullptr;
        advance(30);
    }
}

// The adapters' settings take effect when the mediation SDK sets its adapters up, once its
// configuration has arrived; each adapter is set up once.
TEST_F(AppDelegateTest, TheMediationAdaptersAreConfiguredWhenTheMediationSDKSetsThemUp) {
    withTabs();
    // These SDK objects are shared by the process, so each goes back to its initial settings.
    // Otherwise the checks before the delay could not tell untouched values from earlier ones.
    ABUAdSDKManager::reset();
    GADMobileAds::sharedInstance().reset();
    GDTSDKConfig::reset();
    BUAdSDKManager::reset();
    Scenario::set({{"ads", {{"gromoreConfigDelay", 0.5}}}});
    app->initABUAd();
    // Only the theme is in force at once. The three checks below read settings still at their
    // initial values, because the adapters apply them when the mediation configuration arrives
    // after 0.5 seconds.
    EXPECT_EQ(ABUAdSDKManager::themeStatus(), 1);
    EXPECT_TRUE(GADMobileAds::sharedInstance().requestConfiguration().testDeviceIdentifiers.empty());
    EXPECT_TRUE(GDTSDKConfig::isGPSEnabled());
    EXPECT_EQ(BUAdSDKManager::offlineType(), -1);

    // Just past the configured delay of 0.5 seconds, so the adapters have been set up by now.
    advance(0.6);
    EXPECT_EQ(GADMobileAds::sharedInstance().requestConfiguration().testDeviceIdentifiers,
              (std::vector<std::string>{GADSimulatorID, BuildSettings::string("adTestDeviceId")}));
    // Guards the comparison above: an id missing from the build settings would be empty on both
    // sides and match without meaning anything.
    EXPECT_FALSE(BuildSettings::string("adTestDeviceId").empty());
    EXPECT_FALSE(GDTSDKConfig::isGPSEnabled());
    EXPECT_EQ(BUAdSDKManager::offlineType(), 0);
    for (const char* adapter : {"admob", "gdt", "ks", "pangle"})
        EXPECT_EQ(ABUAdSDKManager::adapterSetUpCount(adapter), 1) << adapter;
}

TEST_F(AppDelegateTest, IncomingURLsGoToWeChatThenTheQQLoginObjectThenTheQQInterface) {
    launchRegisteringSDKs();
    const std::string wechat = BuildSettings::string("wechatAppId");
    const std::string qq = BuildSettings::string("qqAppId");
    const std::string base = TencentOAuth::universalLinkBase();
    struct Case {
        std::string url;
        bool handled;
        // Empty means that the URL was settled before the login object or passed it by, as with
        // the "response_from_qq" URL, which is left to the QQ interface.
        std::vector<std::string> loginObjectGot;  // what the QQ login object was handed
    };
    const Case cases[] = {
        {wechat + "://platformId=wechat", true, {}},
        {wechat + "://getmessage", true, {}},
        {"tencent" + qq + "://qzapp/mqzone/0?code=1", true, {"tencent" + qq + "://qzapp/mqzone/0?code=1"}},
        {base + "qq_conn/" + qq + "/qzapp/x", true, {base + "qq_conn/" + qq + "/qzapp/x"}},
        {"tencent" + qq + "://response_from_qq?error=0", true, {}},
        // Handled by no SDK: still the application's URL.
        {"other://nothing", true, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        // The reset clears the record of URLs but also removes the login object, so it has to be
        // created again for every case. Without it the "qzapp" URLs would have no receiver.
        TencentOAuth::reset();
        TencentOAuth::initWithAppId(qq, "", nullptr);
        const auto before = TencentOAuth::handledURLs();
        // The answer is true for each case, including a scheme no SDK knows, so what tells the
        // receivers apart is the login object's record.
        EXPECT_EQ(UIApplication::sharedApplication().deliverOpenURL(c.url), c.handled);
        EXPECT_EQ(TencentOAuth::handledURLs(), c.loginObjectGot);
    }
    // WeChat's request reached the per-URL delegate inside the hand-over.
    ASSERT_NE(ShareWechatHandleURLDelegate::lastAlert(), nullptr);
    EXPECT_EQ(ShareWechatHandleURLDelegate::lastAlert()->title(), "微信请求App提供内容");
    advance(1);
    // The alert raised by the WeChat request is closed here, with time before and after for its
    // animations, so it does not stay over the next test.
    ShareWechatHandleURLDelegate::lastAlert()->dismissWithClickedButtonIndex(0, false);
    advance(1);
}

TEST_F(AppDelegateTest, UniversalLinksGoToWeChatThenToQQ) {
    launchRegisteringSDKs();
    const std::string wechat = BuildSettings::string("wechatAppId");
    const std::string qq = BuildSettings::string("qqAppId");
    const std::string base = TencentOAuth::universalLinkBase();
    // Builds the kind of activity the system hands over for a tapped web link; only this type
    // carries a page address in the test.
    auto activity = [](const std::string& url) {
        NSUserActivity a;
        a.activityType = NSUserActivityTypeBrowsingWeb;
        a.webpageURL = url;
        return a;
    };
    auto& application = UIApplication::sharedApplication();
    EXPECT_TRUE(application.deliverUserActivity(activity(base + wechat + "/platformId=wechat")));
    // WeChat has claimed the link, so QQ's login object must not have been asked.
    EXPECT_TRUE(TencentOAuth::handledURLs().empty());

    // QQ's: the interface first (not observable here), then the login object, whose answer counts.
    const std::string login = base + "qq_conn/" + qq + "/qzapp/x";
    EXPECT_TRUE(application.deliverUserActivity(activity(login)));
    const std::string answer = base + "qq_conn/" + qq + "/response_from_qq?error=0";
    // The login object is handed this link but does not take it, and its refusal becomes the
    // application's answer. The record below lists both links, which shows that false does not
    // mean it was passed by.
    EXPECT_FALSE(application.deliverUserActivity(activity(answer)));
    EXPECT_EQ(TencentOAuth::handledURLs(), (std::vector<std::string>{login, answer}));

    // Handled by no SDK: still YES.
    EXPECT_TRUE(application.deliverUserActivity(activity("https://example.org/elsewhere")));
    NSUserActivity other;
    other.activityType = "com.example.handoff";
    // An activity that is no web link is answered with true as well and reaches neither SDK.
    EXPECT_TRUE(application.deliverUserActivity(other));
}

TEST_F(AppDelegateTest, ForegroundSplashRules) {
    withTabs();
    UmengAnalytics::clearRecordedEvents();  // the home tab's own appearance events
    auto& defaults = NSUserDefaults::standardUserDefaults();
    auto& info = PublicUserInfo::getInfo();
    auto& application = UIApplication::sharedApplication();

    // The share screen is up: nothing at all.
    info.bgsplashaldpear = true;
    // The background splash is switched on just above, so the silence that follows can only come
    // from the sharing flag. This flag is not used up by the call, and the test has to clear it
    // itself.
    defaults.setBool(true, AppDelegate::kComingShareKey);
    app->applicationWillEnterForeground(application);
    advance(10);
    EXPECT_TRUE(notifications.empty());
    defaults.setBool(false, AppDelegate::kComingShareKey);

    // Back from a detail: the flag is used up, no splash.
    defaults.setBool(true, AppDelegate::kPaperDetailKey);
    // The flag stops one return to the foreground and is cleared by it, so the return after that
    // follows the normal rules again.
    app->applicationWillEnterForeground(application);
    advance(10);
    EXPECT_TRUE(notifications.empty());
    EXPECT_FALSE(defaults.boolForKey(AppDelegate::kPaperDetailKey));

    // Switch off: only the continue-play notification.
    info.bgsplashaldpear = false;
    app->applicationWillEnterForeground(application);
    // Checked without moving the clock: with the switch off the notification is posted from within
    // the call itself.
    EXPECT_EQ(notifications, std::vector<std::string>{AppDelegate::kContinuePlayNotification});
    EXPECT_TRUE(UmengAnalytics::recordedEvents().empty());
}

TEST_F(AppDelegateTest, ForegroundSplashChainsByNetwork) {
    struct Case {
        const char* name;
        // Chooses the network that starts the chain: 0 is the mediation SDK, 1 AdMob, 2 Tencent
        // and 7 Pangle. What follows a failure depends on where the chain began.
        long type;
        json ads;
        std::vector<std::string> events;  // umengQVBuadSplashKey labels, in order
    };
    // The networks answer after 0.2 seconds, and a shown splash closes itself after 1 second. The
    // longest chain here, three failures in a row, is over in less than a second of waiting.
    const json fail = {{"outcome", "loadError"}, {"delay", 0.2}};
    const json fill = {{"outcome", "fill"}, {"delay", 0.2}, {"closeAfter", 1}};
    const Case cases[] = {
        {"Tencent fails, AdMob follows",
         2,
         {{"gdt", fail}, {"admob", fail}},
         {"N谷歌_后台启动_请求", "N谷歌_失败或关闭"}},
        {"Tencent closes", 2, {{"gdt", fill}}, {}},
        {"AdMob closes", 1, {{"admob", fill}}, {}},
        {"AdMob fails to Pangle, which closes", 1, {{"admob", fail}, {"pangle", fill}}, {}},
        {"mediation fails to Pangle, which fails to AdMob",
         0,
         {{"gromore", fail}, {"pangle", fail}, {"admob", fail}},
         {"N聚合广告_后台启动_请求", "N聚合广告_后台启动_请求失败", "N穿山甲广告_后台启动_请求",
          "N穿山甲广告_后台启动_请求失败", "N谷歌_后台启动_请求", "N谷歌_失败或关闭"}},
        {"type 7 is Pangle", 7, {{"pangle", fill}}, {"N穿山甲广告_后台启动_有效展示"}},
    };
    withTabs();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Scenario::set({{"ads", c.ads}});
        UmengAnalytics::clearRecordedEvents();
        notifications.clear();
        PublicUserInfo::getInfo().bgsplashaldpear = true;
        PublicUserInfo::getInfo().aldbgtype = c.type;
        app->applicationWillEnterForeground(UIApplication::sharedApplication());
        advance(20);
        // Empty lists are deliberate: some paths log nothing under this event, for example Pangle
        // when it follows a failed AdMob request. The order within a list follows the fall-backs.
        EXPECT_EQ(labelsOf("umengQVBuadSplashKey"), c.events);
        ASSERT_FALSE(notifications.empty());
        // Playback is paused before the first request goes out, so the pause comes first even when
        // no splash is ever shown.
        EXPECT_EQ(notifications.front(), AppDelegate::kPausePlayNotification);
        // Every close posts continue-play, whatever the network; so does a fall-back to AdMob.
        EXPECT_EQ(notifications.back(), AppDelegate::kContinuePlayNotification);
        // This event belongs to the launch chain; the same mediation failure logs nothing under it
        // when the app returns to the foreground.
        EXPECT_TRUE(labelsOf("UserRequestEvent").empty());
    }
}

TEST_F(AppDelegateTest, LaunchMediationChainFailingThroughoutLogsInOrderAndRatesWhenAdMobEnds) {
    withTabs();
    // One outcome under "default" covers every network, so the chain runs through mediation,
    // Pangle and AdMob without a single splash being shown.
    Scenario::set({{"ads", {{"default", {{"outcome", "loadError"}, {"delay", 0.2}}}}}});
    PublicUserInfo::getInfo().launchsplashaldpear = true;
    PublicUserInfo::getInfo().aldlaunchtype = 0;
    // True selects the launch variant, which logs the launch labels, counts requests and asks for
    // a rating at the end. The foreground tests above reach the other variant.
    app->showSatrtOrBgAD(true);
    advance(20);
    // One request and one failure, although three networks fail: only the mediation step is
    // counted as a failure here.
    EXPECT_EQ(labelsOf("UserRequestEvent"), (std::vector<std::string>{"开屏广告请求次数", "请求失败次数"}));
    EXPECT_EQ(
        labelsOf("umengQVBuadSplashKey"),
        (std::vector<std::string>{"N聚合广告_启动_请求", "N聚合广告_启动_请求失败", "N穿山甲广告_启动_请求",
                                  "N穿山甲广告_启动_请求失败", "N谷歌_启动_请求"}));
    // The rating waits for the AdMob splash at the end of the chain and is asked once, not once
    // per failed network.
    EXPECT_EQ(SKStoreReviewController::requestCount(), 1);
    EXPECT_EQ(notifications.back(), AppDelegate::kContinuePlayNotification);
}

TEST_F(AppDelegateTest, LaunchSplashChainsEndInOneToastAndOneRatingRequestInTheirOrder) {
    const json fail = {{"outcome", "loadError"}, {"delay", 0.2}};
    const json fill = {{"outcome", "fill"}, {"delay", 0.2}, {"closeAfter", 1}};
    struct Case {
        const char* name;
        bool on;
        long type;
        json ads;
        // Shorter than the timeline, because several steps log no label; both are compared so that
        // a changed order and a lost label are each noticed.
        std::vector<std::string> events;    // umengQVBuadSplashKey labels, in order
        std::vector<std::string> timeline;  // see startTimeline()
    };
    // A Pangle splash that fills leaves no "cover" entry here, unlike AdMob and Tencent. The
    // fall-back to AdMob after Tencent or Pangle moves "continue" and "toast" ahead of the last
    // request, so those chains end with the rating alone.
    const Case cases[] = {
        {"switch off", false, 1, json::object(), {}, {"continue", "rating", "toast"}},
        {"AdMob closes",
         true,
         1,
         {{"admob", fill}},
         {},
         {"pause", "AdMob", "cover", "uncover", "continue", "rating", "toast"}},
        {"AdMob fails to Pangle, which closes",
         true,
         1,
         {{"admob", fail}, {"pangle", fill}},
         {},
         {"pause", "AdMob", "Pangle", "continue", "rating", "toast"}},
        // No AdMob retry after the Pangle fall-back fails: the close path, once.
        {"AdMob fails to Pangle, which fails",
         true,
         1,
         {{"admob", fail}, {"pangle", fail}},
         {},
         {"pause", "AdMob", "Pangle", "continue", "rating", "toast"}},
        {"Tencent closes",
         true,
         2,
         {{"gdt", fill}},
         {},
         {"pause", "Tencent", "cover", "uncover", "continue", "rating", "toast"}},
        // The toast comes with the AdMob request, the rating when that splash ends.
        {"Tencent fails to AdMob, which closes",
         true,
         2,
         {{"gdt", fail}, {"admob", fill}},
         {"N谷歌_启动_请求"},
         {"pause", "Tencent", "continue", "toast", "AdMob", "cover", "uncover", "rating"}},
        {"Tencent fails to AdMob, which fails",
         true,
         2,
         {{"gdt", fail}, {"admob", fail}},
         {"N谷歌_启动_请求"},
         {"pause", "Tencent", "continue", "toast", "AdMob", "rating"}},
        {"mediation fails to Pangle, which fails to AdMob, which closes",
         true,
         0,
         {{"gromore", fail}, {"pangle", fail}, {"admob", fill}},
         {"N聚合广告_启动_请求", "N聚合广告_启动_请求失败", "N穿山甲广告_启动_请求",
          "N穿山甲广告_启动_请求失败", "N谷歌_启动_请求"},
         {"pause", "mediation", "Pangle", "continue", "toast", "AdMob", "cover", "uncover", "rating"}},
        {"type 7 is Pangle, which fails to AdMob",
         true,
         7,
         {{"pangle", fail}, {"admob", fail}},
         {"N穿山甲广告_启动_请求失败", "N谷歌_启动_请求"},
         {"pause", "Pangle", "continue", "toast", "AdMob", "rating"}},
    };
    // One window and one tab frame serve all cases; startTimeline makes each case begin with empty
    // records.
    withWatchedTabs();
    auto& info = PublicUserInfo::getInfo();
    // The launch placements get ids of their own, set once, since no case changes them.
    info.aldmobLaunchSplashId = "admob-launch";
    info.gdtLaunchSplashId = "gdt-launch";
    info.buadLaunchId = "887400001";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Scenario::set({{"ads", c.ads}});
        // Comes after the scenario is set and before the splash is started, so the timeline holds
        // nothing but this case.
        startTimeline();
        info.launchsplashaldpear = c.on;
        info.aldlaunchtype = c.type;
        app->showSatrtOrBgAD(true);
        // Takes down the requests made within the call itself before the clock moves on.
        note();
        watch(20);
        // For Tencent failing to a filled AdMob splash: the failure at 0.2 seconds brings
        // "continue", "toast" and the AdMob request, the fill 0.2 seconds later "cover", and the
        // close after one more second "uncover" and "rating".
        EXPECT_EQ(timeline, c.timeline);
        EXPECT_EQ(labelsOf("umengQVBuadSplashKey"), c.events);
        // The expected counts follow from the case: a request whenever the switch is on, and a
        // failure only for a chain that starts with mediation, which fails in the one such case.
        std::vector<std::string> requests;
        if (c.on) requests.push_back("开屏广告请求次数");
        if (c.on && c.type == 0) requests.push_back("请求失败次数");
        EXPECT_EQ(labelsOf("UserRequestEvent"), requests);
        // Exactly one toast per launch, whichever path the chain took. The assertion also protects
        // the access to the first element below.
        ASSERT_EQ(toasts.size(), 1u);
        EXPECT_TRUE(isNewWallpapersToast(toasts[0])) << toasts[0];
    }
}

TEST_F(AppDelegateTest, TerminationRemovesMvidFilesMarksAReturningUserAndLogs) {
    namespace fs = std::filesystem;
    const fs::path tmp = AppContainer::temporaryPath();
    // The launch comes first and the files are written after it, so whatever happens to them is
    // the work of this run.
    launchRegisteringSDKs();
    EXPECT_FALSE(NSUserDefaults::standardUserDefaults().boolForKey(AppDelegate::kUserAlreadyComingKey))
        << "a first run is a new user's until it ends";
    // Files of this run.
    fs::create_directories(tmp / "below");
    writeFile(tmp / "a.mvid", "x");
    writeFile(tmp / "below" / "b.mvid", "x");
    writeFile(tmp / "keep.mov", "x");
    advance(1);
    // The files must still be there after a second of running, otherwise their absence below would
    // say nothing about the termination.
    ASSERT_TRUE(fs::exists(tmp / "a.mvid"));
    ASSERT_TRUE(fs::exists(tmp / "below" / "b.mvid"));
    UIApplication::sharedApplication().terminate();
    EXPECT_FALSE(fs::exists(tmp / "a.mvid"));
    EXPECT_FALSE(fs::exists(tmp / "below" / "b.mvid"));
    // Only the extension decides: another video file in the same folder stays.
    EXPECT_TRUE(fs::exists(tmp / "keep.mov"));
    EXPECT_EQ(labelsOf("UmengLivePaperAppWillTerminate"), std::vector<std::string>{"监听应用进程被终止"});
    // False while the first run lasted and true from its end on, so the next launch sees a
    // returning user.
    EXPECT_TRUE(NSUserDefaults::standardUserDefaults().boolForKey(AppDelegate::kUserAlreadyComingKey));
}

TEST_F(AppDelegateTest, LaunchRemovesWhatDownloadsCutOffByTheLastExitLeft) {
    namespace fs = std::filesystem;
    const fs::path folder = fs::path(FileToolMgr::getSearchWallpapersPathInDocument()) /
                            PhotoDetailViewModel::kLiveDownloadFolder;
    fs::create_directories(folder);
    // A download in progress has a dot, the final name, ".download-" and six characters. It
    // becomes the final name only when complete, so a leftover with such a name is a half file and
    // can go.
    writeFile(folder / ".abc-v1.mp4.download-Q2w3E4", "half");
    writeFile(folder / "abc-v1.mp4", "whole");
    // A download to a suggested name lands in the Caches folder first.
    const fs::path caches = AppContainer::cachesPath();
    fs::create_directories(caches);
    writeFile(caches / ".landing-6F1C2A3B-0000-4000-8000-000000000001", "whole");
    // The double dot is the download pattern applied to a landing name: the landing file begins
    // with a dot itself, and its temporary puts another in front.
    writeFile(caches / "..landing-6F1C2A3B-0000-4000-8000-000000000002.download-Ab12Cd", "half");
    writeFile(caches / "clip.mp4", "whole");
    // All leftovers are in place by now, because the sweep is part of the launch.
    launchRegisteringSDKs();
    EXPECT_FALSE(fs::exists(folder / ".abc-v1.mp4.download-Q2w3E4"));
    EXPECT_TRUE(fs::exists(folder / "abc-v1.mp4"));
    EXPECT_FALSE(fs::exists(caches / ".landing-6F1C2A3B-0000-4000-8000-000000000001"));
    EXPECT_FALSE(fs::exists(caches / "..landing-6F1C2A3B-0000-4000-8000-000000000002.download-Ab12Cd"));
    EXPECT_TRUE(fs::exists(caches / "clip.mp4"));
}

// The launch sweep over every folder the application's work writes into: what killed downloads,
// compositions, unpackings, movie writers and settings writes left goes; the files of work running now stay (a download
// still completes); a file of no temporary name stays.
TEST_F(AppDelegateTest, LaunchSweepsEveryWorkFolderButSparesWorkRunningNow) {
    namespace fs = std::filesystem;
    LoopbackServer server;
    server.server.Get(".*", [&](const httplib::Request&, httplib::Response& response) {
        // Holds each request inside its handler until the gate opens. The downloads are therefore
        // certain to be unfinished, with their temporaries on disk, while the launch sweeps.
        server.holdAtGate();
        response.set_content("whole", "application/octet-stream");
    });
    server.start();
    const fs::path search = FileToolMgr::getSearchWallpapersPathInDocument();
    // Every folder gets the same set of files, so the naming rules are checked everywhere and a
    // folder dropped from the sweep shows up by name.
    const std::vector<fs::path> folders = {search / PhotoDetailViewModel::kLiveDownloadFolder,
                                           search / PhotoDetailViewModel::kStaticDownloadFolder,
                                           FileToolMgr::getTempleDesSavePathInDocument(),
                                           FileToolMgr::getRotateSavePathInDocument(),
                                           FileToolMgr::getMyMakeSavePathInDoc(),
                                           FileToolMgr::getVideoMakeSavePathInDocument(),
                                           AppContainer::cachesPath(),
                                           AppContainer::temporaryPath(),
                                           AppContainer::preferencesPath(),
                                           AppContainer::appGroupPreferencesPath(
                                               BuildSettings::string("appGroupSuite")),
                                           AppContainer::keychainPath(),
                                           AppContainer::devicePath(),
                                           ShareOutbox::outboxPath(),
                                           fs::path(AppContainer::photoLibraryPath()) /
                                               PhotoLibraryStore::kAssetFolder};
    // The pairs probe the edges of each pattern. A partial needs eight hex digits, so
    // "partial-xyz" stays. A download needs a leading dot and six characters, so
    // "x.download-123456" and ".download-" stay. A settings temporary needs a leading dot and
    // twelve lower-case hex digits, so the ones in capitals or with eight digits stay.
    const struct {
        const char* name;
        bool leftover;
    } files[] = {
        // What killed compositions, unpackings and movie writers leave.
        {"export-6F1C2A3B-0000-4000-8000-0000000000AA.mp4", true},
        {"tmpBgCover-6F1C2A3B-0000-4000-8000-0000000000AA.png", true},
        {"keep-6F1C2A3B-0000-4000-8000-0000000000AA.mp4", true},
        {".dodoradaduExport-6F1C2A3B-0000-4000-8000-0000000000AA.mp4", true},
        {".dodoradaduExport-6F1C2A3B-0000-4000-8000-0000000000AA.mp4.partial-0badc0de", true},
        {"generateVideo.mov.partial-1a2b3c4d", true},
        {"IMG.MOV.partial-12345678", true},
        {"IMG.MOV", false},
        {"generateVideo.mov.partial-xyz", false},
        {"export-notanid.mp4", false},
        {"dodoradaduExport.mp4", false},
        {".abc-v1.mp4.download-Q2w3E4", true},
        {".template.zip.download-a1B2c3", true},
        {".landing-6F1C2A3B-0000-4000-8000-000000000001", true},
        {"..landing-6F1C2A3B-0000-4000-8000-000000000002.download-Ab12Cd", true},
        {"abc-v1.mp4", false},
        {".hidden", false},
        {"x.download-123456", false},
        {".download-", false},
        {".landing-", false},
        {".abc.download-toolong", false},
        // What settings writes cut off before their rename leave.
        {".org.localdemo.wallpaper.plist.tmp-0123456789ab", true},
        {".group.org.localdemo.wallpaper.plist.tmp-a1b2c3d4e5f6", true},
        {".settings.plist.tmp-0123456789AB", false},
        {".settings.plist.tmp-01234567", false},
        {"settings.plist.tmp-0123456789ab", false},
    };
    // One download per folder, held by the server while its temporary is on disk.
    std::vector<std::string> done(folders.size());
    std::vector<HTTPTaskPtr> tasks;
    for (std::size_t i = 0; i < folders.size(); ++i) {
        fs::create_directories(folders[i]);
        for (const auto& file : files) writeFile(folders[i] / file.name, "kept or left");
        // An unpacking leaves a folder with contents, so the sweep has to remove a whole tree here
        // and not just an empty directory.
        writeFile(folders[i] / ".unzip-6F1C2A3B-0000-4000-8000-0000000000BB" / "mvRGB.mp4", "unpacked");
        // A failed download is recorded as "failed" and not as an empty path: the wait at the end
        // then still finishes, and the comparison names the folder concerned.
        tasks.push_back(NetDataMgr::downloadToPath(server.url("/held/" + std::to_string(i)),
                                                   (folders[i] / "running.mp4").string(), nullptr,
                                                   [&done, i](const std::string& path, const NSError*) {
                                                       done[i] = path.empty() ? "failed" : path;
                                                   }));
    }
    // Finds only the temporary of this test's own download by its prefix, because the leftovers in
    // the same folder match the general download pattern too.
    auto running = [&](const fs::path& folder) {
        std::vector<fs::path> found;
        for (const auto& entry : fs::directory_iterator(folder))
            if (entry.path().filename().string().starts_with(".running.mp4.download-"))
                found.push_back(entry);
        return found;
    };
    // The launch may begin only when each folder has its running temporary. Earlier, the sweep
    // could pass a folder before there was anything in it to spare.
    waitUntil([&] {
        return std::all_of(folders.begin(), folders.end(),
                           [&](const fs::path& f) { return !running(f).empty(); });
    });

    // A movie being written now keeps its partial file.
    const fs::path writing = folders[3] / "generateVideo.mov.partial-00c0ffee";
    writeFile(writing, "being written");
    // The hold lasts as long as this object, so it must stay in scope over the launch.
    const WorkFiles::Hold writer = WorkFiles::hold(writing.string());

    launchRegisteringSDKs();
    EXPECT_TRUE(fs::exists(writing));
    for (const auto& folder : folders) {
        // The two flags have to differ: a leftover must be gone and anything else must still
        // exist.
        for (const auto& file : files)
            EXPECT_NE(fs::exists(folder / file.name), file.leftover) << folder / file.name;
        EXPECT_FALSE(fs::exists(folder / ".unzip-6F1C2A3B-0000-4000-8000-0000000000BB")) << folder;
        EXPECT_EQ(running(folder).size(), 1u) << folder << ": the download under way keeps its temporary";
    }

    // Only now may the server answer, after the sweep has been checked.
    server.openGate();
    waitUntil(
        [&] { return std::none_of(done.begin(), done.end(), [](const auto& d) { return d.empty(); }); });
    for (std::size_t i = 0; i < folders.size(); ++i) {
        EXPECT_EQ(done[i], (folders[i] / "running.mp4").string());
        // The full text under the final name shows that the temporary survived the sweep with its
        // contents and could still be put in place.
        EXPECT_EQ(readFile(folders[i] / "running.mp4"), "whole");
    }
}

// ".mvid" files and folders anywhere under tmp go when the application terminates; a launch leaves
// what a killed run had, and the next termination takes it.
TEST_F(AppDelegateTest, MvidFilesAndFoldersAnywhereUnderTmpGoAtTerminationNotAtLaunch) {
    namespace fs = std::filesystem;
    const fs::path tmp = AppContainer::temporaryPath();
    // The name has to end in ".mvid": "b.mvid.txt" has it in the middle and "mvid" lacks the dot,
    // so both stay. The frame inside "clip.mvid" goes although its own name does not match.
    const struct {
        const char* path;
        bool removed;
    } files[] = {
        {"a.mvid", true},
        {"below/b.mvid", true},
        {"below/deeper/c.mvid", true},
        {"below/clip.mvid/frame.jpg", true},  // with its folder
        {"keep.mov", false},
        {"below/b.mvid.txt", false},
        {"below/mvid", false},
    };
    for (const auto& f : files) {
        fs::create_directories((tmp / f.path).parent_path());
        writeFile(tmp / f.path, "x");
    }
    launchRegisteringSDKs();
    advance(1);
    // Proves that the removal below belongs to the termination; a file lost at launch would
    // otherwise look just the same.
    for (const auto& f : files) EXPECT_TRUE(fs::exists(tmp / f.path)) << f.path << ": the launch leaves it";
    UIApplication::sharedApplication().terminate();
    for (const auto& f : files) {
        SCOPED_TRACE(f.path);
        EXPECT_EQ(fs::exists(tmp / f.path), !f.removed);
    }
    EXPECT_FALSE(fs::exists(tmp / "below" / "clip.mvid"));
    // A folder that merely held matching files remains, even when nothing is left in it.
    EXPECT_TRUE(fs::is_directory(tmp / "below" / "deeper"));
}

TEST_F(AppDelegateTest, NotificationsInFrontArePresentedAndOnlyPushesReachThePushSDK) {
    // Runs the push part of the start-up alone, which is enough for the centre to reach the app's
    // handlers.
    app->umengPushInitWithLaunchOptions(json::object());
    auto& center = UNUserNotificationCenter::currentNotificationCenter();
    UNNotification push;
    push.request = UNNotificationRequest::requestWithIdentifier(
        "push-1", [] { UNNotificationContent content; content.userInfo = {{"k", "v"}}; return content; }(),
        std::make_shared<UNPushNotificationTrigger>());
    UNNotification local;
    local.request = UNNotificationRequest::requestWithIdentifier(
        "local-1", {}, UNTimeIntervalNotificationTrigger::triggerWithTimeInterval(1, false));
    // The local notification goes first, so its absence from the push SDK's record cannot be put
    // down to the order of arrival.
    center.deliverInForeground(local);
    center.deliverInForeground(push);
    center.deliverResponse({push});
    advance(0);
    const auto presented = center.presentedNotifications();
    ASSERT_EQ(presented.size(), 2u);
    for (const auto& p : presented) EXPECT_EQ(p.options, 7u);
    const auto received = UMessage::receivedNotifications();
    // Two entries for one push: once for its arrival in front and once for the user's response to
    // it. The local notification adds none, although it was presented like the push.
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[0].userInfo, (json{{"k", "v"}}));
    EXPECT_FALSE(UMessage::autoAlert());
    // The response has been reported back as handled, which the system expects for each one it
    // delivers.
    EXPECT_EQ(center.completedResponses(), std::vector<std::string>{"push-1"});
}

TEST_F(AppDelegateTest, ExtraWindowsAreMadeOnceAtTheirLevels) {
    auto interstitial = AppDelegate::getInterstitialWindow();
    ASSERT_NE(interstitial, nullptr);
    EXPECT_EQ(interstitial->windowLevel(), 10011);
    EXPECT_FALSE(interstitial->isHidden());
    EXPECT_FALSE(interstitial->isKeyWindow());
    // Hidden by hand to show that the getter does two things: it returns the window already made,
    // and it brings it back on screen.
    interstitial->setHidden(true);
    EXPECT_EQ(AppDelegate::getInterstitialWindow(), interstitial);
    EXPECT_FALSE(interstitial->isHidden());

    auto pop = app->getPopViewWindow();
    EXPECT_EQ(pop->windowLevel(), 10010);
    // The pop-up window takes the key status, while the interstitial and the explainer windows
    // leave it where it was. By level, the interstitial lies over the pop-up, and both lie over
    // the explainer.
    EXPECT_TRUE(pop->isKeyWindow());

    auto explainer = AppDelegate::getIDFAWindow();
    EXPECT_EQ(explainer->windowLevel(), 1);
    EXPECT_FALSE(explainer->isKeyWindow());
    AppDelegate::hiddenIDFAWindow();
    EXPECT_TRUE(explainer->isHidden());
    // Hiding keeps the window, so the next request gets the same object.
    EXPECT_EQ(AppDelegate::getIDFAWindow(), explainer);
}

TEST_F(AppDelegateTest, TheExplainerAnimationSitsByScreenSize) {
    // The profiles are listed from the largest offset to the smallest. The two at the end share
    // 400, so the position does not keep falling with the screen height.
    const struct {
        const char* profile;
        CGFloat y;
    } cases[] = {{"xr", 510}, {"x", 468}, {"8plus", 434.5}, {"8", 400}, {"se", 400}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.profile);
        useProfile(c.profile);
        EXPECT_EQ(IDFATrackViewController::lottieFrameY(), c.y);
    }
}

TEST_F(AppDelegateTest, BelowTheTrackingPromptsSystemTheIdentifierIsStoredWithoutAsking) {
    // The version just below the one with the prompt: nothing needs to be asked, and the call
    // itself stores the identifier's key as a side effect.
    UIDevice::currentDevice().setSystemVersion("13.7");
    EXPECT_FALSE(app->judgeNeedIDFATracking());
    EXPECT_TRUE(NSUserDefaults::standardUserDefaults().objectForKey("QVSaveIdfaKey").has_value());
    UIDevice::currentDevice().setSystemVersion("14.0");
    // The identifier stored above does not settle the question on 14.0. What ends the need is the
    // user agent stored next, after which the same call returns false.
    EXPECT_TRUE(app->judgeNeedIDFATracking());
    NSUserDefaults::standardUserDefaults().setString("UA", "QVWebViewDefaultWebUserAgent");
    EXPECT_FALSE(app->judgeNeedIDFATracking());
    UIDevice::currentDevice().reset();
}

// The tracking flow as the monitor's accessible reports drive it on a system with the prompt: what is
// logged, stored and reported, what the gate hears, and what a later accessible report in the same run
// does. Without a user agent the flow is needed again but starts nothing and never reaches the gate.
TEST_F(AppDelegateTest, TheTrackingFlowByAnswerAndUserAgent) {
    LoopbackServer server;
    // The handler counts on the server's thread while the test reads from its own, hence the
    // atomic.
    std::atomic<int> reports{0};
    server.server.Post(".*", [&](const httplib::Request& request, httplib::Response& response) {
        // Only device-information reports are counted. The server answers every other post as
        // well, so unrelated requests do not fail and disturb the flow.
        if (request.path.ends_with("/safety/ios/check.do")) ++reports;
        response.set_content(R"({"code":1})", "application/json");
    });
    server.start();
    BuildSettings::setBackendOverride(server.url(""));
    UIDevice::currentDevice().setSystemVersion("14.0");
    const std::string shown = "权限追踪弹框-展示", allowed = "权限追踪弹框-获取权限",
                      refused = "权限追踪弹框-无权限";
    const struct {
        const char* name;
        const char* answer;
        bool userAgent;                   // whether the web view gives one
        std::vector<std::string> labels;  // "UmengTrackingEvent", in order
        bool identifier;                  // "QVSaveIdfaKey" stored
        int reports;                      // device-information reports
        std::vector<bool> gate;           // after the answer
        // The whole list up to that point and not just the new entries: {true, true} means that
        // one more call came, {true} that none did.
        std::vector<bool> gateLater;      // after a later accessible report
    } cases[] = {
        {"allowed", "allowed", true, {shown, allowed}, true, 1, {true}, {true, true}},
        {"denied", "denied", true, {shown, refused}, false, 0, {true}, {true, true}},
        // A restricted device answers without showing the prompt.
        {"restricted device", "restricted", true, {shown, refused}, false, 0, {true}, {true, true}},
        {"no user agent, allowed", "allowed", false, {shown, allowed}, true, 1, {true}, {true}},
        {"no user agent, denied", "denied", false, {shown, refused}, false, 0, {true}, {true}},
    };
    auto& defaults = NSUserDefaults::standardUserDefaults();
    defaults.setBool(true, WMNetworkAccessibity::kRunFlagKey);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh process on a fresh installation.
        ATTrackingManager::reset();
        AppDelegate::resetUserAgentFetchGuard();
        WKWebView::setUserAgentUnavailable(!c.userAgent);
        defaults.removeObjectForKey("QVWebViewDefaultWebUserAgent");
        defaults.removeObjectForKey("QVSaveIdfaKey");
        Scenario::set({{"tracking", {{"answer", c.answer}, {"delay", 1}}}});
        UmengAnalytics::clearRecordedEvents();
        reports = 0;
        // The old monitor is dropped before the network state is set, and a new delegate is made
        // afterwards, so this round's flow starts from a first accessible report.
        WMNetworkAccessibity::resetSharedInstance();
        Reachability::setStatusOverride(ReachableViaWiFi);
        CTCellularData::setRestrictedStateOverride(kCTCellularDataNotRestricted);
        if (app->idfaWindow) app->idfaWindow->setHidden(true);
        app = AppDelegate::create();
        UIApplication::sharedApplication().setDelegate(app);
        // What the gate is told (also from the prompt's queue, read after its answers are delivered).
        auto told = std::make_shared<std::vector<bool>>();
        const auto& gate = *told;
        app->getAppServiceGetNetworkAuthorizedStatusWithBlock([told](bool authorized) { told->push_back(authorized); });

        // The monitor's first check comes with the cellular-data notifier, from the platform's queue.
        waitUntil([&] { return app->idfaWindow != nullptr; });
        advance(0.1);
        const bool prompted = std::string(c.answer) != "restricted";
        ASSERT_NE(app->idfaWindow, nullptr);
        if (prompted) {
            // The answer is still to come: the explainer over the launch screen, the prompt over it.
            EXPECT_NE(ATTrackingManager::promptView(), nullptr);
            EXPECT_FALSE(app->idfaWindow->isHidden());
            // The gate stays closed while the prompt is open, so whatever waits for it cannot
            // start before the user has answered.
            EXPECT_TRUE(gate.empty());
        }
        // Just past the answer's delay of 1 second. The answers arrive on another queue, so they
        // are awaited there first, and advance(0) then runs what they put on the main queue.
        advance(1.1);
        ATTrackingManager::waitUntilAnswersDelivered();
        advance(0);
        if (c.reports > 0) waitUntil([&] { return reports.load() >= c.reports; });
        // The condition is never true, so this is a plain pause of 0.2 seconds. It lets a surplus
        // report arrive, which the wait for the expected number would have missed.
        RunLoop::main().waitFor([] { return false; }, 0.2);
        EXPECT_EQ(reports.load(), c.reports);
        EXPECT_EQ(gate, c.gate);
        EXPECT_TRUE(app->idfaWindow->isHidden());
        EXPECT_EQ(!defaults.stringForKey("QVSaveIdfaKey").value_or("").empty(), c.identifier);
        // The user agent is stored only when the web view gives one, whatever the answer to the
        // prompt was.
        EXPECT_EQ(defaults.stringForKey("QVWebViewDefaultWebUserAgent").value_or("").empty(), !c.userAgent);
        EXPECT_EQ(labelsOf("UmengTrackingEvent"), c.labels);

        // The network goes (unknown) and comes back (accessible).
        Reachability::setStatusOverride(NotReachable);
        CTCellularData::setRestrictedStateOverride(kCTCellularDataRestricted);
        NetworkInterfaces::setWiFiAddressOverride("");
        UIStatusBar::setNetworkTypeOverride(UIStatusBarNetworkType::None);
        // The monitor polls, so a change is noticed only after a full interval; the extra 0.1
        // takes the clock safely past it.
        advance(Reachability::kPollInterval + 0.1);
        EXPECT_EQ(WMNetworkAccessibity::currentState(), WMNetworkUnknown);
        Reachability::setStatusOverride(ReachableViaWiFi);
        advance(Reachability::kPollInterval + 0.1);
        EXPECT_EQ(WMNetworkAccessibity::currentState(), WMNetworkAccessible);
        advance(1.5);
        ATTrackingManager::waitUntilAnswersDelivered();
        advance(0);
        // With a stored user agent the flow is no longer needed, and the gate hears true a second
        // time. Without one the flow is needed again but starts nothing, so the list stays at one
        // entry.
        EXPECT_EQ(gate, c.gateLater);
        // The later report must not bring up a second prompt. A restricted device has shown none
        // at all.
        EXPECT_EQ(ATTrackingManager::promptCount(), prompted ? 1 : 0);
        EXPECT_TRUE(app->idfaWindow->isHidden());
        // Given back within the round, because the next case begins with a network.
        NetworkInterfaces::setWiFiAddressOverride(std::nullopt);
        UIStatusBar::setNetworkTypeOverride(std::nullopt);
    }
    CTCellularData::setRestrictedStateOverride(std::nullopt);
    WKWebView::setUserAgentUnavailable(false);
    UIDevice::currentDevice().reset();
    WMNetworkAccessibity::resetSharedInstance();
}

TEST_F(AppDelegateTest, TheURLInboxDeliversDroppedURLsInOrderAndRefusesBadOnes) {
    launchRegisteringSDKs();
    const std::string qq = BuildSettings::string("qqAppId");
    // The login object is created after the launch, so that it can record the two URLs delivered
    // below.
    TencentOAuth::initWithAppId(qq, "", nullptr);
    const std::string login = "tencent" + qq + "://qzapp/x";
    const std::string link = TencentOAuth::universalLinkBase() + "qq_conn/" + qq + "/qzapp/y";
    ASSERT_TRUE(IncomingURLInbox::drop(login));
    ASSERT_TRUE(IncomingURLInbox::drop(link));
    std::string error;
    // Three reasons to refuse: an empty text, a line break inside the URL and a length of 5000
    // characters. None of them may leave a file behind.
    EXPECT_FALSE(IncomingURLInbox::drop("", &error));
    EXPECT_FALSE(IncomingURLInbox::drop("a://b\nc", &error));
    EXPECT_FALSE(IncomingURLInbox::drop(std::string(5000, 'a'), &error));
    // Counts the deliveries: the two accepted URLs and nothing from the three refused ones.
    EXPECT_EQ(IncomingURLInbox::deliverPending(), 2);
    EXPECT_EQ(TencentOAuth::handledURLs(), (std::vector<std::string>{login, link}));
    // Delivered entries are removed from the folder, so the second call finds nothing and no URL
    // is opened twice.
    EXPECT_TRUE(std::filesystem::is_empty(IncomingURLInbox::folder()));
    EXPECT_EQ(IncomingURLInbox::deliverPending(), 0);
}

}  // namespace
