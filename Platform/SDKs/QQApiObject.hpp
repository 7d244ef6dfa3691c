#pragma once
// The QQ SDK's share content, requests and responses: what the application builds to share to QQ or
// QZone and what QQ hands back through the call-back address.

#include <memory>
#include <string>
#include <vector>

#include "Graphics/UIImage.hpp"

enum QQApiSendResultCode : int {
    EQQAPISENDSUCESS = 0,
    EQQAPIQQNOTINSTALLED = 1,
    EQQAPIQQNOTSUPPORTAPI = 2,
    EQQAPIMESSAGETYPEINVALID = 3,
    EQQAPIMESSAGECONTENTNULL = 4,
    EQQAPIMESSAGECONTENTINVALID = 5,
    EQQAPIAPPNOTREGISTED = 6,
    EQQAPISENDFAILD = -1,
};

class QQApiObject {
public:
    virtual ~QQApiObject() = default;
    std::string title;
    std::string description;
};
using QQApiObjectPtr = std::shared_ptr<QQApiObject>;

class QQApiImageObject : public QQApiObject {
public:
    static std::shared_ptr<QQApiImageObject> objectWithData(const std::string& data,
                                                            const std::string& previewImageData,
                                                            const std::string& title,
                                                            const std::string& description);
    static std::shared_ptr<QQApiImageObject> objectWithData(const std::string& data,
                                                            const std::string& previewImageData,
                                                            const std::string& title,
                                                            const std::string& description,
                                                            std::vector<std::string> imageDataArray);
    // Images given in place of data go into the list as their PNG encoding.
    static std::shared_ptr<QQApiImageObject> objectWithData(const std::string& data,
                                                            const std::string& previewImageData,
                                                            const std::string& title,
                                                            const std::string& description,
                                                            const std::vector<UIImagePtr>& images);

    std::string data;              // PNG or JPEG bytes
    std::string previewImageData;  // empty: none
    std::vector<std::string> imageDataArray;
};

class QQBaseReq {
public:
    virtual ~QQBaseReq() = default;
    int type = 0;
};

class SendMessageToQQReq : public QQBaseReq {
public:
    static std::shared_ptr<SendMessageToQQReq> reqWithContent(QQApiObjectPtr message);
    QQApiObjectPtr message;
};

class QQBaseResp {
public:
    virtual ~QQBaseResp() = default;
    int type = 0;
    std::string result;  // "0" for success, else QQ's error number
    std::string errorDescription;
    std::string extendInfo;
};

class SendMessageToQQResp : public QQBaseResp {};
