#pragma once
// Options of an asset fetch: the media-type predicate ("mediaType == %ld") and sort descriptors, the
// only parts of the platform's predicate language that the application forms.

#include <optional>
#include <string>
#include <vector>

#include "Photos/PhotosTypes.hpp"

struct NSSortDescriptor {
    std::string key;
    bool ascending = true;

    static NSSortDescriptor sortDescriptorWithKey(std::string key, bool ascending) {
        return {std::move(key), ascending};
    }
};

class PHFetchOptions {
public:
    // "mediaType == %ld" with the given type; the other predicates the platform knows are not built.
    static PHFetchOptions withMediaType(PHAssetMediaType mediaType) {
        PHFetchOptions options;
        options.mediaTypePredicate = mediaType;
        return options;
    }

    std::optional<PHAssetMediaType> mediaTypePredicate;
    // Only "creationDate" sorts; other keys are ignored. Without one, assets come oldest first.
    std::vector<NSSortDescriptor> sortDescriptors;
};
