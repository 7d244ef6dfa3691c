/*
 * Turns library records into asset objects: the fetch methods build a query and hand it to
 * PHAssetFetch, which merges the options, asks the shared library and wraps each record. An asset
 * keeps its own record and library folder, from which it builds file paths.
 */
#include "Photos/PHAsset.hpp"

#include "Foundation/NSStringUtils.hpp"
#include "Photos/PHAssetCollection.hpp"
#include "Photos/PHPhotoLibrary.hpp"

PHAsset::PHAsset(PhotoAssetRecord record, std::string libraryFolder)
    : record_(std::move(record)), libraryFolder_(std::move(libraryFolder)) {}

// An empty string, not the bare folder path, tells that the asset has no photo file.
std::string PHAsset::photoFilePath() const {
    return record_.photoFile.empty() ? std::string()
                                     : stringByAppendingPathComponent(libraryFolder_, record_.photoFile);
}

std::string PHAsset::videoFilePath() const {
    return record_.videoFile.empty() ? std::string()
                                     : stringByAppendingPathComponent(libraryFolder_, record_.videoFile);
}

PHFetchResult<PHAssetPtr> PHAssetFetch(PhotoAssetQuery query, const std::optional<PHFetchOptions>& options) {
    if (options) {
        // The options can only narrow the media type: a video query with an image predicate
        // returns empty before the library is asked, while a query without a type takes over the
        // predicate's.
        if (options->mediaTypePredicate) {
            // A predicate that contradicts the query's own media type matches nothing.
            if (query.mediaType && *query.mediaType != *options->mediaTypePredicate) return {};
            query.mediaType = options->mediaTypePredicate;
        }
        // The first sort on creationDate decides; other keys and later entries have no effect, and
        // without one newestFirst keeps the query's value.
        for (const auto& sort : options->sortDescriptors) {
            if (sort.key != "creationDate") continue;
            query.newestFirst = !sort.ascending;
            break;
        }
    }
    auto library = PHPhotoLibrary::sharedPhotoLibrary();
    std::vector<PHAssetPtr> assets;
    for (auto& record : library->fetchAssetRecords(query))
        assets.push_back(std::make_shared<PHAsset>(std::move(record), library->folder()));
    return PHFetchResult<PHAssetPtr>(std::move(assets));
}

PHFetchResult<PHAssetPtr> PHAsset::fetchAssetsWithOptions(const std::optional<PHFetchOptions>& options) {
    return PHAssetFetch({}, options);
}

PHFetchResult<PHAssetPtr> PHAsset::fetchAssetsWithMediaType(PHAssetMediaType mediaType,
                                                            const std::optional<PHFetchOptions>& options) {
    PhotoAssetQuery query;
    query.mediaType = mediaType;
    return PHAssetFetch(query, options);
}

PHFetchResult<PHAssetPtr> PHAsset::fetchAssetsInAssetCollection(
    const PHAssetCollectionPtr& assetCollection, const std::optional<PHFetchOptions>& options) {
    // A null collection gives an empty result, since there is no query to take from it.
    if (!assetCollection) return {};
    return PHAssetFetch(assetCollection->query(), options);
}

PHFetchResult<PHAssetPtr> PHAsset::fetchAssetsWithLocalIdentifiers(
    const std::vector<std::string>& identifiers, const std::optional<PHFetchOptions>& options) {
    PhotoAssetQuery query;
    query.localIdentifiers = identifiers;
    return PHAssetFetch(query, options);
}
