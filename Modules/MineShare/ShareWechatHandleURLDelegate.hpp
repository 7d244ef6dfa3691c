#pragma once
// Receives what WeChat hands back through the application's URL: its requests become developer
// alerts, its answers to shares are ignored.

#include <memory>

#include "SDKs/WXApi.hpp"
#include "UIKit/UIAlertView.hpp"

class ShareWechatHandleURLDelegate : public WXApiDelegate,
                                     public UIAlertViewDelegate,
                                     public std::enable_shared_from_this<ShareWechatHandleURLDelegate> {
public:
    static constexpr long kGetMessageAlertTag = 1000;

    void onReq(BaseReq& req) override;
    void onResp(BaseResp& resp) override {}

    // The alert last shown (tests), null before any.
    static UIAlertViewPtr lastAlert();
};
