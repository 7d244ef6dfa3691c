#pragma once
// The WeChat SDK's stand-in: registration, the installed check from the scenario, sends recorded in
// the share outbox, and the call-backs WeChat makes through the application's URL scheme or
// universal link, parsed and handed to the delegate inside the handling call.
//
// Call-back addresses, for the registered id <appId> and universal link <link>:
//   <appId>://<action>[?query]            e.g. "wx5f3c0a1b2d4e6f70://platformId=wechat"
//   <link><appId>/<action>[?query]        e.g. "https://host/app/wx5f3c0a1b2d4e6f70/platformId=wechat"
// Actions (names without case):
//   platformId=wechat   the answer to a send: SendMessageToWXResp, errCode (default 0) and errStr
//   getmessage          GetMessageFromWXReq, lang and country
//   showmessage         ShowMessageFromWXReq: title, description, extInfo, thumbData (base64), messageExt
//   launch              LaunchFromWXReq: messageExt

#include <functional>
#include <memory>
#include <string>

#include "SDKs/WXApiObject.hpp"

// Every call-back is optional.
class WXApiDelegate {
public:
    virtual ~WXApiDelegate() = default;
    virtual void onReq(BaseReq& req) {}
    virtual void onResp(BaseResp& resp) {}
};
using WXApiDelegatePtr = std::shared_ptr<WXApiDelegate>;

class WXApi {
public:
    // False for an id that cannot be a URL scheme (empty, or other than letters and digits).
    static bool registerApp(const std::string& appid, const std::string& universalLink);
    // The scenario's "apps" section under "weixin".
    static bool isWXAppInstalled();
    static bool isWXAppSupportApi();

    // True only for a call-back of this application's registered id; the delegate (may be null) is
    // called before this returns.
    static bool handleOpenURL(const std::string& url, const WXApiDelegatePtr& delegate);
    // The web page URL of a browsing user activity.
    static bool handleOpenUniversalLink(const std::string& url, const WXApiDelegatePtr& delegate);

    // A SendMessageToWXReq goes out when the application is registered, WeChat is installed, the
    // message has content and the scenario's "share"."wechat" does not say "failed"; it is then
    // written to the share outbox. The completion answers on the main queue.
    static void sendReq(const BaseReq& req, std::function<void(bool success)> completion);

    // Tests.
    static std::string registeredAppId();
    static std::string registeredUniversalLink();
    static void reset();

    static constexpr const char* kAppScheme = "weixin";
};
