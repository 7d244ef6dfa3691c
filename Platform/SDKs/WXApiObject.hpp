#pragma once
// The WeChat SDK's requests, responses and message objects: what the application builds to share and
// what WeChat hands back through the call-back address. Plain values, shared by reference.

#include <memory>
#include <string>

#include "Graphics/UIImage.hpp"

enum WXScene : int {
    WXSceneSession = 0,   // a chat
    WXSceneTimeline = 1,  // Moments
};

enum WXErrCode : int {
    WXSuccess = 0,
    WXErrCodeCommon = -1,
    WXErrCodeUserCancel = -2,
    WXErrCodeSentFail = -3,
    WXErrCodeAuthDeny = -4,
    WXErrCodeUnsupport = -5,
};

// What a media message carries; the kinds below derive from it.
class WXMediaObject {
public:
    virtual ~WXMediaObject() = default;
};
using WXMediaObjectPtr = std::shared_ptr<WXMediaObject>;

class WXImageObject : public WXMediaObject {
public:
    static std::shared_ptr<WXImageObject> object() { return std::make_shared<WXImageObject>(); }
    std::string imageData;  // PNG or JPEG bytes
};

// What WeChat passes back to the application from a message made by it.
class WXAppExtendObject : public WXMediaObject {
public:
    static std::shared_ptr<WXAppExtendObject> object() { return std::make_shared<WXAppExtendObject>(); }
    std::string url;
    std::string extInfo;
    std::string fileData;
};

class WXMediaMessage {
public:
    static std::shared_ptr<WXMediaMessage> message() { return std::make_shared<WXMediaMessage>(); }

    // The thumbnail as PNG bytes. WeChat takes at most kMaxThumbDataSize bytes: a larger image is
    // logged and leaves the message without a thumbnail.
    void setThumbImage(const UIImagePtr& image);
    static constexpr std::size_t kMaxThumbDataSize = 32 * 1024;

    std::string title;
    std::string description;
    std::string thumbData;
    std::string messageExt;
    WXMediaObjectPtr mediaObject;
};
using WXMediaMessagePtr = std::shared_ptr<WXMediaMessage>;

class BaseReq {
public:
    virtual ~BaseReq() = default;
    int type = 0;
    std::string openID;
};

class BaseResp {
public:
    virtual ~BaseResp() = default;
    int errCode = WXSuccess;
    std::string errStr;
    int type = 0;
};

// WeChat asks the application for content to send.
class GetMessageFromWXReq : public BaseReq {
public:
    std::string lang;
    std::string country;
};

// WeChat asks the application to show a message that the application once shared.
class ShowMessageFromWXReq : public BaseReq {
public:
    WXMediaMessagePtr message;
    std::string lang;
    std::string country;
};

// The user opened the application from WeChat.
class LaunchFromWXReq : public BaseReq {
public:
    WXMediaMessagePtr message;
    std::string lang;
    std::string country;
};

class SendMessageToWXReq : public BaseReq {
public:
    bool bText = false;
    std::string text;           // when bText
    WXMediaMessagePtr message;  // otherwise
    int scene = WXSceneSession;
};

class SendMessageToWXResp : public BaseResp {
public:
    std::string lang;
    std::string country;
};
