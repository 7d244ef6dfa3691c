/*
 * Builds the image content and the request that wraps it for QQApiInterface. The two longer
 * objectWithData forms start from the four-argument one and then fill the image list. Nothing is
 * validated here; missing data or a null message is refused only at the send.
 */
#include "SDKs/QQApiObject.hpp"

std::shared_ptr<QQApiImageObject> QQApiImageObject::objectWithData(const std::string& data,
                                                                   const std::string& previewImageData,
                                                                   const std::string& title,
                                                                   const std::string& description) {
    auto object = std::make_shared<QQApiImageObject>();
    object->data = data;
    object->previewImageData = previewImageData;
    object->title = title;
    object->description = description;
    return object;
}

std::shared_ptr<QQApiImageObject> QQApiImageObject::objectWithData(const std::string& data,
                                                                   const std::string& previewImageData,
                                                                   const std::string& title,
                                                                   const std::string& description,
                                                                   std::vector<std::string> imageDataArray) {
    // The list does not replace data: a send with empty data is refused however many images are
    // listed.
    auto object = objectWithData(data, previewImageData, title, description);
    object->imageDataArray = std::move(imageDataArray);
    return object;
}

std::shared_ptr<QQApiImageObject> QQApiImageObject::objectWithData(const std::string& data,
                                                                   const std::string& previewImageData,
                                                                   const std::string& title,
                                                                   const std::string& description,
                                                                   const std::vector<UIImagePtr>& images) {
    auto object = objectWithData(data, previewImageData, title, description);
    for (const auto& image : images) {
        // Null images, and those that yield no PNG bytes, are skipped, so the list can be shorter
        // than the input and its positions can shift: {a, null, b} gives at most two entries, with
        // b second at best.
        if (!image) continue;
        if (auto bytes = UIImagePNGRepresentation(image)) object->imageDataArray.push_back(std::move(*bytes));
    }
    return object;
}

std::shared_ptr<SendMessageToQQReq> SendMessageToQQReq::reqWithContent(QQApiObjectPtr message) {
    auto req = std::make_shared<SendMessageToQQReq>();
    // A null message is accepted here and makes the send return EQQAPIMESSAGECONTENTNULL, provided
    // an id is registered and QQ is installed.
    req->message = std::move(message);
    return req;
}
