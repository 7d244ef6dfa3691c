/*
 * Hands a finished share image to the WeChat or QQ SDK. Each send goes through the same gates in
 * the same order: the app must be available, or an alert is shown, and the image must encode as
 * PNG; only then is a request built. A missing app is therefore reported even when there is no
 * image either.
 */
#include "MineShare/ShareMgr.hpp"

#include <algorithm>
#include <cmath>

#include "Common/ToolMgr.hpp"
#include "SDKs/QQApiInterface.hpp"
#include "SDKs/WXApi.hpp"
#include "SDKs/WXApiObject.hpp"

namespace {
// The largest side a WeChat thumbnail starts from; WeChat shows it small anyway.
constexpr CGFloat kThumbStartSide = 240;

// A function-local static, so it starts null and keeps the latest alert alive until the next one
// replaces it.
UIAlertViewPtr& lastAlertSlot() {
    static UIAlertViewPtr alert;
    return alert;
}
}  // namespace

UIAlertViewPtr ShareMgr::lastAlert() {
    return lastAlertSlot();
}

void ShareMgr::showNotInstalledAlert(const std::string& message) {
    auto alert = UIAlertView::initWithTitle(kAlertTitle, message, {}, kAlertButtonTitle);
    lastAlertSlot() = alert;
    alert->show();
}

UIImagePtr ShareMgr::thumbnailFittingBytes(const UIImagePtr& image, std::size_t maxBytes) {
    if (!image) return nullptr;
    const CGSize size = image->size();
    if (size.width <= 0 || size.height <= 0) return nullptr;
    // The cap of 1.0 stops small images from being enlarged. An image of 828 by 1792 starts at
    // about 0.134, giving 111 by 240; if that PNG is too large, the next try is 83 by 180.
    CGFloat factor = std::min<CGFloat>(1.0, kThumbStartSide / std::max(size.width, size.height));
    for (;;) {
        const CGSize target{std::max<CGFloat>(1, std::round(size.width * factor)),
                            std::max<CGFloat>(1, std::round(size.height * factor))};
        auto thumb = ToolMgr::changeImgSize(image, target);
        if (!thumb) return nullptr;
        auto png = UIImagePNGRepresentation(thumb);
        if (png && png->size() <= maxBytes) return thumb;
        // This ends the loop: the factor keeps shrinking while each side is held at 1 or more, so
        // the target reaches a single pixel at the latest.
        if (target.width <= 1 && target.height <= 1) return nullptr;
        factor *= 0.75;
    }
}

ShareMgr::Result ShareMgr::tapWechatShareWithType(bool isSession, const UIImagePtr& image) {
    if (!WXApi::isWXAppInstalled()) {
        showNotInstalledAlert(kWechatNotInstalledMessage);
        return Result::NotInstalled;
    }
    auto png = UIImagePNGRepresentation(image);
    if (!png) return Result::NoImage;
    auto message = WXMediaMessage::message();
    // The thumbnail may be null when nothing fits the limit; the message is sent all the same.
    message->setThumbImage(thumbnailFittingBytes(image, WXMediaMessage::kMaxThumbDataSize));
    auto object = WXImageObject::object();
    object->imageData = std::move(*png);
    message->mediaObject = object;
    SendMessageToWXReq req;
    req.bText = false;
    req.message = message;
    req.scene = isSession ? WXSceneSession : WXSceneTimeline;
    WXApi::sendReq(req, [](bool) {});
    return Result::Sent;
}

ShareMgr::Result ShareMgr::shareToQQWithImg(const UIImagePtr& image) {
    if (!QQApiInterface::isSupportShareToQQ()) {
        showNotInstalledAlert(kQQNotInstalledMessage);
        return Result::NotInstalled;
    }
    auto png = UIImagePNGRepresentation(image);
    if (!png) return Result::NoImage;
    auto content =
        QQApiImageObject::objectWithData(*png, {}, kQQTitle, kQQDescription, std::vector<UIImagePtr>{image});
    QQApiInterface::sendReq(*SendMessageToQQReq::reqWithContent(content));
    return Result::Sent;
}

// Uses the same availability check as a QQ chat, but passes no preview image and goes out through
// the QZone call.
ShareMgr::Result ShareMgr::shareToQZoneWithImg(const UIImagePtr& image) {
    if (!QQApiInterface::isSupportShareToQQ()) {
        showNotInstalledAlert(kQQNotInstalledMessage);
        return Result::NotInstalled;
    }
    auto png = UIImagePNGRepresentation(image);
    if (!png) return Result::NoImage;
    auto content = QQApiImageObject::objectWithData(*png, {}, kQQTitle, kQZoneDescription);
    QQApiInterface::SendReqToQZone(*SendMessageToQQReq::reqWithContent(content));
    return Result::Sent;
}
