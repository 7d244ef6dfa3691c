#pragma once
// An asset of the photo library: a photo, a video or a Live Photo (a photo with a paired video), as
// indexed when it was added. The fetches read the shared library and see nothing without access.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Foundation/NSDate.hpp"
#include "Photos/PHFetchOptions.hpp"
#include "Photos/PHFetchResult.hpp"
#include "Photos/PhotoLibraryStore.hpp"

class PHAsset;
using PHAssetPtr = std::shared_ptr<PHAsset>;
class PHAssetCollection;
using PHAssetCollectionPtr = std::shared_ptr<PHAssetCollection>;

class PHAsset {
public:
    static PHFetchResult<PHAssetPtr> fetchAssetsWithOptions(const std::optional<PHFetchOptions>& options);
    static PHFetchResult<PHAssetPtr> fetchAssetsWithMediaType(PHAssetMediaType mediaType,
                                                              const std::optional<PHFetchOptions>& options);
    static PHFetchResult<PHAssetPtr> fetchAssetsInAssetCollection(
        const PHAssetCollectionPtr& assetCollection, const std::optional<PHFetchOptions>& options);
    static PHFetchResult<PHAssetPtr> fetchAssetsWithLocalIdentifiers(
        const std::vector<std::string>& identifiers, const std::optional<PHFetchOptions>& options);

    const std::string& localIdentifier() const { return record_.localIdentifier; }
    PHAssetMediaType mediaType() const { return record_.mediaType; }
    unsigned long mediaSubtypes() const { return record_.mediaSubtypes; }
    NSUInteger pixelWidth() const { return NSUInteger(record_.pixelWidth); }
    NSUInteger pixelHeight() const { return NSUInteger(record_.pixelHeight); }
    NSDate creationDate() const { return NSDate(record_.creationDate); }
    // Seconds; 0 for photos and Live Photos.
    double duration() const { return record_.duration; }

    // Where the library keeps the asset's files (empty when it has none of that kind). The image
    // manager and the tests read them; the application does not.
    std::string photoFilePath() const;
    std::string videoFilePath() const;
    const PhotoAssetRecord& record() const { return record_; }

    PHAsset(PhotoAssetRecord record, std::string libraryFolder);

private:
    PhotoAssetRecord record_;
    std::string libraryFolder_;
};

// Runs a query on the shared library, applying the options' predicate and sort.
PHFetchResult<PHAssetPtr> PHAssetFetch(PhotoAssetQuery query, const std::optional<PHFetchOptions>& options);
