/*
 * Turns three kinds of WeChat request into an alert that describes them. The request's dynamic
 * type picks the title and text, and the alert is remembered before it is shown.
 */
#include "MineShare/ShareWechatHandleURLDelegate.hpp"

#include <string>

namespace {
UIAlertViewPtr& lastAlertSlot() {
    static UIAlertViewPtr alert;
    return alert;
}
}  // namespace

UIAlertViewPtr ShareWechatHandleURLDelegate::lastAlert() {
    return lastAlertSlot();
}

void ShareWechatHandleURLDelegate::onReq(BaseReq& req) {
    std::string title, message;
    long tag = 0;
    if (dynamic_cast<GetMessageFromWXReq*>(&req)) {
        title = "微信请求App提供内容";
        message = "微信请求App提供内容，App要调用sendResp:GetMessageFromWXResp返回给微信";
        tag = kGetMessageAlertTag;
    } else if (auto* show = dynamic_cast<ShowMessageFromWXReq*>(&req)) {
        // These placeholders remain when the request has no message; extInfo also keeps its own
        // when the media object is not an app extension.
        std::string msgTitle = "(null)", msgDescription = "(null)", extInfo = "(null)";
        std::size_t thumbLength = 0;
        if (const auto& msg = show->message) {
            msgTitle = msg->title;
            msgDescription = msg->description;
            thumbLength = msg->thumbData.size();
            if (auto* ext = dynamic_cast<WXAppExtendObject*>(msg->mediaObject.get())) extInfo = ext->extInfo;
        }
        title = "微信请求App显示内容";
        // The thumbnail's length is a byte count (size_t), printed in full whatever its size.
        message = "标题：" + msgTitle + " \n内容：" + msgDescription + " \n附带信息：" + extInfo +
                  " \n缩略图:" + std::to_string(thumbLength) + " bytes\n\n";
    } else if (dynamic_cast<LaunchFromWXReq*>(&req)) {
        title = "从微信启动";
        message = "这是从微信启动的消息";
    } else {
        // Any other request type shows nothing and leaves the last alert as it was.
        return;
    }
    // weak_from_this() yields an empty pointer instead of throwing when no shared_ptr owns this
    // object.
    std::weak_ptr<UIAlertViewDelegate> delegate =
        std::weak_ptr<ShareWechatHandleURLDelegate>(weak_from_this());
    auto alert = UIAlertView::initWithTitle(title, message, delegate, "OK");
    // Only the content request carries a non-zero tag, which tells its alert apart from the other
    // two.
    alert->tag = tag;
    lastAlertSlot() = alert;
    alert->show();
}
