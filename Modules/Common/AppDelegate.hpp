#pragma once
// The application delegate: takes the process from launch to the four-tab frame (launch screen,
// network-permission gate, tracking flow, the configuration request once per launch, SDK starts, tabs,
// launch video, splash dispatch), and handles the foreground splash, termination, incoming URLs and
// universal links, push hand-over and the extra windows.

#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "Common/UIBaseTabBarViewController.hpp"
#include "Common/WallpapersPlayVideoView.hpp"
#include "Foundation/RunLoop.hpp"
#include "SDKs/UNUserNotificationCenter.hpp"
#include "UIKit/UIApplication.hpp"
#include "UIKit/UIImageView.hpp"
#include "UIKit/UIWindow.hpp"

class AppDelegate;
using AppDelegatePtr = std::shared_ptr<AppDelegate>;

class AppDelegate : public UIApplicationDelegate,
                    public UNUserNotificationCenterDelegate,
                    public std::enable_shared_from_this<AppDelegate> {
public:
    static AppDelegatePtr create() { return std::make_shared<AppDelegate>(); }
    // The application's delegate when it is an AppDelegate, else null.
    static AppDelegatePtr shared();

    std::shared_ptr<UIWindow> window;
    std::shared_ptr<UIWindow> idfaWindow;
    std::shared_ptr<UIWindow> buadInterstitialWindow;
    std::shared_ptr<UIWindow> popviewWindow;
    UIBaseTabBarViewControllerPtr tabBarVC;
    nlohmann::json launchOptions = nlohmann::json::object();
    UIImageViewPtr launchVideoAddIV;
    WallpapersPlayVideoViewPtr launchVideoView;

    // --- Start-up ------------------------------------------------------------------------------------
    bool applicationDidFinishLaunchingWithOptions(UIApplication& application,
                                                  const nlohmann::json& launchOptions) override;
    void getAppServiceGetNetworkAuthorizedStatusWithBlock(std::function<void(bool authorized)> block);
    // The gate: stores the authorisation and runs the start-up steps once per process. Any thread.
    void startUpGate(bool authorized);
    bool hasRunStartUp() const { return hasRun_.load(); }
    void haveNetworkAuthorizedRequest();
    static void setAppLaunchInitSomethingData();
    // The configuration request and the reading of its answer; block may be empty.
    static void psusbslsiscsSsesrsvsiscsesCsosnsfsisgsNsetworkRequestWithBlock(
        std::function<void(bool)> block);
    // Applies a decrypted configuration answer (the request's success path).
    static void applyConfigurationAnswer(const nlohmann::json& answer);
    void sdkStartsAndScreens();
    void registerUM();
    void umengPushInitWithLaunchOptions(const nlohmann::json& options);
    void initAndLoadAdmobAD();
    void initBuadInit();
    void initGdtSDK();
    void initABUAd();
    void createUI();

    // Seconds after the monitor's first check after which the start-up runs as if the network were
    // accessible, unless the monitor has reported accessible or restricted by then.
    static constexpr double kUndecidedNetworkWait = 5.0;

    // --- Tracking ------------------------------------------------------------------------------------
    bool judgeNeedIDFATracking();
    void packageIDFAATTrackingWithCompleteBlock(std::function<void(bool)> done);
    void getUserAgentCompletionHandler(std::function<void(bool storedAlready)> done);
    void requestIDFACompletionHandler(std::function<void(bool allowed)> done);
    static void saveDeviceIDFA();
    static std::shared_ptr<UIWindow> getIDFAWindow();
    static void hiddenIDFAWindow();
    // Whether the tracking prompt exists on this system version (14 and later).
    static bool systemHasTrackingPrompt();
    // Tests: lets the next process-like run fetch the user agent again.
    static void resetUserAgentFetchGuard();

    // --- Launch video and splash ---------------------------------------------------------------------
    static constexpr double kLaunchVideoSeconds = 2.4;
    static constexpr double kMediationSplashDelay = 0.3;
    void startScreen();
    void addLaunchImageForSleepToLoad();
    void launchScreenVideo();
    void endLaunchVideo();
    // The launch video's file: the bundle's "startscreen.mp4", else the one the build generated.
    static std::string launchVideoPath();
    void showSatrtOrBgAD(bool isStart);
    void launchSplashClose();
    void launchSplashFail();
    void launchSplashAdmob();
    void bgSplashClose();
    void bgSplashFail();
    void bgSplashAdmob();

    // --- Lifecycle, URLs, push, windows --------------------------------------------------------------
    bool applicationOpenURLOptions(UIApplication& application, const std::string& url,
                                   const UIApplicationOpenURLOptions& options) override;
    bool handleOpenURL(const std::string& url);
    bool applicationContinueUserActivityRestorationHandler(
        UIApplication& application, const NSUserActivity& activity,
        std::function<void(const std::vector<std::string>&)> restorationHandler) override;
    void applicationWillEnterForeground(UIApplication& application) override;
    void applicationWillTerminate(UIApplication& application) override;
    // Removes every ".mvid" file or folder anywhere under tmp, at termination only: what a killed run
    // had stays until the next termination.
    static void deleteMVIDFile();
    void applicationDidReceiveRemoteNotificationFetchCompletionHandler(
        UIApplication& application, const nlohmann::json& userInfo,
        std::function<void(int result)> completionHandler) override;
    void userNotificationCenterWillPresentNotificationWithCompletionHandler(
        UNUserNotificationCenter& center, const UNNotification& notification,
        std::function<void(UNNotificationPresentationOptions options)> completionHandler) override;
    void userNotificationCenterDidReceiveNotificationResponseWithCompletionHandler(
        UNUserNotificationCenter& center, const UNNotificationResponse& response,
        std::function<void()> completionHandler) override;
    static std::shared_ptr<UIWindow> getInterstitialWindow();
    std::shared_ptr<UIWindow> getPopViewWindow();
    void addAutoWallpaper() {}

    // Keys and names.
    static constexpr const char* kNetworkAuthorizedKey = "isGetNetworkAuthorized";
    static constexpr const char* kUserAlreadyComingKey = "userAleradyComing";
    static constexpr const char* kPaperDetailKey = "isPaperDetailUserDefault";
    static constexpr const char* kConfigRequestedKey = "adConfigIsRequestUserDefault";
    static constexpr const char* kTokenKey = "UserDefaultTokenKey";
    static constexpr const char* kComingShareKey = "ComingShareVCUserDefault";
    static constexpr const char* kPausePlayNotification = "notificationNamePausePlay";
    static constexpr const char* kContinuePlayNotification = "notificationNameContinusePlay";

    ~AppDelegate() override;

private:
    void armUndecidedNetworkFallback();
    void networkDecided();
    void cancelUndecidedNetworkFallback();
    std::atomic<bool> hasRun_{false};
    bool networkDecided_ = false;  // main thread
    std::atomic<RunLoop::TimerId> undecidedTimer_{0};
    std::shared_ptr<void> userAgentWebView_;
};
