/*
 * Sends image shares to the share outbox and hands QQ's answers to the delegate. Both directions
 * depend on the id registered through TencentOAuth: without it sends are refused and answers are
 * not handled. The two send calls differ only in their target, and both kinds of answer address
 * end in dispatch.
 */
#include "SDKs/QQApiInterface.hpp"

#include <algorithm>
#include <charconv>

#include "Foundation/NSStringUtils.hpp"
#include "Foundation/SystemLog.hpp"
#include "SDKs/CallbackURL.hpp"
#include "SDKs/ShareOutbox.hpp"
#include "SDKs/TencentOAuth.hpp"

namespace {

// "qq" and the id as eight hexadecimal digits; empty for an id beyond 32 bits.
std::string hexScheme(const std::string& appId) {
    // Id 1109 becomes "qq00000455". Lower case is needed because CallbackURL::parse lowers the
    // scheme it is compared with.
    unsigned long long value = 0;
    const auto [end, error] = std::from_chars(appId.data(), appId.data() + appId.size(), value);
    // The end check refuses ids with anything after the digits. The empty result matches no
    // address, since parse rejects an empty scheme.
    if (error != std::errc() || end != appId.data() + appId.size() || value > 0xFFFFFFFFull) return {};
    return lowercaseString(formatString("qq%08llX", value));
}

bool dispatch(const CallbackURL& url, const QQApiInterfaceDelegatePtr& delegate) {
    if (lowercaseString(url.action) != "response_from_qq") return false;
    SendMessageToQQResp resp;
    resp.result = url.value("error", "0");
    resp.errorDescription = url.value("error_description");
    resp.extendInfo = url.value("extend_info");
    // A matching answer counts as handled even without a delegate.
    if (delegate) delegate->onResp(resp);
    return true;
}

QQApiSendResultCode send(const QQBaseReq& req, const std::string& target) {
    if (TencentOAuth::registeredAppId().empty()) {
        SystemLog::write("QQApiInterface: send before a TencentOAuth registered the application");
        return EQQAPIAPPNOTREGISTED;
    }
    if (!QQApiInterface::isQQInstalled()) return EQQAPIQQNOTINSTALLED;
    // Another request type and a missing message give the same code; a message that is not an
    // image gets its own code below.
    const auto* wrapped = dynamic_cast<const SendMessageToQQReq*>(&req);
    if (!wrapped || !wrapped->message) return EQQAPIMESSAGECONTENTNULL;
    const auto image = std::dynamic_pointer_cast<QQApiImageObject>(wrapped->message);
    if (!image) return EQQAPIMESSAGETYPEINVALID;
    // The main data is required even when imageDataArray has entries.
    if (image->data.empty()) return EQQAPIMESSAGECONTENTNULL;
    // Asked only after the content has passed, so a content error takes precedence over a scenario
    // failure.
    if (!ShareOutbox::sendSucceeds(target)) return EQQAPISENDFAILD;
    ShareRecord record;
    record.target = target;
    record.title = image->title;
    record.description = image->description;
    record.thumbnailSize = image->previewImageData.size();
    // An empty list still counts as one image, the main data; a list of three counts as three.
    record.imageCount = std::max<std::size_t>(1, image->imageDataArray.size());
    // A share that the outbox could not record is reported as a failed send.
    return ShareOutbox::record(std::move(record), image->data) ? EQQAPISENDSUCESS : EQQAPISENDFAILD;
}

}  // namespace

bool QQApiInterface::isQQInstalled() {
    return ShareOutbox::isAppInstalled(kAppScheme);
}

bool QQApiInterface::isSupportShareToQQ() {
    return isQQInstalled();
}

bool QQApiInterface::handleOpenURL(const std::string& url, const QQApiInterfaceDelegatePtr& delegate) {
    const std::string appId = TencentOAuth::registeredAppId();
    if (appId.empty()) return false;
    const auto parsed = CallbackURL::parse(url);
    if (!parsed) return false;
    if (parsed->scheme != "tencent" + appId && parsed->scheme != hexScheme(appId)) return false;
    return dispatch(*parsed, delegate);
}

bool QQApiInterface::handleOpenUniversallink(const std::string& url,
                                             const QQApiInterfaceDelegatePtr& delegate) {
    const std::string appId = TencentOAuth::registeredAppId();
    std::string base = TencentOAuth::universalLinkBase();
    if (appId.empty() || base.empty()) return false;
    if (base.back() != '/') base += '/';
    const auto parsed = CallbackURL::parseUniversalLink(url, base + "qq_conn/" + appId);
    return parsed && dispatch(*parsed, delegate);
}

QQApiSendResultCode QQApiInterface::sendReq(const QQBaseReq& req) {
    return send(req, "qq");
}

QQApiSendResultCode QQApiInterface::SendReqToQZone(const QQBaseReq& req) {
    return send(req, "qzone");
}
