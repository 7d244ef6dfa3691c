#pragma once
// Receives what QQ hands back through the application's URL and the login object's events; it acts
// on none of them and lets the SDK re-authorise whenever it asks.

#include <vector>

#include "SDKs/QQApiInterface.hpp"
#include "SDKs/TencentOAuth.hpp"

class ShareQQHandleURLDelegate : public QQApiInterfaceDelegate, public TencentSessionDelegate {
public:
    void onReq(QQBaseReq&) override {}
    void onResp(QQBaseResp&) override {}
    void isOnlineResponse(const nlohmann::json&) override {}

    void tencentDidLogin() override {}
    void tencentDidNotLogin(bool) override {}
    void tencentDidNotNetWork() override {}
    bool tencentNeedPerformIncrAuth(TencentOAuth&, const std::vector<std::string>&) override { return true; }
    bool tencentNeedPerformReAuth(TencentOAuth&) override { return true; }
};
