/*
 * Keeps the application's life as a small state machine driven from outside, and answers whether
 * URLs of other applications can open. Each step checks the flags and state, then tells the
 * delegate before posting the matching notification. launch has to come first, as the background
 * and foreground steps do nothing without it, and terminate shuts them off again until reset.
 * Answers to openURL and to push registration arrive later, on the main queue.
 */
#include "UIKit/UIApplication.hpp"

#include <algorithm>

#include "Foundation/DispatchQueue.hpp"
#include "Foundation/HandOff.hpp"
#include "Foundation/NSNotificationCenter.hpp"
#include "Foundation/NSStringUtils.hpp"
#include "Foundation/Scenario.hpp"
#include "UIKit/UIWindow.hpp"

namespace {
// Schemes of the system's own applications, which are always there.
const char* const kSystemSchemes[] = {
    "http",          "https",           "app-settings", "app-prefs", "itms-apps", "itms-appss",
    "itms-services", "photos-redirect", "mailto",       "tel",       "sms"};

std::string schemeOf(const std::string& url) {
    const auto colon = url.find(':');
    if (colon == std::string::npos || colon == 0) return {};
    const std::string scheme = lowercaseString(url.substr(0, colon));
    for (char c : scheme)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.')) return {};
    return scheme;
}
}  // namespace

UIApplication& UIApplication::sharedApplication() {
    static UIApplication application;
    return application;
}

UIWindow* UIApplication::keyWindow() const {
    return UIWindow::keyWindow();
}

std::vector<UIWindow*> UIApplication::windows() const {
    return UIWindow::windows();
}

// Passes the application as the notification's object, so observers can tell the sender.
void UIApplication::post(const char* name) {
    NSNotificationCenter::defaultCenter().postNotificationName(name, this);
}

// Runs once until reset. The state is Inactive while the delegate finishes launching and Active
// before it hears of becoming active. The delegate must be set beforehand to get these calls, and
// the value it returns is not used.
void UIApplication::launch(const nlohmann::json& launchOptions) {
    if (launched_) return;
    launched_ = true;
    state_ = UIApplicationState::Inactive;
    if (delegate_) delegate_->applicationDidFinishLaunchingWithOptions(*this, launchOptions);
    post(UIApplicationDidFinishLaunchingNotification);
    state_ = UIApplicationState::Active;
    if (delegate_) delegate_->applicationDidBecomeActive(*this);
    post(UIApplicationDidBecomeActiveNotification);
}

void UIApplication::enterBackground() {
    if (!launched_ || terminated_ || state_ == UIApplicationState::Background) return;
    // Resigning is reported while the state still reads Active; it changes to Background before
    // the second pair of reports.
    if (state_ == UIApplicationState::Active) {
        if (delegate_) delegate_->applicationWillResignActive(*this);
        post(UIApplicationWillResignActiveNotification);
    }
    state_ = UIApplicationState::Background;
    if (delegate_) delegate_->applicationDidEnterBackground(*this);
    post(UIApplicationDidEnterBackgroundNotification);
}

// The will-enter reports still see Background; the state then goes straight to Active.
void UIApplication::enterForeground() {
    if (!launched_ || terminated_ || state_ != UIApplicationState::Background) return;
    if (delegate_) delegate_->applicationWillEnterForeground(*this);
    post(UIApplicationWillEnterForegroundNotification);
    state_ = UIApplicationState::Active;
    if (delegate_) delegate_->applicationDidBecomeActive(*this);
    post(UIApplicationDidBecomeActiveNotification);
}

void UIApplication::terminate() {
    if (terminated_) return;
    // Set before the reports, so a delegate that calls terminate again gets no second round. The
    // handler comes last, after the delegate and observers have had their turn.
    terminated_ = true;
    if (delegate_) delegate_->applicationWillTerminate(*this);
    post(UIApplicationWillTerminateNotification);
    if (terminationHandler) terminationHandler();
}

bool UIApplication::deliverOpenURL(const std::string& url, const UIApplicationOpenURLOptions& options) {
    return delegate_ && delegate_->applicationOpenURLOptions(*this, url, options);
}

// The restoration handler passed is null, so a delegate has to test it before calling it.
bool UIApplication::deliverUserActivity(const NSUserActivity& activity) {
    return delegate_ &&
           delegate_->applicationContinueUserActivityRestorationHandler(*this, activity, nullptr);
}

bool UIApplication::canOpenURL(const std::string& url) const {
    const std::string scheme = schemeOf(url);
    if (scheme.empty()) return false;
    if (std::find(std::begin(kSystemSchemes), std::end(kSystemSchemes), scheme) != std::end(kSystemSchemes))
        return true;
    // A boolean entry named after the scheme decides at once, even against the list: {"mqq":
    // false, "schemes": ["mqq"]} answers false. Entries of other types are passed over, and case
    // does not matter in either form.
    const nlohmann::json apps = Scenario::section("apps");
    for (const auto& [key, value] : apps.items()) {
        if (lowercaseString(key) == scheme && value.is_boolean()) return value.get<bool>();
    }
    if (auto it = apps.find("schemes"); it != apps.end() && it->is_array()) {
        for (const auto& s : *it)
            if (s.is_string() && lowercaseString(s.get<std::string>()) == scheme) return true;
    }
    return false;
}

void UIApplication::openURL(const std::string& url, const UIApplicationOpenURLOptions&,
                            std::function<void(bool success)> completionHandler) {
    // Decided now and carried into the closure, so a later change of scenario does not alter the
    // answer. A refused URL is not recorded, but its completion handler still runs, with false.
    const bool success = canOpenURL(url);
    if (success) HandOff::record(url);
    if (completionHandler)
        DispatchQueue::main()->async([completionHandler, success] { completionHandler(success); });
}

void UIApplication::registerForRemoteNotifications() {
    registeredForPush_ = true;
    // Capturing this is sound because the one application object lives until the process exits.
    // The delegate is looked up when the task runs, so one set after the call is still told.
    DispatchQueue::main()->async([this] {
        // A fixed token: the push stand-in knows the device by it.
        if (delegate_)
            delegate_->applicationDidRegisterForRemoteNotificationsWithDeviceToken(
                *this, "5f2a0c3e9b7d41c8a6e0f4b2d9c7a1e35f2a0c3e9b7d41c8a6e0f4b2d9c7a1e3");
    });
}

// Clears the fields without any report to the delegate or observers. Tasks already queued still
// run, and find no delegate unless a new one has been set.
void UIApplication::reset() {
    delegate_ = nullptr;
    state_ = UIApplicationState::Inactive;
    launched_ = terminated_ = idleTimerDisabled_ = registeredForPush_ = false;
    applicationIconBadgeNumber = 0;
    terminationHandler = nullptr;
}
