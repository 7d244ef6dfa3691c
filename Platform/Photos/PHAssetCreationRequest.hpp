#pragma once
// The request that adds one asset from its resources, in the order they are added: a photo; a video;
// or a paired video and a photo (either order), joined into one Live Photo when both carry the same
// content identifier and the movie has its still-image-time track, refused otherwise.

#include <memory>
#include <string>
#include <vector>

#include "Photos/PHAssetChangeRequest.hpp"

class PHAssetCreationRequest;
using PHAssetCreationRequestPtr = std::shared_ptr<PHAssetCreationRequest>;

class PHAssetCreationRequest : public PHAssetChangeRequest {
public:
    // nullptr outside a change block.
    static PHAssetCreationRequestPtr creationRequestForAsset();
    // Photo, video and paired video; the other types are not kept by this library.
    static bool supportsAssetResourceTypes(const std::vector<PHAssetResourceType>& types);

    void addResourceWithType(PHAssetResourceType type, const NSURL& fileURL,
                             const PHAssetResourceCreationOptions& options = {});
    void addResourceWithTypeData(PHAssetResourceType type, const std::string& data,
                                 const PHAssetResourceCreationOptions& options = {});
};
