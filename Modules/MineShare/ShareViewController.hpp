#pragma once
// The share screen: one share sheet for the wallpaper at shareImgStr, presented modally by the detail
// screens. It dismisses itself after a save, dislike or report acknowledgement.

#include <memory>
#include <optional>
#include <string>

#include "Foundation/NSError.hpp"
#include "MineShare/ShareCustomizeView.hpp"
#include "SDKs/TencentOAuth.hpp"
#include "UIKit/UIViewController.hpp"

class ShareViewController : public UIViewController, public TencentSessionDelegate {
public:
    // YES while a share screen is on screen; the foreground entry reads it to skip its splash ad.
    static constexpr const char* kComingShareVCUserDefault = "ComingShareVCUserDefault";

    ShareViewController() = default;

    // Must be set before the view loads.
    void setShareImgStr(const std::string& url) { shareImgStr = url; }
    std::string shareImgStr;
    ShareCustomizeViewPtr shareView;
    TencentOAuthPtr loginOAuth;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void createUIInShareVC();

    void tapWechatBtnAction();
    void tapWechatCircleFriendBtnAction();
    void tapWechatShareWithType(bool isSession);
    void tapQqBtnAction();
    void tapQqCircleFriendBtnAction();
    void tapSaveBtnAction();
    void tapDislikeBtnAction();
    void tapIllegalBtnAction();
    // The album save's completion, on the main thread.
    void imageDidFinishSavingWithError(const UIImagePtr& image, const std::optional<NSError>& error);

    // A QQ login object for the build's QQ id with this screen as its delegate. Sharing does not need it.
    void initQQApp();
};
