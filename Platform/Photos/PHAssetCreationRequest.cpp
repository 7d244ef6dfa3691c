/*
 * Collects the resources of one new asset, as file paths or as bytes in memory, for the inherited
 * resolve() to check. A request is enlisted in the running change block before the caller gets it,
 * and adding a resource records it without opening the file.
 */
#include "Photos/PHAssetCreationRequest.hpp"

PHAssetCreationRequestPtr PHAssetCreationRequest::creationRequestForAsset() {
    auto request = std::make_shared<PHAssetCreationRequest>();
    if (!enlist(request)) return nullptr;
    return request;
}

bool PHAssetCreationRequest::supportsAssetResourceTypes(const std::vector<PHAssetResourceType>& types) {
    for (auto type : types)
        if (type != PHAssetResourceTypePhoto && type != PHAssetResourceTypeVideo &&
            type != PHAssetResourceTypePairedVideo)
            return false;
    // An empty list gives false, although no type in it was refused.
    return !types.empty();
}

void PHAssetCreationRequest::addResourceWithType(PHAssetResourceType type, const NSURL& fileURL,
                                                 const PHAssetResourceCreationOptions& options) {
    if (!fileURL.isFileURL()) {
        // The method returns nothing, so the reason is kept in the request; a later bad URL
        // replaces it.
        invalidReason_ = "not a file URL: " + fileURL.absoluteString();
        return;
    }
    resources_.push_back({type, fileURL.path(), std::nullopt, options});
}

void PHAssetCreationRequest::addResourceWithTypeData(PHAssetResourceType type, const std::string& data,
                                                     const PHAssetResourceCreationOptions& options) {
    auto kept = options;
    // Bytes in memory have no source file to move, whatever the caller asked for.
    kept.shouldMoveFile = false;
    resources_.push_back({type, std::nullopt, data, kept});
}
