#pragma once
// The QQ SDK's share interface: the installed check from the scenario, sends to QQ and QZone recorded
// in the share outbox, and QQ's answers to a send, parsed from its call-back address and handed to
// the delegate inside the handling call. Answers, for the id the login object registered (<appId>,
// and <HEX> its eight upper-case hexadecimal digits):
//   tencent<appId>://response_from_qq?error=N[&error_description=…]
//   QQ<HEX>://response_from_qq?error=N[&error_description=…]
//   <universal-link base>qq_conn/<appId>/response_from_qq?error=N[&error_description=…]
// Each becomes a SendMessageToQQResp whose result is N ("0" when absent).

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "SDKs/QQApiObject.hpp"

class QQApiInterfaceDelegate {
public:
    virtual ~QQApiInterfaceDelegate() = default;
    virtual void onReq(QQBaseReq& req) = 0;
    virtual void onResp(QQBaseResp& resp) = 0;
    virtual void isOnlineResponse(const nlohmann::json& response) = 0;
};
using QQApiInterfaceDelegatePtr = std::shared_ptr<QQApiInterfaceDelegate>;

class QQApiInterface {
public:
    // The scenario's "apps" section under "mqq".
    static bool isQQInstalled();
    static bool isSupportShareToQQ();

    // True only for an answer addressed to this application; the delegate (may be null) is called
    // before this returns.
    static bool handleOpenURL(const std::string& url, const QQApiInterfaceDelegatePtr& delegate);
    static bool handleOpenUniversallink(const std::string& url, const QQApiInterfaceDelegatePtr& delegate);

    // An image share goes out when a login object registered the id, QQ is installed, the content
    // has image data and the scenario's "share" does not fail it ("qq"; "qzone", else "qq", for
    // QZone); it is then written to the share outbox.
    static QQApiSendResultCode sendReq(const QQBaseReq& req);
    static QQApiSendResultCode SendReqToQZone(const QQBaseReq& req);

    static constexpr const char* kAppScheme = "mqq";
};
