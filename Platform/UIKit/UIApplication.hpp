#pragma once
// UIApplication: the process's application object. The host drives its life (launch, background,
// foreground, termination), which it reports to the delegate and as notifications with the
// platform's names; opening another application's URL is a recorded hand-off.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Foundation/NSError.hpp"

class UIApplication;
class UIWindow;

enum class UIApplicationState { Active, Inactive, Background };

inline constexpr const char* UIApplicationDidFinishLaunchingNotification =
    "UIApplicationDidFinishLaunchingNotification";
inline constexpr const char* UIApplicationWillResignActiveNotification =
    "UIApplicationWillResignActiveNotification";
inline constexpr const char* UIApplicationDidEnterBackgroundNotification =
    "UIApplicationDidEnterBackgroundNotification";
inline constexpr const char* UIApplicationWillEnterForegroundNotification =
    "UIApplicationWillEnterForegroundNotification";
inline constexpr const char* UIApplicationDidBecomeActiveNotification =
    "UIApplicationDidBecomeActiveNotification";
inline constexpr const char* UIApplicationWillTerminateNotification =
    "UIApplicationWillTerminateNotification";

// Keys of the open-URL options.
inline constexpr const char* UIApplicationOpenURLOptionsSourceApplicationKey =
    "UIApplicationOpenURLOptionsSourceApplicationKey";
using UIApplicationOpenURLOptions = std::map<std::string, std::string>;

inline constexpr const char* NSUserActivityTypeBrowsingWeb = "NSUserActivityTypeBrowsingWeb";
class NSUserActivity {
public:
    std::string activityType;
    std::optional<std::string> webpageURL;
    nlohmann::json userInfo = nlohmann::json::object();
};

// The application delegate's entry points; every one has a default that does nothing.
class UIApplicationDelegate {
public:
    virtual ~UIApplicationDelegate() = default;
    virtual bool applicationDidFinishLaunchingWithOptions(UIApplication& application,
                                                          const nlohmann::json& launchOptions) {
        return true;
    }
    virtual void applicationWillResignActive(UIApplication& application) {}
    virtual void applicationDidEnterBackground(UIApplication& application) {}
    virtual void applicationWillEnterForeground(UIApplication& application) {}
    virtual void applicationDidBecomeActive(UIApplication& application) {}
    virtual void applicationWillTerminate(UIApplication& application) {}
    virtual bool applicationOpenURLOptions(UIApplication& application, const std::string& url,
                                           const UIApplicationOpenURLOptions& options) {
        return false;
    }
    virtual bool applicationContinueUserActivityRestorationHandler(
        UIApplication& application, const NSUserActivity& activity,
        std::function<void(const std::vector<std::string>& restorableObjects)> restorationHandler) {
        return false;
    }
    virtual void applicationDidRegisterForRemoteNotificationsWithDeviceToken(UIApplication& application,
                                                                             const std::string& deviceToken) {
    }
    virtual void applicationDidFailToRegisterForRemoteNotificationsWithError(UIApplication& application,
                                                                             const NSError& error) {}
    virtual void applicationDidReceiveRemoteNotificationFetchCompletionHandler(
        UIApplication& application, const nlohmann::json& userInfo,
        std::function<void(int result)> completionHandler) {
        if (completionHandler) completionHandler(0);
    }
};
using UIApplicationDelegatePtr = std::shared_ptr<UIApplicationDelegate>;

class UIApplication {
public:
    static UIApplication& sharedApplication();

    // The application keeps its delegate for the whole run, as UIApplicationMain does.
    const UIApplicationDelegatePtr& delegate() const { return delegate_; }
    void setDelegate(UIApplicationDelegatePtr delegate) { delegate_ = std::move(delegate); }

    UIApplicationState applicationState() const { return state_; }
    bool isIdleTimerDisabled() const { return idleTimerDisabled_; }
    void setIdleTimerDisabled(bool disabled) { idleTimerDisabled_ = disabled; }
    long applicationIconBadgeNumber = 0;
    UIWindow* keyWindow() const;
    std::vector<UIWindow*> windows() const;

    // The host's side: the life of the process. Each step happens only from the state it follows
    // (a second enterBackground does nothing).
    void launch(const nlohmann::json& launchOptions = nlohmann::json::object());
    void enterBackground();
    void enterForeground();
    // Reports termination; the host then stops (terminationHandler).
    void terminate();
    std::function<void()> terminationHandler;
    bool isTerminated() const { return terminated_; }

    // Another application opens one of ours (the host's open-url).
    bool deliverOpenURL(const std::string& url, const UIApplicationOpenURLOptions& options = {});
    bool deliverUserActivity(const NSUserActivity& activity);

    // Hand-offs to other applications. A URL opens when its scheme belongs to the system (web, the
    // settings, the store, the photos app) or the scenario's "apps" section lists it as installed:
    // {"apps": {"weixin": true, "mqq": false}} or {"apps": {"schemes": ["weixin"]}}.
    bool canOpenURL(const std::string& url) const;
    // Records the hand-off and answers on the main queue.
    void openURL(const std::string& url, const UIApplicationOpenURLOptions& options = {},
                 std::function<void(bool success)> completionHandler = nullptr);

    // Answers the delegate on the main queue with a device token.
    void registerForRemoteNotifications();
    bool isRegisteredForRemoteNotifications() const { return registeredForPush_; }

    // Back to a fresh, not yet launched application (between tests).
    void reset();

private:
    UIApplication() = default;
    void post(const char* name);

    UIApplicationDelegatePtr delegate_;
    UIApplicationState state_ = UIApplicationState::Inactive;
    bool launched_ = false;
    bool terminated_ = false;
    bool idleTimerDisabled_ = false;
    bool registeredForPush_ = false;
};
