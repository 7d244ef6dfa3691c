/*
 * Keeps the last registered id and link as process-wide state and judges incoming addresses
 * against them. initWithAppId fills that state; until it has run, no address is recognised.
 * CallbackURL reduces an address to an action, which decides whether it is a login answer.
 */
#include "SDKs/TencentOAuth.hpp"

#include <mutex>

#include "Foundation/BuildSettings.hpp"
#include "Foundation/NSStringUtils.hpp"
#include "SDKs/CallbackURL.hpp"

namespace {

// Not recursive: registeredAppId, universalLinkBase and noteHandled lock it themselves, so they
// must not be called while it is held.
std::mutex gMutex;
std::string gAppId;
std::string gUniversalLink;
std::vector<std::string> gHandled;

bool isDigits(const std::string& text) {
    if (text.empty()) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

std::optional<CallbackURL> parseQQUniversalLink(const std::string& url) {
    const std::string appId = TencentOAuth::registeredAppId();
    std::string base = TencentOAuth::universalLinkBase();
    if (appId.empty() || base.empty()) return std::nullopt;
    if (base.back() != '/') base += '/';
    return CallbackURL::parseUniversalLink(url, base + "qq_conn/" + appId);
}

// Accepts "qzapp" and "QZApp/x" but not "qzapplication", since a longer action needs the slash.
bool isLoginAction(const std::string& action) {
    const std::string lower = lowercaseString(action);
    return lower == "qzapp" || hasPrefix(lower, "qzapp/");
}

void noteHandled(const std::string& url) {
    std::lock_guard lock(gMutex);
    gHandled.push_back(url);
}

}  // namespace

std::shared_ptr<TencentOAuth> TencentOAuth::initWithAppId(const std::string& appId,
                                                          const std::string& universalLink,
                                                          const TencentSessionDelegatePtr& delegate) {
    // Checked before anything is stored, so a refused id leaves the earlier registration in place.
    if (!isDigits(appId)) return nullptr;
    auto oauth = std::make_shared<TencentOAuth>(appId, universalLink);
    // Held weakly: the caller must keep the delegate alive.
    oauth->sessionDelegate = delegate;
    std::lock_guard lock(gMutex);
    gAppId = appId;
    gUniversalLink = universalLink;
    return oauth;
}

bool TencentOAuth::CanHandleOpenURL(const std::string& url) {
    const std::string appId = registeredAppId();
    if (appId.empty()) return false;
    const auto parsed = CallbackURL::parse(url);
    return parsed && parsed->scheme == "tencent" + appId && isLoginAction(parsed->action);
}

bool TencentOAuth::HandleOpenURL(const std::string& url) {
    // Noted before the check, so refused addresses are listed too.
    noteHandled(url);
    return CanHandleOpenURL(url);
}

bool TencentOAuth::CanHandleUniversalLink(const std::string& url) {
    // Any action under the prefix will do here, so this can be true where HandleUniversalLink
    // returns false.
    return parseQQUniversalLink(url).has_value();
}

bool TencentOAuth::HandleUniversalLink(const std::string& url) {
    noteHandled(url);
    const auto parsed = parseQQUniversalLink(url);
    return parsed && isLoginAction(parsed->action);
}

std::string TencentOAuth::registeredAppId() {
    std::lock_guard lock(gMutex);
    return gAppId;
}

std::string TencentOAuth::universalLinkBase() {
    {
        // The inner scope releases the lock before the build settings are read. An empty link
        // counts as none given.
        std::lock_guard lock(gMutex);
        if (!gUniversalLink.empty()) return gUniversalLink;
    }
    return BuildSettings::string("universalLinkBase");
}

std::vector<std::string> TencentOAuth::handledURLs() {
    std::lock_guard lock(gMutex);
    return gHandled;
}

void TencentOAuth::reset() {
    std::lock_guard lock(gMutex);
    gAppId.clear();
    gUniversalLink.clear();
    gHandled.clear();
}
