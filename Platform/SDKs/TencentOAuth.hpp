#pragma once
// The QQ SDK's login object. Creating one registers the QQ application id for the process, which the
// QQ API interface needs to send; the object itself starts no login here, so a login answer that
// comes back is accepted with no one to report to. It also recognises QQ's call-back addresses:
//   tencent<appId>://qzapp/…                      a login answer (HandleOpenURL)
//   <universal-link base>qq_conn/<appId>[/…]      QQ's universal links (CanHandleUniversalLink);
//                                                 …/qzapp/… is a login answer (HandleUniversalLink)
// The universal-link base is the one given at creation, else the build's universalLinkBase.

#include <memory>
#include <string>
#include <vector>

class TencentOAuth;

class TencentSessionDelegate {
public:
    virtual ~TencentSessionDelegate() = default;
    virtual void tencentDidLogin() {}
    virtual void tencentDidNotLogin(bool cancelled) {}
    virtual void tencentDidNotNetWork() {}
    virtual bool tencentNeedPerformIncrAuth(TencentOAuth& tencentOAuth,
                                            const std::vector<std::string>& permissions) {
        return true;
    }
    virtual bool tencentNeedPerformReAuth(TencentOAuth& tencentOAuth) { return true; }
};
using TencentSessionDelegatePtr = std::shared_ptr<TencentSessionDelegate>;

class TencentOAuth {
public:
    // Null for an empty id or one other than digits.
    static std::shared_ptr<TencentOAuth> initWithAppId(const std::string& appId,
                                                       const std::string& universalLink,
                                                       const TencentSessionDelegatePtr& delegate);

    const std::string& appId() const { return appId_; }
    const std::string& universalLink() const { return universalLink_; }
    std::weak_ptr<TencentSessionDelegate> sessionDelegate;
    std::string redirectURI;

    static bool CanHandleOpenURL(const std::string& url);
    static bool HandleOpenURL(const std::string& url);
    static bool CanHandleUniversalLink(const std::string& url);
    static bool HandleUniversalLink(const std::string& url);

    // The QQ id registered last, and the universal link that came with it; empty before any.
    static std::string registeredAppId();
    static std::string universalLinkBase();
    // Tests: the addresses HandleOpenURL and HandleUniversalLink were given, in order.
    static std::vector<std::string> handledURLs();
    static void reset();

    TencentOAuth(std::string appId, std::string universalLink)
        : appId_(std::move(appId)), universalLink_(std::move(universalLink)) {}

private:
    std::string appId_;
    std::string universalLink_;
};
using TencentOAuthPtr = std::shared_ptr<TencentOAuth>;
