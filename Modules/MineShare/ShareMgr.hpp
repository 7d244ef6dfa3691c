#pragma once
// Sends a composed share image to WeChat (chat or Moments), QQ or QZone, and tells the user when the
// app needed is not installed. The share screen and the detail's download pop-up both send through it.

#include <string>

#include "Graphics/UIImage.hpp"
#include "UIKit/UIAlertView.hpp"

class ShareMgr {
public:
    static constexpr const char* kAlertTitle = "温馨提示";
    static constexpr const char* kWechatNotInstalledMessage = "您当前未安装微信客户端，请安装后重试";
    static constexpr const char* kQQNotInstalledMessage = "您当前未安装QQ客户端，请安装后重试";
    static constexpr const char* kAlertButtonTitle = "好的";
    static constexpr const char* kQQTitle = "vevezo";
    static constexpr const char* kQQDescription = "   ";
    static constexpr const char* kQZoneDescription = " ";

    // What a send did: handed the request to the SDK, showed the not-installed alert, or had no image.
    enum class Result { Sent, NotInstalled, NoImage };

    // YES: a chat; NO: Moments. The message carries the image's PNG and, as thumbnail, a downscaled
    // copy that fits the SDK's limit. The SDK's answer is not looked at.
    static Result tapWechatShareWithType(bool isSession, const UIImagePtr& image);
    static Result shareToQQWithImg(const UIImagePtr& image);
    static Result shareToQZoneWithImg(const UIImagePtr& image);

    // The image scaled down (aspect kept, scale 1) until its PNG is at most maxBytes; null when even a
    // single pixel does not fit or there is no image.
    static UIImagePtr thumbnailFittingBytes(const UIImagePtr& image, std::size_t maxBytes);

    // The alert last shown by a send (tests and the host's dismissal), null before any.
    static UIAlertViewPtr lastAlert();

private:
    static void showNotInstalledAlert(const std::string& message);
};
