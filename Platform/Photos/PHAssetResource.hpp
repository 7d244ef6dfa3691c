#pragma once
// The files that make up an asset, as the library describes them: a photo's still, a video's movie,
// and for a Live Photo both the photo and its paired video.

#include <string>
#include <vector>

#include "Photos/PHAsset.hpp"

struct PHAssetResource {
    PHAssetResourceType type = PHAssetResourceTypePhoto;
    std::string assetLocalIdentifier;
    std::string originalFilename;
    // "public.jpeg", "public.png", "com.apple.quicktime-movie" or "public.mpeg-4".
    std::string uniformTypeIdentifier;

    // Photo first, then the (paired) video.
    static std::vector<PHAssetResource> assetResourcesForAsset(const PHAssetPtr& asset);
};
