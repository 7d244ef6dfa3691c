/*
 * Lists an asset's files from its library record, one entry for each file name that is set; a null
 * asset gives an empty list.
 */
#include "Photos/PHAssetResource.hpp"

#include "Foundation/NSStringUtils.hpp"

namespace {

// Judged by the extension alone, in either letter case: "A.MOV" gives the QuickTime type. An
// unlisted or absent extension counts as JPEG.
std::string typeIdentifier(const std::string& file) {
    const std::string ext = lowercaseString(pathExtension(file));
    if (ext == "png") return "public.png";
    if (ext == "mov") return "com.apple.quicktime-movie";
    if (ext == "mp4") return "public.mpeg-4";
    return "public.jpeg";
}

}  // namespace

std::vector<PHAssetResource> PHAssetResource::assetResourcesForAsset(const PHAssetPtr& asset) {
    std::vector<PHAssetResource> resources;
    if (!asset) return resources;
    const auto& r = asset->record();
    if (!r.photoFile.empty())
        resources.push_back({PHAssetResourceTypePhoto, r.localIdentifier, r.photoOriginalFilename,
                             typeIdentifier(r.photoFile)});
    if (!r.videoFile.empty()) {
        // The record's media type decides, so a movie that belongs to an image is reported as its
        // paired video.
        const auto type =
            r.mediaType == PHAssetMediaTypeVideo ? PHAssetResourceTypeVideo : PHAssetResourceTypePairedVideo;
        resources.push_back({type, r.localIdentifier, r.videoOriginalFilename, typeIdentifier(r.videoFile)});
    }
    return resources;
}
