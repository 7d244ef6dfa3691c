/*
 * Collects the parts of a new asset inside a change transaction and later checks them as a whole.
 * A creation method enlists its request in the current transaction first, then stores one
 * resource, or a reason why the input is unusable. resolve reports that reason, or sorts the
 * resources into photo, video and paired video, inspects their contents and returns a description
 * of the new asset. It leaves the request unchanged; at the first failed check it fills the error
 * and gives nullopt.
 */
#include "Photos/PHAssetChangeRequest.hpp"

#include <filesystem>
#include <fstream>

#include "Foundation/NSFileManager.hpp"
#include "Foundation/NSUUID.hpp"
#include "Photos/LivePhotoPairReader.hpp"
#include "Photos/PHPhotoLibrary.hpp"

namespace {

NSError invalidResource(const std::string& reason) {
    NSError error(PHPhotosErrorDomain, PHPhotosErrorInvalidResource,
                  "The operation couldn't be completed: " + reason);
    return error;
}

bool fail(NSError* error, const std::string& reason) {
    if (error) *error = invalidResource(reason);
    return false;
}

// "MOV" for a QuickTime movie (brand 'qt  ' or no file-type box), "MP4" for the ISO brands.
std::string movieExtension(const std::optional<std::string>& bytes, const std::optional<std::string>& path) {
    std::string head;
    if (bytes) {
        head = bytes->substr(0, 12);
    } else if (path) {
        std::ifstream in(*path, std::ios::binary);
        head.resize(12);
        if (!in.read(head.data(), 12)) head.clear();
    }
    // The brand follows the box size and type, at offset 8: ftyp with brand isom gives MP4. Data
    // shorter than 12 bytes and unreadable files fall through to MOV.
    if (head.size() == 12 && head.substr(4, 4) == "ftyp" && head.substr(8, 4) != "qt  ") return "MP4";
    return "MOV";
}

}  // namespace

// The identifier is made here, so it is fixed before resolve runs, and repeated calls of resolve
// give the same one.
PHAssetChangeRequest::PHAssetChangeRequest() : localIdentifier_(NSUUID::UUIDString() + "/L0/001") {}

// Gives false outside a transaction, and the creation methods then return nullptr. An unusable
// image or URL is different: that request stays enlisted and carries its reason until resolve.
bool PHAssetChangeRequest::enlist(const PHAssetChangeRequestPtr& request) {
    auto* transaction = PHPhotoLibrary::currentTransaction();
    if (!transaction) return false;
    transaction->requests.push_back(request);
    return true;
}

PHAssetChangeRequestPtr PHAssetChangeRequest::creationRequestForAssetFromImage(const UIImagePtr& image) {
    auto request = std::make_shared<PHAssetChangeRequest>();
    if (!enlist(request)) return nullptr;
    std::optional<std::string> jpeg;
    // The image is stored as newly encoded JPEG data; a null image, one without a bitmap and a
    // failed encoding leave jpeg empty and end in the same reason.
    if (image && image->CGImage()) jpeg = encodeJPEG(image->CGImage(), kImageJPEGQuality);
    if (jpeg)
        request->resources_.push_back({PHAssetResourceTypePhoto, std::nullopt, std::move(jpeg), {}});
    else
        request->invalidReason_ = "the image has no bitmap";
    return request;
}

PHAssetChangeRequestPtr PHAssetChangeRequest::creationRequestForAssetFromImageAtFileURL(
    const NSURL& fileURL) {
    auto request = std::make_shared<PHAssetChangeRequest>();
    if (!enlist(request)) return nullptr;
    // Only the path is kept; whether a readable file lies there is checked in resolve.
    if (fileURL.isFileURL())
        request->resources_.push_back({PHAssetResourceTypePhoto, fileURL.path(), std::nullopt, {}});
    else
        request->invalidReason_ = "not a file URL";
    return request;
}

PHAssetChangeRequestPtr PHAssetChangeRequest::creationRequestForAssetFromVideoAtFileURL(
    const NSURL& fileURL) {
    auto request = std::make_shared<PHAssetChangeRequest>();
    if (!enlist(request)) return nullptr;
    if (fileURL.isFileURL())
        request->resources_.push_back({PHAssetResourceTypeVideo, fileURL.path(), std::nullopt, {}});
    else
        request->invalidReason_ = "not a file URL";
    return request;
}

std::optional<NewPhotoAsset> PHAssetChangeRequest::resolve(NSError* error) const {
    if (invalidReason_) {
        fail(error, *invalidReason_);
        return std::nullopt;
    }
    const Resource* photo = nullptr;
    const Resource* video = nullptr;
    const Resource* paired = nullptr;
    // Each resource goes to the slot of its type, and a filled slot means a duplicate: a photo and
    // two paired videos fail at the second paired video. The pointers lead into one vector, so
    // comparing them below tells which resource was added first.
    for (const auto& resource : resources_) {
        const Resource** slot = resource.type == PHAssetResourceTypePhoto         ? &photo
                                : resource.type == PHAssetResourceTypeVideo       ? &video
                                : resource.type == PHAssetResourceTypePairedVideo ? &paired
                                                                                  : nullptr;
        if (!slot) {
            fail(error, formatString("resources of type %ld are not supported", long(resource.type)));
            return std::nullopt;
        }
        if (*slot) {
            fail(error, formatString("more than one resource of type %ld", long(resource.type)));
            return std::nullopt;
        }
        *slot = &resource;
    }
    const bool photoOnly = photo && !video && !paired;
    const bool videoOnly = video && !photo && !paired;
    const bool livePhoto = photo && paired && !video;
    if (!photoOnly && !videoOnly && !livePhoto) {
        fail(error, "the resources do not make an asset (a photo, a video, or a paired video with a photo)");
        return std::nullopt;
    }
    // A Live Photo's resources are taken as the platform takes them: the paired video first.
    if (livePhoto && photo < paired) {
        fail(error, "the paired video must be added before the photo");
        return std::nullopt;
    }

    NewPhotoAsset asset;
    asset.localIdentifier = localIdentifier_;
    // Without a date set, the time is that of the resolve call, not of the request's creation.
    asset.creationDate = (creationDate ? *creationDate : NSDate::date()).timeIntervalSince1970();

    auto fileOf = [](const Resource& resource, std::string extension) {
        PhotoAssetFileSource source;
        source.path = resource.path.value_or("");
        source.move = resource.options.shouldMoveFile && resource.path;
        source.extension = std::move(extension);
        source.originalFilename = resource.options.originalFilename;
        // An explicit name wins; otherwise the path's last component is used, IMG_1.JPG for
        // /tmp/IMG_1.JPG. Data without a name leaves it empty.
        if (source.originalFilename.empty() && resource.path)
            source.originalFilename = lastPathComponent(*resource.path);
        return source;
    };
    auto readable = [](const Resource& resource) {
        // Data counts as readable without looking at the disk. The error_code form makes
        // is_regular_file return false on a failure instead of throwing.
        if (resource.data) return true;
        std::error_code ec;
        return resource.path && std::filesystem::is_regular_file(*resource.path, ec);
    };

    std::optional<LivePhotoStillInfo> still;
    if (photo) {
        if (!readable(*photo)) {
            fail(error, "the photo file cannot be read");
            return std::nullopt;
        }
        // The photo is taken in as the bytes that were checked, so it cannot change in between.
        auto bytes = photo->data ? photo->data : NSFileManager::defaultManager().contentsAtPath(*photo->path);
        if (bytes) still = LivePhotoPairReader::inspectStill(*bytes);
        // inspectStill goes first: it limits the formats to JPEG and PNG and gives the identifier.
        // imageWithData must then accept the same bytes. A file that could not be loaded fails
        // here too, since still stays empty.
        const auto image = still ? UIImage::imageWithData(*bytes) : nullptr;
        if (!image) {
            fail(error, "the photo is no readable JPEG or PNG image");
            return std::nullopt;
        }
        auto source = fileOf(*photo, still->format == LivePhotoStillInfo::Format::PNG ? "PNG" : "JPG");
        source.bytes = std::move(bytes);
        asset.photo = std::move(source);
        asset.mediaType = PHAssetMediaTypeImage;
        // The size comes from the image object, not from the header values in still.
        asset.pixelWidth = long(image->size().width);
        asset.pixelHeight = long(image->size().height);
        asset.contentIdentifier = still->contentIdentifier.value_or("");
    }

    if (const Resource* movie = video ? video : paired) {
        if (!readable(*movie)) {
            fail(error, "the video file cannot be read");
            return std::nullopt;
        }
        const auto info = movie->data ? LivePhotoPairReader::inspectMovie(*movie->data)
                                      : LivePhotoPairReader::inspectMovieAtPath(*movie->path);
        if (!info || !info->hasVideoTrack) {
            fail(error, "the video is no movie with a video track");
            return std::nullopt;
        }
        if (livePhoto) {
            // Missing and differing identifiers each get their own message first. By the time
            // isLivePhotoPair is asked, the identifiers are equal and not empty and a video track
            // is known, so only the still-image-time track can be missing.
            if (!still->contentIdentifier) {
                fail(error, "the photo carries no content identifier");
                return std::nullopt;
            }
            if (!info->contentIdentifier) {
                fail(error, "the paired video carries no content identifier");
                return std::nullopt;
            }
            if (*info->contentIdentifier != *still->contentIdentifier) {
                fail(error, "the photo and the paired video carry different content identifiers");
                return std::nullopt;
            }
            if (!LivePhotoPairReader::isLivePhotoPair(*still, *info)) {
                fail(error, "the paired video has no still-image-time track");
                return std::nullopt;
            }
            asset.video = fileOf(*movie, "MOV");
            if (movie->data) asset.video->bytes = movie->data;
            // The media type and size stay those set from the photo above; the movie adds only its
            // file and this subtype.
            asset.mediaSubtypes = PHAssetMediaSubtypePhotoLive;
        } else {
            asset.video = fileOf(*movie, movieExtension(movie->data, movie->path));
            if (movie->data) asset.video->bytes = movie->data;
            asset.mediaType = PHAssetMediaTypeVideo;
            asset.pixelWidth = info->pixelWidth;
            asset.pixelHeight = info->pixelHeight;
            asset.duration = info->duration;
            asset.contentIdentifier = info->contentIdentifier.value_or("");
        }
    }
    return asset;
}
