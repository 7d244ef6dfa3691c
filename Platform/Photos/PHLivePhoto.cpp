/*
 * Checks away from the main thread whether two files form a Live Photo and reports the outcome on
 * the main queue. A request returns its number without waiting, while assemble() inspects the
 * files; they are told apart by which inspection accepts them, not by order or name, and a refusal
 * becomes the text of the error in the info. The result holds only paths, so the files must stay
 * in place while it is in use.
 */
#include "Photos/PHLivePhoto.hpp"

#include <atomic>

#include "Photos/LivePhotoPairReader.hpp"

namespace {

// Atomic, so requests made from several threads get different numbers.
std::atomic<PHLivePhotoRequestID> gNextRequest{1};

// The Live Photo of the two files, or the reason there is none.
PHLivePhotoPtr assemble(const std::vector<NSURL>& fileURLs, CGSize targetSize, PHImageContentMode contentMode,
                        std::string* reason) {
    if (fileURLs.size() != 2) {
        *reason = "a Live Photo needs exactly two files";
        return nullptr;
    }
    std::optional<LivePhotoStillInfo> still;
    std::optional<LivePhotoMovieInfo> movie;
    std::string photoPath, videoPath;
    for (const auto& url : fileURLs) {
        if (!url.isFileURL()) {
            *reason = "not a file URL: " + url.absoluteString();
            return nullptr;
        }
        const std::string path = url.path();
        // A second still fails the !still test and is tried as a movie. Two stills thus leave
        // movie empty and are refused after the loop.
        if (auto s = LivePhotoPairReader::inspectStillAtPath(path); s && !still) {
            still = s;
            photoPath = path;
        } else if (auto m = LivePhotoPairReader::inspectMovieAtPath(path); m && !movie) {
            movie = m;
            videoPath = path;
        }
    }
    if (!still || !movie) {
        *reason = "the files are not one still image and one movie";
        return nullptr;
    }
    // Must come before contentIdentifier is dereferenced below, since that relies on the pair
    // check having found one.
    if (!LivePhotoPairReader::isLivePhotoPair(*still, *movie)) {
        *reason = "the still and the movie do not carry one content identifier with a still-image-time track";
        return nullptr;
    }
    // The size is that of the still; the target size and content mode are only stored, and nothing
    // is scaled here.
    return std::make_shared<PHLivePhoto>(photoPath, videoPath, *still->contentIdentifier,
                                         CGSize{double(still->pixelWidth), double(still->pixelHeight)},
                                         targetSize, contentMode);
}

}  // namespace

PHLivePhoto::PHLivePhoto(std::string photoPath, std::string videoPath, std::string contentIdentifier,
                         CGSize size, CGSize targetSize, PHImageContentMode contentMode)
    : photoPath_(std::move(photoPath)),
      videoPath_(std::move(videoPath)),
      contentIdentifier_(std::move(contentIdentifier)),
      size_(size),
      targetSize_(targetSize),
      contentMode_(contentMode) {}

PHLivePhotoRequestID PHLivePhoto::requestLivePhotoWithResourceFileURLs(const std::vector<NSURL>& fileURLs,
                                                                       const UIImagePtr& placeholderImage,
                                                                       CGSize targetSize,
                                                                       PHImageContentMode contentMode,
                                                                       ResultHandler resultHandler) {
    const PHLivePhotoRequestID id = gNextRequest++;
    // The block holds its own copies of the URLs and the handler, because the request returns
    // without waiting for it.
    DispatchQueue::global()->async([fileURLs, targetSize, contentMode, handler = std::move(resultHandler)] {
        std::string reason;
        auto livePhoto = assemble(fileURLs, targetSize, contentMode, &reason);
        nlohmann::json info = {{PHLivePhotoInfoCancelledKey, 0}, {PHLivePhotoInfoIsDegradedKey, 0}};
        // Every refusal has the same error code, so only the reason text tells them apart.
        if (!livePhoto)
            info[PHLivePhotoInfoErrorKey] =
                PHErrorInfo(NSError(PHPhotosErrorDomain, PHPhotosErrorInvalidResource, reason));
        DispatchQueue::main()->async([handler, livePhoto, info] {
            if (handler) handler(livePhoto, info);
        });
    });
    return id;
}
