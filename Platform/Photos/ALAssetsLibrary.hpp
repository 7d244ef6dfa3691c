#pragma once
// The legacy asset library over the photo library: assets named by "assets-library://" URLs
// ("assets-library://asset/asset.JPG?id=<id>&ext=JPG", the id being the asset's local identifier
// before its first "/"), read as bytes through their default representation: the photo of a photo or
// Live Photo, the movie of a video. Answers come asynchronously on the main queue, as the platform's.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Foundation/CGGeometry.hpp"
#include "Foundation/NSError.hpp"
#include "Foundation/NSStringUtils.hpp"
#include "Photos/PHAsset.hpp"

class ALAssetRepresentation {
public:
    explicit ALAssetRepresentation(std::string filePath);
    // The file's size in bytes; 0 when it cannot be read.
    long long size() const;
    std::string filename() const;
    // Copies up to length bytes from offset into buffer and answers how many were copied: 0 at the end
    // of the asset or on a failure (then error, when given, says why).
    NSUInteger getBytes(std::uint8_t* buffer, long long offset, NSUInteger length,
                        std::optional<NSError>* error) const;

private:
    std::string filePath_;
};
using ALAssetRepresentationPtr = std::shared_ptr<ALAssetRepresentation>;

class ALAsset {
public:
    explicit ALAsset(PHAssetPtr asset);
    ALAssetRepresentationPtr defaultRepresentation() const;
    // The URL this asset answers to.
    NSURL assetURL() const;
    const PHAssetPtr& photoAsset() const { return asset_; }

private:
    PHAssetPtr asset_;
};
using ALAssetPtr = std::shared_ptr<ALAsset>;

class ALAssetsLibrary {
public:
    // resultBlock gets the asset, or nullptr when the URL names none; failureBlock gets an error in
    // "ALAssetsLibraryErrorDomain" when the library may not be read (code -3311).
    void assetForURL(const NSURL& assetURL, std::function<void(const ALAssetPtr& asset)> resultBlock,
                     std::function<void(const NSError& error)> failureBlock);

    // The asset-library URL of a photo-library asset.
    static NSURL assetURLForAsset(const PHAsset& asset);

    static constexpr const char* kErrorDomain = "ALAssetsLibraryErrorDomain";
    static constexpr long kAccessUserDeniedError = -3311;
};
