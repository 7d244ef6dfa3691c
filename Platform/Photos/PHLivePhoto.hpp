#pragma once
// A Live Photo made from a still and a movie file, checked with our own reader: both must carry the
// same content identifier and the movie its still-image-time track. It refers to the files; it does
// not copy them.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Foundation/DispatchQueue.hpp"
#include "Foundation/NSStringUtils.hpp"
#include "Graphics/UIImage.hpp"
#include "Photos/PhotosTypes.hpp"

class PHLivePhoto;
using PHLivePhotoPtr = std::shared_ptr<PHLivePhoto>;

class PHLivePhoto {
public:
    // Reads the files off the main thread and answers once, on the main queue: the Live Photo with
    // info {PHLivePhotoInfoCancelledKey: 0, PHLivePhotoInfoIsDegradedKey: 0}, or nullptr with the same
    // keys and PHLivePhotoInfoErrorKey. The files may come in either order.
    using ResultHandler = std::function<void(PHLivePhotoPtr livePhoto, const nlohmann::json& info)>;
    static PHLivePhotoRequestID requestLivePhotoWithResourceFileURLs(const std::vector<NSURL>& fileURLs,
                                                                     const UIImagePtr& placeholderImage,
                                                                     CGSize targetSize,
                                                                     PHImageContentMode contentMode,
                                                                     ResultHandler resultHandler);

    // The still's size in pixels.
    CGSize size() const { return size_; }
    const std::string& photoPath() const { return photoPath_; }
    const std::string& videoPath() const { return videoPath_; }
    const std::string& contentIdentifier() const { return contentIdentifier_; }
    // What the request asked for, for the view that shows it.
    CGSize targetSize() const { return targetSize_; }
    PHImageContentMode contentMode() const { return contentMode_; }

    PHLivePhoto(std::string photoPath, std::string videoPath, std::string contentIdentifier, CGSize size,
                CGSize targetSize, PHImageContentMode contentMode);

private:
    std::string photoPath_;
    std::string videoPath_;
    std::string contentIdentifier_;
    CGSize size_;
    CGSize targetSize_;
    PHImageContentMode contentMode_;
};
