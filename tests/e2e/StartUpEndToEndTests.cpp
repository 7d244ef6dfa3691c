// The application's start-up against wallpaper-backend on a loopback port, on the manual clock: the
// launch screen, the network gate and tracking prompt, the configuration applied, the four tabs, the
// launch video, the launch splash or its close path and the new-wallpapers toast; a second launch;
// the per-launch flags; a failed or hostile configuration answer; a restricted network; an undecided
// network; the tab order.

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "Advertising/ABUSplashAdMgr.hpp"
#include "Advertising/QVAdmobSplashMgr.hpp"
#include "Advertising/QVBuadSplash.hpp"
#include "Backend/PublicUserInfo.hpp"
#include "BuildSettingsTable.hpp"
#include "Common/AppDelegate.hpp"
#include "Common/IDFATrackViewController.hpp"
#include "Common/QVLaunchViewController.hpp"
#include "Common/ToolMgr.hpp"
#include "Common/UIBaseNavigationController.hpp"
#include "Common/WMNetworkAccessibity.hpp"
#include "Foundation/AppContainer.hpp"
#include "Foundation/BuildSettings.hpp"
#include "Foundation/NSNotificationCenter.hpp"
#include "Foundation/NSUserDefaults.hpp"
#include "Foundation/RunLoop.hpp"
#include "Foundation/Scenario.hpp"
#include "Home/FirstTabBarViewController.hpp"
#include "Home/SecondTabBarViewController.hpp"
#include "LocalBackend/BackendServer.hpp"
#include "Network/CTCellularData.hpp"
#include "Network/NetworkInterfaces.hpp"
#include "Network/Reachability.hpp"
#include "Platform/Network/LoopbackServer.hpp"
#include "SDKs/ATTrackingManager.hpp"
#include "SDKs/Ads/AdScenario.hpp"
#include "SDKs/SKStoreReviewController.hpp"
#include "SDKs/UMessage.hpp"
#include "SDKs/UmengAnalytics.hpp"
#include "Support/TestSupport.hpp"
#include "UIKit/SVProgressHUD.hpp"
#include "UIKit/UIApplication.hpp"
#include "UIKit/UIDevice.hpp"
#include "UIKit/UIScreen.hpp"
#include "UIKit/UIStatusBar.hpp"

namespace {

using json = nlohmann::json;

std::string sharedContentDirectory() {
    const char* home = std::getenv("XDG_DATA_HOME");
    const std::string base = home && *home ? home : std::filesystem::temp_directory_path().string();
    return base + "/local-backend-tests/content-" + std::to_string(ContentGenerator::kFormat);
}

bool hasEvent(const std::string& id, const std::string& label) {
    for (const auto& r : UmengAnalytics::recordedEvents())
        if (r.eventId == id && r.label == label) return true;
    return false;
}
int countEvents(const std::string& id, const std::string& label) {
    int n = 0;
    for (const auto& r : UmengAnalytics::recordedEvents())
        if (r.eventId == id && r.label == label) ++n;
    return n;
}
// The labels of one event id, in order.
std::vector<std::string> labelsOf(const std::string& id) {
    std::vector<std::string> out;
    for (const auto& r : UmengAnalytics::recordedEvents())
        if (r.eventId == id) out.push_back(r.label);
    return out;
}

template <class T>
bool rootIs(const UIViewControllerPtr& navigation) {
    auto nav = std::dynamic_pointer_cast<UIBaseNavigationController>(navigation);
    return nav && !nav->viewControllers().empty() &&
           std::dynamic_pointer_cast<T>(nav->viewControllers().front()) != nullptr;
}

class StartUpTest : public ManualClockTest {
protected:
    void SetUp() override {
        ManualClockTest::SetUp();
        ASSERT_TRUE(AppContainer::setup(home.path().string()));
        resetProcess();
        UIDevice::currentDevice().reset();
        BuildSettings::clearOverrides();
        Scenario::clear();
        ATTrackingManager::reset();
        SKStoreReviewController::reset();
        UMessage::reset();
        UIScreen::mainScreen().setProfile(*UIScreen::profileNamed("x"));
        Reachability::setStatusOverride(ReachableViaWiFi);
        CTCellularData::setRestrictedStateOverride(kCTCellularDataNotRestricted);
        observer = NSNotificationCenter::defaultCenter().addObserverForName(
            "", nullptr, nullptr, [this](const NSNotification& n) {
                if (n.name == AppDelegate::kPausePlayNotification ||
                    n.name == AppDelegate::kContinuePlayNotification)
                    playNotifications.push_back(n.name);
            });
    }

    void TearDown() override {
        // Ads still up close, late answers land, then everything of this test goes.
        advance(20);
        RunLoop::main().drain();
        observer = NSNotificationCenter::Token();
        // The shared ad managers may still hold the main window: take every window of this run off screen.
        if (app)
            for (const auto& w :
                 {app->window, app->idfaWindow, app->popviewWindow, app->buadInterstitialWindow})
                if (w) w->setHidden(true);
        // The shared splash managers keep the root and window of their last show.
        ABUSplashAdMgr::sharedInstance()->showInWindow.reset();
        ABUSplashAdMgr::sharedInstance()->rootVC.reset();
        QVAdmobSplashMgr::shareInstance()->rootVC.reset();
        app.reset();
        UIApplication::sharedApplication().reset();
        WMNetworkAccessibity::resetSharedInstance();
        if (server) server->stop();
        server.reset();
        Reachability::setStatusOverride(std::nullopt);
        CTCellularData::setRestrictedStateOverride(std::nullopt);
        NetworkInterfaces::setWiFiAddressOverride(std::nullopt);
        UIStatusBar::setNetworkTypeOverride(std::nullopt);
        BuildSettings::clearOverrides();
        Scenario::clear();
        SVProgressHUD::reset();
        PublicUserInfo::getInfo().resetAll();
        NSUserDefaults::resetStandardUserDefaults();
        ManualClockTest::TearDown();
    }

    // What a new process starts with: nothing in memory, the installation on disk kept.
    void resetProcess() {
        app.reset();
        UIApplication::sharedApplication().reset();
        WMNetworkAccessibity::resetSharedInstance();
        AppDelegate::resetUserAgentFetchGuard();
        NSUserDefaults::resetStandardUserDefaults();
        PublicUserInfo::getInfo().resetAll();
        UmengAnalytics::clearRecordedEvents();
        SVProgressHUD::reset();
        playNotifications.clear();
        toasts.clear();
        lastToast.clear();
    }

    void startServer(std::vector<Fault> faults = {}, const std::string& configurationFile = "") {
        if (server) server->stop();
        BackendServer::Options options;
        options.dataDirectory = data.path().string();
        options.keysDirectory = std::string(wp_generated::kLocalSettingsDir);
        options.contentDirectory = sharedContentDirectory();
        options.content = ContentGenerator::Options::compact();
        options.faults = std::move(faults);
        options.configurationFile = configurationFile;
        options.quiet = true;
        server = std::make_unique<BackendServer>(options);
        std::string error;
        ASSERT_TRUE(server->start(&error)) << error;
        BuildSettings::setBackendOverride(server->baseURL());
    }

    void launch() {
        app = AppDelegate::create();
        UIApplication::sharedApplication().setDelegate(app);
        UIApplication::sharedApplication().launch();
        advance(0);
    }

    // Runs posted tasks (real I/O, the prompt's queue) until condition holds, the clock standing still.
    void waitUntil(const std::function<bool()>& condition) {
        ASSERT_TRUE(RunLoop::main().waitFor(condition, 20));
        advance(0);
    }
    // Lets other threads hand their work to the main queue and runs what is due in `seconds`.
    void settle(double seconds = 0) {
        for (int i = 0; i < 3; ++i) {
            RunLoop::main().waitFor([] { return false; }, 0.03);
            advance(0);
        }
        if (seconds > 0) advance(seconds);
    }

    bool launchScreenShown() const {
        return app && app->window &&
               std::dynamic_pointer_cast<QVLaunchViewController>(app->window->rootViewController()) !=
                   nullptr;
    }
    bool tabsShown() const {
        return app && app->tabBarVC && app->window->rootViewController() == app->tabBarVC;
    }
    static std::string toastText() {
        return SVProgressHUD::isVisible() ? SVProgressHUD::sharedView()->statusLabel()->text()
                                          : std::string();
    }
    // Runs the clock in steps of 0.1 s, noting every toast that appears.
    void watch(double seconds) {
        for (int i = 0; i < static_cast<int>(seconds * 10 + 0.5); ++i) {
            advance(0.1);
            const std::string text = toastText();
            if (!text.empty() && text != lastToast) toasts.push_back(text);
            lastToast = text;
        }
    }

    TempDir home;
    TempDir data;
    std::unique_ptr<BackendServer> server;
    AppDelegatePtr app;
    NSNotificationCenter::Token observer;
    std::vector<std::string> playNotifications;
    std::vector<std::string> toasts;
    std::string lastToast;
};

TEST_F(StartUpTest, FirstLaunchAsksForTrackingAppliesTheConfigurationAndEndsWithTheSplashAndToast) {
    startServer();
    launch();
    EXPECT_TRUE(launchScreenShown());
    EXPECT_TRUE(UIApplication::sharedApplication().isIdleTimerDisabled());
    EXPECT_TRUE(hasEvent("NewUserEvent", "新增用户"));
    EXPECT_FALSE(NSUserDefaults::standardUserDefaults().boolForKey(AppDelegate::kUserAlreadyComingKey));
    EXPECT_FALSE(UmengAnalytics::isStarted());

    // The first run watches only after 1 s and 2 s of activity: nothing before.
    settle(2.9);
    EXPECT_FALSE(app->hasRunStartUp());
    EXPECT_EQ(app->idfaWindow, nullptr);

    // Accessible: the user agent, the explainer over the launch screen, the prompt.
    settle(0.2);
    waitUntil([&] { return app->idfaWindow != nullptr; });
    EXPECT_EQ(app->idfaWindow->windowLevel(), 1);
    EXPECT_NE(std::dynamic_pointer_cast<IDFATrackViewController>(app->idfaWindow->rootViewController()),
              nullptr);
    EXPECT_TRUE(hasEvent("UmengTrackingEvent", "权限追踪弹框-展示"));
    EXPECT_FALSE(NSUserDefaults::standardUserDefaults()
                     .stringForKey("QVWebViewDefaultWebUserAgent")
                     .value_or("")
                     .empty());

    // The answer (allowed) opens the gate; the configuration arrives; the tabs replace the launch screen.
    waitUntil([&] { return tabsShown(); });
    EXPECT_EQ(ATTrackingManager::promptCount(), 1);
    EXPECT_TRUE(hasEvent("UmengTrackingEvent", "权限追踪弹框-获取权限"));
    EXPECT_TRUE(app->idfaWindow->isHidden());
    EXPECT_FALSE(NSUserDefaults::standardUserDefaults().stringForKey("QVSaveIdfaKey").value_or("").empty());
    auto& defaults = NSUserDefaults::standardUserDefaults();
    EXPECT_TRUE(defaults.boolForKey(AppDelegate::kNetworkAuthorizedKey));
    EXPECT_TRUE(defaults.boolForKey(AppDelegate::kConfigRequestedKey));
    EXPECT_FALSE(defaults.stringForKey(AppDelegate::kTokenKey).value_or("").empty());
    EXPECT_EQ(defaults.stringForKey(AppDelegate::kTokenKey), ToolMgr::getKleyClhainPlublicSlerviceTlolklen());
    EXPECT_TRUE(PublicUserInfo::getInfo().launchsplashaldpear);
    EXPECT_FALSE(PublicUserInfo::getInfo().buadAppId.empty());
    EXPECT_TRUE(UmengAnalytics::isStarted());
    EXPECT_TRUE(UMessage::isRegistered());
    EXPECT_EQ(UMessage::registeredTypes(), 7);
    ASSERT_EQ(app->tabBarVC->viewControllers().size(), 4u);
    EXPECT_TRUE(rootIs<SecondTabBarViewController>(app->tabBarVC->viewControllers()[0]));

    // The launch video covers the tabs for 2.4 s.
    ASSERT_NE(app->launchVideoAddIV, nullptr);
    EXPECT_EQ(app->launchVideoAddIV->superview().get(), app->tabBarVC->view().get());
    ASSERT_NE(app->launchVideoView, nullptr);
    EXPECT_FALSE(app->launchVideoView->videoURL.empty());
    EXPECT_TRUE(std::filesystem::exists(app->launchVideoView->videoURL)) << app->launchVideoView->videoURL;
    settle(2.3);
    EXPECT_NE(app->launchVideoAddIV, nullptr);
    EXPECT_TRUE(playNotifications.empty());
    advance(0.15);
    EXPECT_EQ(app->launchVideoAddIV, nullptr);
    EXPECT_EQ(app->launchVideoView, nullptr);

    // The configured launch splash (Pangle) is asked for, shows and closes by itself; then the toast.
    EXPECT_EQ(labelsOf("UserRequestEvent").back(), "开屏广告请求次数");
    ASSERT_FALSE(playNotifications.empty());
    EXPECT_EQ(playNotifications.front(), AppDelegate::kPausePlayNotification);
    settle(1);
    EXPECT_TRUE(hasEvent("umengQVBuadSplashKey", "N穿山甲广告_启动_有效展示"));
    EXPECT_EQ(SKStoreReviewController::requestCount(), 0);
    watch(10);
    EXPECT_EQ(playNotifications.back(), AppDelegate::kContinuePlayNotification);
    ASSERT_EQ(toasts.size(), 1u);
    EXPECT_EQ(toasts[0].rfind("发现", 0), 0u) << toasts[0];
    EXPECT_EQ(SKStoreReviewController::requestCount(), 1);
    EXPECT_EQ(countEvents("umengQVBuadSplashKey", "N穿山甲广告_启动_请求失败"), 0);
}

// However long the user reads the tracking prompt, the start-up waits for the answer: the monitor has
// decided, so its undecided-network fall-back no longer applies.
TEST_F(StartUpTest, AFirstLaunchStartsOnlyOnceTheTrackingPromptIsAnswered) {
    const struct {
        const char* answer;
        double after;  // seconds the prompt stays up
    } cases[] = {{"allowed", 1}, {"denied", 1}, {"allowed", 8}, {"denied", 8}};
    startServer();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.answer) + " after " + std::to_string(c.after) + " s");
        Scenario::set({{"tracking", {{"answer", c.answer}, {"delay", c.after}}}});
        launch();
        settle(3.1);
        waitUntil([&] { return ATTrackingManager::promptView() != nullptr; });
        // The prompt is up: nothing of the start-up until it is answered.
        for (double t = 0.1; t < c.after - 0.05; t += 0.1) {
            advance(0.1);
            ASSERT_NE(ATTrackingManager::promptView(), nullptr) << "at " << t << " s";
            ASSERT_FALSE(app->hasRunStartUp()) << "at " << t << " s";
            ASSERT_FALSE(tabsShown());
        }
        advance(0.2);
        EXPECT_EQ(ATTrackingManager::promptView(), nullptr);
        ATTrackingManager::waitUntilAnswersDelivered();
        waitUntil([&] { return tabsShown(); });

        const bool allowed = std::string(c.answer) == "allowed";
        EXPECT_EQ(NSUserDefaults::standardUserDefaults().stringForKey("QVSaveIdfaKey").has_value(), allowed);
        EXPECT_TRUE(NSUserDefaults::standardUserDefaults().boolForKey(AppDelegate::kNetworkAuthorizedKey));
        std::vector<std::string> order;
        for (const auto& r : UmengAnalytics::recordedEvents())
            if (r.eventId == "UmengTrackingEvent" ||
                (r.eventId == "UserRequestEvent" && r.label == "启动请求adconfig"))
                order.push_back(r.label);
        EXPECT_EQ(order, (std::vector<std::string>{"权限追踪弹框-展示",
                                                   allowed ? "权限追踪弹框-获取权限" : "权限追踪弹框-无权限",
                                                   "启动请求adconfig"}));
        settle(20);

        // The next row is a fresh installation.
        ATTrackingManager::reset();
        resetProcess();
        std::filesystem::remove_all(home.path());
        ASSERT_TRUE(AppContainer::setup(home.path().string()));
        NSUserDefaults::resetStandardUserDefaults();
    }
}

TEST_F(StartUpTest, SplashSwitchedOffOrFailingEndsInOneToastAndOneRatingRequest) {
    struct Case {
        const char* name;
        json ads;  // the scenario's "ads" section
    };
    const Case cases[] = {
        {"every network fails", {{"default", {{"outcome", "loadError"}, {"delay", 0.2}}}}},
        {"every network fills", {{"default", {{"outcome", "fill"}, {"delay", 0.2}, {"closeAfter", 1}}}}},
    };
    startServer();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Scenario::set({{"ads", c.ads}});
        NSUserDefaults::standardUserDefaults().setBool(true, AppDelegate::kNetworkAuthorizedKey);
        NSUserDefaults::standardUserDefaults().removeObjectForKey(ToolMgr::rateViewKey());
        SKStoreReviewController::reset();
        launch();
        // Authorised by an earlier launch: the start-up steps run at once.
        waitUntil([&] { return tabsShown(); });
        watch(2.4 + 20);
        EXPECT_EQ(SKStoreReviewController::requestCount(), 1);
        EXPECT_EQ(std::count(playNotifications.begin(), playNotifications.end(),
                             std::string(AppDelegate::kContinuePlayNotification)),
                  1);
        // The toast's number (5 to 9) came with the close or the fall-back.
        ASSERT_EQ(toasts.size(), 1u);
        const std::string& last = toasts.back();
        ASSERT_EQ(last.size(), std::string("发现5张新壁纸").size());
        const int n = last[6] - '0';
        EXPECT_GE(n, 5);
        EXPECT_LE(n, 9);
        resetProcess();
    }
}

TEST_F(StartUpTest, SecondLaunchIsAReturningUserStartsAtOnceAndAsksNothing) {
    startServer();
    launch();
    settle(3.1);
    waitUntil([&] { return tabsShown(); });
    settle(20);
    UIApplication::sharedApplication().terminate();
    const int prompts = ATTrackingManager::promptCount();

    resetProcess();
    launch();
    EXPECT_TRUE(hasEvent("OldUserEvent", "活跃用户"));
    EXPECT_FALSE(hasEvent("NewUserEvent", "新增用户"));
    // The stored authorisation starts the steps at once, before the monitor has said anything.
    EXPECT_TRUE(app->hasRunStartUp());
    waitUntil([&] { return tabsShown(); });
    // A later accessible report stores YES, runs the (finished) tracking flow's report, starts nothing more.
    settle(3.5);
    EXPECT_EQ(ATTrackingManager::promptCount(), prompts);
    EXPECT_EQ(app->idfaWindow, nullptr);
    EXPECT_EQ(countEvents("UserRequestEvent", "启动请求adconfig"), 1);
}

TEST_F(StartUpTest, ThePerLaunchFlagsAreClearedWhenTheStartUpStepsRun) {
    const char* const flags[] = {
        "SettingLivepaperUserDefault",
        "DownloadLivepaperUserDefault",
        "SettingStaticpaperUserDefault",
        "DownloadStaticpaperUserDefault",
        "CoupleGroupDownUserDefault",
        "AvatarDownUserDefault",
        "CheckNewVersionUserDefault",
        "AlbumMakeLivepaperUnlonckUserDefault",
        // Reset with them: a share screen left up when a run was killed must not mute the next one's
        // foreground splash.
        "ComingShareVCUserDefault",
    };
    auto setAll = [&] {
        for (const char* flag : flags) NSUserDefaults::standardUserDefaults().setBool(true, flag);
    };
    auto expectAll = [&](bool value) {
        for (const char* flag : flags) {
            SCOPED_TRACE(flag);
            EXPECT_EQ(NSUserDefaults::standardUserDefaults().boolForKey(flag), value);
        }
    };
    // Every switch off, the version check's among them: no screen sets a flag again afterwards.
    const std::string file = (data.path() / "config.json").string();
    std::ofstream(file) << json{{"addInfoVos", json::array()}, {"addConfigs", json::array()}}.dump();
    startServer({}, file);

    // First launch: the steps wait for the monitor and the tracking prompt, and the flags with them.
    setAll();
    launch();
    expectAll(true);
    settle(3.1);
    waitUntil([&] { return tabsShown(); });
    expectAll(false);
    settle(20);

    // A later launch, authorised before: the steps, and with them the resets, run within the launch.
    resetProcess();
    setAll();
    app = AppDelegate::create();
    UIApplication::sharedApplication().setDelegate(app);
    UIApplication::sharedApplication().launch();
    EXPECT_TRUE(app->hasRunStartUp());
    expectAll(false);
    waitUntil([&] { return tabsShown(); });
}

TEST_F(StartUpTest, AFailedConfigurationStillBuildsTheTabsAndTakesTheSplashClosePath) {
    // The public-service calls fail; the content the home page asks for still comes.
    startServer({*Fault::parse("/common/*:error:500")});
    NSUserDefaults::standardUserDefaults().setBool(true, AppDelegate::kNetworkAuthorizedKey);
    launch();
    waitUntil([&] { return tabsShown(); });
    auto& defaults = NSUserDefaults::standardUserDefaults();
    EXPECT_FALSE(defaults.boolForKey(AppDelegate::kConfigRequestedKey));
    EXPECT_FALSE(PublicUserInfo::getInfo().launchsplashaldpear);
    EXPECT_TRUE(rootIs<SecondTabBarViewController>(app->tabBarVC->viewControllers()[0]));
    EXPECT_TRUE(rootIs<FirstTabBarViewController>(app->tabBarVC->viewControllers()[1]));
    EXPECT_NE(app->launchVideoView, nullptr);

    // Switch off: no pause, the close path 2.4 s after the tabs.
    watch(2.5);
    EXPECT_EQ(playNotifications, std::vector<std::string>{AppDelegate::kContinuePlayNotification});
    EXPECT_EQ(SKStoreReviewController::requestCount(), 1);
    ASSERT_EQ(toasts.size(), 1u);
    EXPECT_EQ(toasts[0].rfind("发现", 0), 0u) << toasts[0];
    EXPECT_FALSE(hasEvent("UserRequestEvent", "开屏广告请求次数"));
}

TEST_F(StartUpTest, AHostileConfigurationAnswerIsAFailedRequestAndTheLaunchGoesOn) {
    // The public service on a server of its own, answering as a hostile one would; the content still
    // comes from the backend.
    enum class Answer { Nested, Oversized, Trickled };
    std::atomic<Answer> answer{Answer::Nested};
    std::atomic<int> asked{0};
    LoopbackServer publicService;
    publicService.server.Post(R"(.*)", [&](const httplib::Request&, httplib::Response& response) {
        ++asked;
        switch (answer.load()) {
            case Answer::Nested:
                response.set_content(
                    R"({"code":0,"data":)" + std::string(10000, '[') + std::string(10000, ']') + "}",
                    "application/json");
                break;
            case Answer::Oversized:
                // Past the largest JSON answer the settings allow.
                response.set_content(
                    R"({"code":0,"data":")" +
                        std::string(std::size_t(BuildSettings::number("maxJSONAnswerBytes", 0)), 'x') +
                        R"("})",
                    "application/json");
                break;
            case Answer::Trickled:
                response.set_chunked_content_provider(
                    "application/json", [](size_t offset, httplib::DataSink& sink) {
                        if (offset >= 400) {
                            sink.done();
                            return true;
                        }
                        std::this_thread::sleep_for(std::chrono::milliseconds(50));
                        return sink.write(offset == 0 ? "{" : " ", 1);
                    });
                break;
        }
    });
    publicService.start();
    startServer();

    // The failure reason logged names what went wrong, so each row is failed for its own cause.
    const struct {
        const char* name;
        Answer answer;
        const char* reason;
    } cases[] = {
        {"nested 10,000 levels", Answer::Nested, "nested too deeply"},
        {"past the size limit", Answer::Oversized, "larger than the"},
        {"trickled past the deadline", Answer::Trickled, "timed out"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        answer = c.answer;
        asked = 0;
        BuildSettings::setOverride("commonApiBase", publicService.url("/common"));
        // Far below the real deadline, so that the trickle costs half a second; bytes come every 50 ms.
        if (c.answer == Answer::Trickled) BuildSettings::setOverride("requestDeadline", "0.5");
        NSUserDefaults::standardUserDefaults().setBool(true, AppDelegate::kNetworkAuthorizedKey);
        NSUserDefaults::standardUserDefaults().setBool(true, AppDelegate::kConfigRequestedKey);
        launch();
        waitUntil([&] { return tabsShown(); });
        EXPECT_GE(asked.load(), 1);
        std::vector<std::string> reasons;
        for (const auto& r : UmengAnalytics::recordedEvents())
            if (r.eventId == "umengAdconfigFailReason") reasons.push_back(r.label);
        ASSERT_EQ(reasons.size(), 1u);
        EXPECT_NE(reasons[0].find(c.reason), std::string::npos) << reasons[0];
        EXPECT_FALSE(NSUserDefaults::standardUserDefaults().boolForKey(AppDelegate::kConfigRequestedKey));
        EXPECT_FALSE(PublicUserInfo::getInfo().launchsplashaldpear);
        EXPECT_TRUE(rootIs<SecondTabBarViewController>(app->tabBarVC->viewControllers()[0]));
        EXPECT_NE(app->launchVideoView, nullptr);
        advance(2.5);
        resetProcess();
    }
}

TEST_F(StartUpTest, TheConfigurationDecidesWhichScreenSitsUnderTheFirstTab) {
    for (bool staticFirst : {false, true}) {
        SCOPED_TRACE(staticFirst);
        const std::string file = (data.path() / "config.json").string();
        {
            json config = {
                {"addInfoVos", json::array()},
                {"addConfigs",
                 json::array(
                     {{{"zone", "isfirsttabbarpear"}, {"disflag", staticFirst ? 1 : 0}, {"addType", 0}}})}};
            std::ofstream(file) << config.dump();
        }
        startServer({}, file);
        NSUserDefaults::standardUserDefaults().setBool(true, AppDelegate::kNetworkAuthorizedKey);
        launch();
        waitUntil([&] { return tabsShown(); });
        const auto& tabs = app->tabBarVC->viewControllers();
        ASSERT_EQ(tabs.size(), 4u);
        EXPECT_EQ(rootIs<FirstTabBarViewController>(tabs[0]), staticFirst);
        EXPECT_EQ(rootIs<SecondTabBarViewController>(tabs[1]), staticFirst);
        EXPECT_EQ(tabs[0]->tabBarItem()->title(), "首页");
        EXPECT_EQ(tabs[1]->tabBarItem()->title(), "静图");
        settle(2.4);
        resetProcess();
    }
}

TEST_F(StartUpTest, ARestrictedNetworkStartsOnceAndALaterAccessibleReportOnlyRecordsIt) {
    startServer();
    Reachability::setStatusOverride(NotReachable);
    CTCellularData::setRestrictedStateOverride(kCTCellularDataRestricted);
    NetworkInterfaces::setWiFiAddressOverride("192.168.1.20");
    launch();
    settle(3.1);
    waitUntil([&] { return tabsShown(); });
    auto& defaults = NSUserDefaults::standardUserDefaults();
    EXPECT_FALSE(defaults.boolForKey(AppDelegate::kNetworkAuthorizedKey));
    EXPECT_EQ(ATTrackingManager::promptCount(), 0);

    // The network is allowed: the tracking flow runs now, the gate records YES and starts nothing.
    Reachability::setStatusOverride(ReachableViaWiFi);
    settle(Reachability::kPollInterval + 0.1);
    waitUntil([&] { return defaults.boolForKey(AppDelegate::kNetworkAuthorizedKey); });
    EXPECT_EQ(ATTrackingManager::promptCount(), 1);
    EXPECT_EQ(countEvents("UserRequestEvent", "启动请求adconfig"), 1);
}

TEST_F(StartUpTest, AMonitorThatDecidesNothingStartsFiveSecondsAfterItsFirstCheck) {
    startServer();
    NSUserDefaults::standardUserDefaults().setBool(true, WMNetworkAccessibity::kRunFlagKey);
    Reachability::setStatusOverride(NotReachable);
    CTCellularData::setRestrictedStateOverride(kCTCellularDataRestricted);
    NetworkInterfaces::setWiFiAddressOverride("");
    UIStatusBar::setNetworkTypeOverride(UIStatusBarNetworkType::None);
    launch();
    settle(4.9);
    EXPECT_FALSE(app->hasRunStartUp());
    EXPECT_TRUE(launchScreenShown());
    settle(0.2);
    EXPECT_TRUE(app->hasRunStartUp());
    waitUntil([&] { return tabsShown(); });
    // Nothing was decided, so nothing is recorded for the next launch.
    EXPECT_FALSE(
        NSUserDefaults::standardUserDefaults().objectForKey(AppDelegate::kNetworkAuthorizedKey).has_value());
}

}  // namespace
