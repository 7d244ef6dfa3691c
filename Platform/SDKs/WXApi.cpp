/*
 * Carries WeChat traffic both ways. Incoming addresses are checked against the registered id, then
 * dispatch turns the action and its values into a typed request or answer and calls the delegate
 * directly. Outgoing messages pass the checks on registration, content, installation and scenario
 * in that order, go to ShareOutbox, and have their result reported on the main queue. registerApp
 * must come first, as both directions refuse without an id.
 */
#include "SDKs/WXApi.hpp"

#include <mutex>

#include "Foundation/DispatchQueue.hpp"
#include "Foundation/NSStringUtils.hpp"
#include "Foundation/SystemLog.hpp"
#include "SDKs/CallbackURL.hpp"
#include "SDKs/ShareOutbox.hpp"

namespace {

std::mutex gMutex;
std::string gAppId;
std::string gUniversalLink;

// The id later serves as a URL scheme and as a path segment, so "wx12ab" passes and "wx-12" does
// not.
bool isSchemeName(const std::string& text) {
    if (text.empty()) return false;
    for (char c : text)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
    return true;
}

WXMediaMessagePtr messageFrom(const CallbackURL& url) {
    auto message = WXMediaMessage::message();
    message->title = url.value("title");
    message->description = url.value("description");
    message->messageExt = url.value("messageExt");
    // Data that does not decode is skipped, and the rest of the message still goes through.
    if (auto thumb = base64Decode(url.value("thumbData"))) message->thumbData = std::move(*thumb);
    auto extend = WXAppExtendObject::object();
    extend->extInfo = url.value("extInfo");
    message->mediaObject = extend;
    return message;
}

// Hands one call-back to the delegate; false for an action WeChat does not send.
bool dispatch(const CallbackURL& url, const WXApiDelegatePtr& delegate) {
    const std::string action = lowercaseString(url.action);
    // The whole text "platformId=wechat" is the action here, not a key and value. A missing
    // errCode reads as 0.
    if (action == "platformid=wechat") {
        SendMessageToWXResp resp;
        resp.errCode = intValue(url.value("errCode", "0"));
        resp.errStr = url.value("errStr");
        resp.lang = url.value("lang");
        resp.country = url.value("country");
        // A null delegate changes nothing in the result: true means the action was recognised, not
        // that someone received it.
        if (delegate) delegate->onResp(resp);
        return true;
    }
    if (action == "getmessage") {
        GetMessageFromWXReq req;
        req.lang = url.value("lang");
        req.country = url.value("country");
        if (delegate) delegate->onReq(req);
        return true;
    }
    if (action == "showmessage") {
        ShowMessageFromWXReq req;
        req.message = messageFrom(url);
        req.lang = url.value("lang");
        req.country = url.value("country");
        if (delegate) delegate->onReq(req);
        return true;
    }
    if (action == "launch") {
        LaunchFromWXReq req;
        // Unlike showmessage, a launch fills in messageExt alone and gets no media object from
        // here.
        req.message = WXMediaMessage::message();
        req.message->messageExt = url.value("messageExt");
        req.lang = url.value("lang");
        req.country = url.value("country");
        if (delegate) delegate->onReq(req);
        return true;
    }
    return false;
}

bool hasContent(const SendMessageToWXReq& req) {
    // bText picks the part that counts: a text request is judged by its text even if it has a
    // message, and an image request ignores its text.
    if (req.bText) return !req.text.empty();
    if (!req.message) return false;
    // The cast gives null for a missing media object as well as for another kind, so both count as
    // no content.
    if (auto image = std::dynamic_pointer_cast<WXImageObject>(req.message->mediaObject))
        return !image->imageData.empty();
    return false;
}

}  // namespace

bool WXApi::registerApp(const std::string& appid, const std::string& universalLink) {
    // A refused id leaves the earlier registration untouched.
    if (!isSchemeName(appid)) return false;
    std::lock_guard lock(gMutex);
    gAppId = appid;
    gUniversalLink = universalLink;
    return true;
}

bool WXApi::isWXAppInstalled() {
    return ShareOutbox::isAppInstalled(kAppScheme);
}

bool WXApi::isWXAppSupportApi() {
    return isWXAppInstalled();
}

bool WXApi::handleOpenURL(const std::string& url, const WXApiDelegatePtr& delegate) {
    // Lowercased to compare with the parsed scheme: an id registered as "WXab1" answers to
    // "wxab1".
    const std::string appId = lowercaseString(registeredAppId());
    if (appId.empty()) return false;
    const auto parsed = CallbackURL::parse(url);
    if (!parsed || parsed->scheme != appId) return false;
    return dispatch(*parsed, delegate);
}

bool WXApi::handleOpenUniversalLink(const std::string& url, const WXApiDelegatePtr& delegate) {
    std::string appId, link;
    {
        // Both values are copied under one lock so they belong to the same registration. The lock
        // is gone before dispatch, so a delegate may call back into WXApi without deadlock.
        std::lock_guard lock(gMutex);
        appId = gAppId;
        link = gUniversalLink;
    }
    // An empty link refuses outright; there is no fallback to the build settings as in
    // TencentOAuth.
    if (appId.empty() || link.empty()) return false;
    if (link.back() != '/') link += '/';
    const auto parsed = CallbackURL::parseUniversalLink(url, link + appId);
    return parsed && dispatch(*parsed, delegate);
}

void WXApi::sendReq(const BaseReq& req, std::function<void(bool success)> completion) {
    bool success = false;
    // Null for any other kind of request, which then ends in the "nothing to send" branch.
    const auto* send = dynamic_cast<const SendMessageToWXReq*>(&req);
    if (registeredAppId().empty()) {
        SystemLog::write("WXApi: sendReq before registerApp");
    } else if (!send || !hasContent(*send)) {
        SystemLog::write("WXApi: sendReq with nothing to send");
    } else if (isWXAppInstalled() && ShareOutbox::sendSucceeds("wechat")) {
        ShareRecord record;
        record.target = "wechat";
        record.scene = send->scene;
        std::string image;
        if (send->bText) {
            record.text = send->text;
        } else {
            record.title = send->message->title;
            record.description = send->message->description;
            record.thumbnailSize = send->message->thumbData.size();
            // hasContent has already shown that the message exists and holds an image object, so
            // the cast is not null; loosening that check would break this line.
            image = std::dynamic_pointer_cast<WXImageObject>(send->message->mediaObject)->imageData;
            record.imageCount = 1;
        }
        // A text share passes an empty image, so just its description is written.
        success = ShareOutbox::record(std::move(record), image);
    }
    // Refusals are reported this way too, so the completion does not run inside sendReq.
    if (completion)
        DispatchQueue::main()->async([completion = std::move(completion), success] { completion(success); });
}

std::string WXApi::registeredAppId() {
    std::lock_guard lock(gMutex);
    return gAppId;
}

std::string WXApi::registeredUniversalLink() {
    std::lock_guard lock(gMutex);
    return gUniversalLink;
}

void WXApi::reset() {
    std::lock_guard lock(gMutex);
    gAppId.clear();
    gUniversalLink.clear();
}
