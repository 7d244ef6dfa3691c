/*
 * Replaces the thumbnail with the image's PNG bytes; the old one is cleared first, so a null
 * image, failed encoding or oversized result leaves none.
 */
#include "SDKs/WXApiObject.hpp"

#include "Foundation/SystemLog.hpp"

void WXMediaMessage::setThumbImage(const UIImagePtr& image) {
    thumbData.clear();
    if (!image) return;
    auto bytes = UIImagePNGRepresentation(image);
    if (!bytes) return;
    if (bytes->size() > kMaxThumbDataSize) {
        SystemLog::write("WXMediaMessage: thumbnail of " + std::to_string(bytes->size()) +
                         " bytes is over the 32 KB limit; the message goes without one");
        return;
    }
    thumbData = std::move(*bytes);
}
