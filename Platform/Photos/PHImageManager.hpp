#pragma once
// Images and movies of library assets: an image of a photo (or of a video's first frame) fitted to a
// target size in pixels, and a file asset for a video with the info entry whose last ";"-separated
// part is the file's path. Answers come on the main queue (opportunistic and fast delivery) or on the
// image manager's own queue (high-quality images, videos), as the platform's do.

#include <atomic>
#include <functional>
#include <optional>

#include <nlohmann/json.hpp>

#include "AVFoundation/AVAsset.hpp"
#include "Foundation/DispatchQueue.hpp"
#include "Graphics/UIImage.hpp"
#include "Photos/PHAsset.hpp"
#include "Photos/PHImageRequestOptions.hpp"

class PHImageManager {
public:
    static PHImageManager& defaultManager();

    // The handler may run twice for opportunistic delivery: a degraded image (info
    // PHImageResultIsDegradedKey true), then the final one. A failure answers once with no image and
    // PHImageErrorKey. Nil options mean the defaults of PHImageRequestOptions.
    using ImageResultHandler = std::function<void(UIImagePtr result, const nlohmann::json& info)>;
    PHImageRequestID requestImageForAsset(const PHAssetPtr& asset, CGSize targetSize,
                                          PHImageContentMode contentMode,
                                          const std::optional<PHImageRequestOptions>& options,
                                          ImageResultHandler resultHandler);

    // Videos only (a Live Photo is an image): an AVURLAsset over the library's file and info with
    // PHImageFileSandboxExtensionTokenKey. Anything else answers a null asset and PHImageErrorKey. The
    // platform's audio mix, always nil for a plain video, is left out.
    using AVAssetResultHandler = std::function<void(AVAssetPtr asset, const nlohmann::json& info)>;
    PHImageRequestID requestAVAssetForVideo(const PHAssetPtr& asset,
                                            const std::optional<PHVideoRequestOptions>& options,
                                            AVAssetResultHandler resultHandler);

    static constexpr const char* kQueueLabel = "com.wallpaper.photos.imagemanager";
    const DispatchQueuePtr& queue() const { return queue_; }

    // The image at the size a request with this target, content mode and resize mode gives: never
    // larger than the source; PHImageManagerMaximumSize or resize mode none keep the full size.
    static CGImageRef fittedImage(const CGImageRef& source, CGSize targetSize, PHImageContentMode contentMode,
                                  PHImageRequestOptionsResizeMode resizeMode);
    // The fraction of its size (≤ 1) a source of that pixel size is scaled by in such an answer.
    static double fittedScale(CGSize source, CGSize targetSize, PHImageContentMode contentMode,
                              PHImageRequestOptionsResizeMode resizeMode);

private:
    PHImageManager();
    DispatchQueuePtr queue_;
    std::atomic<PHImageRequestID> nextRequest_{1};
};
