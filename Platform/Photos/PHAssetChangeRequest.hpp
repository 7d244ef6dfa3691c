#pragma once
// Requests, made inside a change block of PHPhotoLibrary, that add an asset: from an image, an image
// file or a video file. PHAssetCreationRequest adds one from resources (a photo, a video, or a paired
// video and a photo that become one Live Photo).

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Foundation/NSDate.hpp"
#include "Foundation/NSError.hpp"
#include "Foundation/NSStringUtils.hpp"
#include "Graphics/UIImage.hpp"
#include "Photos/PhotoLibraryStore.hpp"
#include "Photos/PhotosTypes.hpp"

struct PHObjectPlaceholder {
    std::string localIdentifier;
};

struct PHAssetResourceCreationOptions {
    std::string originalFilename;
    // Move the file into the library instead of copying it (removed once the change succeeded).
    bool shouldMoveFile = false;
};

class PHAssetChangeRequest;
using PHAssetChangeRequestPtr = std::shared_ptr<PHAssetChangeRequest>;

class PHAssetChangeRequest {
public:
    virtual ~PHAssetChangeRequest() = default;

    // Each gives nullptr outside a change block (the platform raises there).
    // The image is stored as a JPEG of quality kImageJPEGQuality.
    static PHAssetChangeRequestPtr creationRequestForAssetFromImage(const UIImagePtr& image);
    static PHAssetChangeRequestPtr creationRequestForAssetFromImageAtFileURL(const NSURL& fileURL);
    static PHAssetChangeRequestPtr creationRequestForAssetFromVideoAtFileURL(const NSURL& fileURL);

    static constexpr int kImageJPEGQuality = 90;

    // The identifier the asset will have once the change is committed.
    PHObjectPlaceholder placeholderForCreatedAsset() const { return {localIdentifier_}; }
    // Now (the run loop's clock) when not set.
    std::optional<NSDate> creationDate;

    // What the library adds for this request, checked: every file readable, images decodable,
    // movies with a video track, a paired video only with a photo of the same content identifier and
    // a still-image-time track. nullopt with a PHPhotosErrorDomain error otherwise.
    std::optional<NewPhotoAsset> resolve(NSError* error) const;

    PHAssetChangeRequest();

protected:
    struct Resource {
        PHAssetResourceType type;
        std::optional<std::string> path;
        std::optional<std::string> data;
        PHAssetResourceCreationOptions options;
    };
    // Adds the request to the change block running on this thread; false when there is none.
    static bool enlist(const PHAssetChangeRequestPtr& request);

    std::vector<Resource> resources_;
    std::string localIdentifier_;
    // A resource that could not be taken at all (an image that does not encode, a URL that is no file).
    std::optional<std::string> invalidReason_;
};
