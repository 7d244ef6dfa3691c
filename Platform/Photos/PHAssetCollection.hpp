#pragma once
// Collections of assets. The library keeps the smart albums the application walks: the user library
// (209, every photo and video), videos (202) and Live Photos (213); it keeps no user albums. As on the
// platform, a smart-album fetch with the regular-album subtype (2) gives every smart album, and a
// smart album's estimated count is NSNotFound.

#include <memory>
#include <optional>
#include <string>

#include "Photos/PHAsset.hpp"
#include "Photos/PHFetchOptions.hpp"
#include "Photos/PHFetchResult.hpp"

class PHAssetCollection {
public:
    static PHFetchResult<PHAssetCollectionPtr> fetchAssetCollectionsWithType(
        PHAssetCollectionType type, PHAssetCollectionSubtype subtype,
        const std::optional<PHFetchOptions>& options);

    PHAssetCollectionType assetCollectionType() const { return type_; }
    PHAssetCollectionSubtype assetCollectionSubtype() const { return subtype_; }
    const std::string& localizedTitle() const { return title_; }
    const std::string& localIdentifier() const { return identifier_; }
    NSUInteger estimatedAssetCount() const { return NSNotFound; }

    // The assets the collection holds, as a query of the library.
    PhotoAssetQuery query() const;

    PHAssetCollection(PHAssetCollectionType type, PHAssetCollectionSubtype subtype, std::string title,
                      std::string identifier);

private:
    PHAssetCollectionType type_;
    PHAssetCollectionSubtype subtype_;
    std::string title_;
    std::string identifier_;
};
