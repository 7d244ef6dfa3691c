/*
 * Answers image and video requests for library assets. An image request decodes the photo or a
 * video frame, scales it to fit and hands over one or two answers. Synchronous requests do this on
 * the calling thread; the others work on a concurrent queue and deliver on the main queue unless
 * high quality was asked for. fittedScale() sets the size for both the decoding and the final
 * scaling, so both steps must get the same target, content mode and resize mode.
 */
#include "Photos/PHImageManager.hpp"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "AVFoundation/AVAssetImageGenerator.hpp"
#include "Foundation/NSFileManager.hpp"
#include "Foundation/NSStringUtils.hpp"
#include "Graphics/ImageDecoding.hpp"

namespace {

// A degraded answer is this much smaller on each side than the final one.
constexpr double kDegradedFactor = 0.25;

NSError requestError(long code, const std::string& description) {
    return NSError(PHPhotosErrorDomain, code, description);
}

// The asset's picture: the photo, or the first frame of a video with its rotation applied. A photo is
// decoded no larger than the request needs (fit is the fraction of its size the answer takes): a JPEG
// at the largest of the decoder's reductions that still covers it.
CGImageRef sourceImage(const PHAsset& asset, CGSize targetSize, PHImageContentMode contentMode,
                       PHImageRequestOptionsResizeMode resizeMode, NSError* error) {
    // The photo is tried first, so a Live Photo gives its still and not a frame of its movie. A
    // photo that cannot be read is an error; the movie is not tried instead.
    if (const auto photo = asset.photoFilePath(); !photo.empty()) {
        const auto bytes = NSFileManager::defaultManager().contentsAtPath(photo);
        const auto size = bytes ? imageDataPixelSize(*bytes) : std::nullopt;
        // A 4000 x 3000 photo fitted into 1000 x 1000 gives 0.25. The decoded image may still be
        // larger than the answer, and fittedImage() then takes it down the rest of the way.
        const double fit =
            size ? PHImageManager::fittedScale(*size, targetSize, contentMode, resizeMode) : 1;
        if (auto image = size ? decodeImageData(*bytes, fit) : nullptr) return image;
        *error = requestError(PHPhotosErrorInvalidResource, "the photo cannot be read");
        return nullptr;
    }
    if (const auto video = asset.videoFilePath(); !video.empty()) {
        auto generator =
            AVAssetImageGenerator::assetImageGeneratorWithAsset(AVURLAsset::URLAssetWithURL(video));
        generator->appliesPreferredTrackTransform = true;
        if (auto frame = generator->copyCGImageAtTime(kCMTimeZero, nullptr, error)) return frame;
        // An error the generator has filled in is kept; an empty domain means it gave none, so a
        // general one is set.
        if (error->domain.empty())
            *error = requestError(PHPhotosErrorInvalidResource, "no frame of the video");
        return nullptr;
    }
    *error = requestError(PHPhotosErrorIdentifierNotFound, "the asset has no file");
    return nullptr;
}

// Each side is rounded on its own and kept at 1 pixel or more, so a thin image does not vanish:
// 3000 x 2 at 0.1 gives 300 x 1. When the size does not change, the source itself is returned.
CGImageRef scaledBy(const CGImageRef& source, double factor) {
    const int width = std::max(1, int(std::lround(source->width() * factor)));
    const int height = std::max(1, int(std::lround(source->height() * factor)));
    if (width == source->width() && height == source->height()) return source;
    auto scaled = CGImage::create(width, height);
    if (!scaled) return nullptr;
    cairo_t* cr = cairo_create(scaled->surface());
    // The ratios come from the rounded sizes, not from factor, so the picture fills the new
    // surface to its edges.
    cairo_scale(cr, double(width) / source->width(), double(height) / source->height());
    cairo_set_source_surface(cr, source->surface(), 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    // Replaces the destination's pixels, alpha included, instead of blending over them.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_destroy(cr);
    // Completes pending drawing before the surface's pixels are read directly.
    cairo_surface_flush(scaled->surface());
    return scaled;
}

nlohmann::json imageInfo(PHImageRequestID id, bool degraded) {
    return {{PHImageResultIsDegradedKey, degraded},
            {PHImageResultRequestIDKey, id},
            {PHImageResultIsInCloudKey, false}};
}

// Five random numbers give 80 hex digits, cut to 64. The path must stay last, because callers take
// it from the final part. Each thread has its own generator, so the concurrent queue needs no lock
// here.
std::string sandboxToken(const std::string& path) {
    static thread_local std::mt19937_64 random{std::random_device{}()};
    std::string hex;
    for (int i = 0; i < 5; ++i) hex += formatString("%016llx", static_cast<unsigned long long>(random()));
    return hex.substr(0, 64) + ";00;com.wallpaper.photos.read-only;" + path;
}

}  // namespace

PHImageManager::PHImageManager() : queue_(DispatchQueue::concurrent(kQueueLabel)) {}

PHImageManager& PHImageManager::defaultManager() {
    static auto* manager = new PHImageManager();  // used until exit, also from worker threads
    return *manager;
}

CGImageRef PHImageManager::fittedImage(const CGImageRef& source, CGSize targetSize,
                                       PHImageContentMode contentMode,
                                       PHImageRequestOptionsResizeMode resizeMode) {
    if (!source) return source;
    const double factor = fittedScale(CGSize{CGFloat(source->width()), CGFloat(source->height())},
                                      targetSize, contentMode, resizeMode);
    if (factor >= 1) return source;
    return scaledBy(source, factor);
}

// For a 4000 x 3000 source and a 1000 x 1000 target the ratios are 0.25 and 0.333. Fit takes the
// smaller and gives 1000 x 750; fill takes the larger and gives 1333 x 1000, which is not cropped
// to the target.
double PHImageManager::fittedScale(CGSize source, CGSize targetSize, PHImageContentMode contentMode,
                                   PHImageRequestOptionsResizeMode resizeMode) {
    // A target side of zero or less means no limit; testing the source as well keeps the divisions
    // below from dividing by zero.
    if (resizeMode == PHImageRequestOptionsResizeModeNone || targetSize.width <= 0 || targetSize.height <= 0 ||
        source.width <= 0 || source.height <= 0)
        return 1;
    const double sx = targetSize.width / source.width;
    const double sy = targetSize.height / source.height;
    const double factor = contentMode == PHImageContentModeAspectFill ? std::max(sx, sy) : std::min(sx, sy);
    return std::min(factor, 1.0);
}

PHImageRequestID PHImageManager::requestImageForAsset(const PHAssetPtr& asset, CGSize targetSize,
                                                      PHImageContentMode contentMode,
                                                      const std::optional<PHImageRequestOptions>& options,
                                                      ImageResultHandler resultHandler) {
    // Image and video requests draw from the same atomic counter, so their numbers do not clash
    // across threads.
    const PHImageRequestID id = nextRequest_++;
    const PHImageRequestOptions opts = options.value_or(PHImageRequestOptions{});
    auto handler = std::make_shared<ImageResultHandler>(std::move(resultHandler));

    // Produces the answers in order: (image, info) pairs.
    auto produce = [asset, targetSize, contentMode, opts, id]() {
        std::vector<std::pair<UIImagePtr, nlohmann::json>> answers;
        NSError error;
        CGImageRef full =
            asset ? sourceImage(*asset, targetSize, contentMode, opts.resizeMode, &error) : nullptr;
        if (!asset) error = requestError(PHPhotosErrorIdentifierNotFound, "no asset");
        // A failure is marked as not degraded, so a caller waiting for the final answer still gets
        // one.
        if (!full) {
            auto info = imageInfo(id, false);
            info[PHImageErrorKey] = PHErrorInfo(error);
            answers.emplace_back(nullptr, std::move(info));
            return answers;
        }
        const auto fitted = fittedImage(full, targetSize, contentMode, opts.resizeMode);
        // Made from the fitted image, so a 1000 x 750 answer is preceded by one of 250 x 188. Both
        // are built before either is delivered, and if the small one cannot be made the final one
        // still goes out.
        if (!opts.synchronous && opts.deliveryMode == PHImageRequestOptionsDeliveryModeOpportunistic)
            if (auto degraded = scaledBy(fitted, kDegradedFactor))
                answers.emplace_back(UIImage::imageWithCGImage(degraded), imageInfo(id, true));
        answers.emplace_back(UIImage::imageWithCGImage(fitted), imageInfo(id, false));
        return answers;
    };

    // The delivery mode plays no part here: one answer, on the calling thread.
    if (opts.synchronous) {
        for (auto& [image, info] : produce())
            if (*handler) (*handler)(image, info);
        return id;
    }
    const bool onMain = opts.deliveryMode != PHImageRequestOptionsDeliveryModeHighQualityFormat;
    queue_->async([produce, handler, onMain] {
        for (auto& [image, info] : produce()) {
            if (!*handler) continue;
            if (onMain)
                DispatchQueue::main()->async([handler, image, info] { (*handler)(image, info); });
            else
                (*handler)(image, info);
        }
    });
    return id;
}

PHImageRequestID PHImageManager::requestAVAssetForVideo(const PHAssetPtr& asset,
                                                        const std::optional<PHVideoRequestOptions>& options,
                                                        AVAssetResultHandler resultHandler) {
    const PHImageRequestID id = nextRequest_++;
    queue_->async([asset, id, handler = std::move(resultHandler)] {
        nlohmann::json info = {{PHImageResultRequestIDKey, id}, {PHImageResultIsInCloudKey, false}};
        // The media type is tested because a Live Photo has a movie file too, which would
        // otherwise be handed out as a video.
        const std::string path =
            asset && asset->mediaType() == PHAssetMediaTypeVideo ? asset->videoFilePath() : "";
        if (path.empty()) {
            info[PHImageErrorKey] =
                PHErrorInfo(requestError(PHPhotosErrorInvalidResource, "not a video asset"));
            if (handler) handler(nullptr, info);
            return;
        }
        info[PHImageFileSandboxExtensionTokenKey] = sandboxToken(path);
        if (handler) handler(AVURLAsset::URLAssetWithURL(path), info);
    });
    return id;
}
