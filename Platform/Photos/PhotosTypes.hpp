/*
 * Fixes the numbers and key texts that the photo library, its requests and their callers exchange,
 * and turns an NSError into the JSON an info dictionary carries. It holds no state. The enums are
 * unscoped with a fixed integer type beneath, so a value passes into a plain integer without a
 * cast but needs one to come back. The constants are inline, so several source files can include
 * them without clashing definitions.
 */
#pragma once
// The Photos framework's enumerations, info-dictionary keys and error codes, with the platform's
// names and values, shared by the photo-library stand-in and its callers.

#include <climits>
#include <cstdint>

#include <nlohmann/json.hpp>

#include "Foundation/CGGeometry.hpp"
#include "Foundation/NSError.hpp"

// The numbers are no scale of rights: Limited (4) lies above Authorized (3) yet grants less, so
// test for named values, not with < or >.
enum PHAuthorizationStatus : long {
    PHAuthorizationStatusNotDetermined = 0,
    PHAuthorizationStatusRestricted = 1,
    PHAuthorizationStatusDenied = 2,
    PHAuthorizationStatusAuthorized = 3,
    PHAuthorizationStatusLimited = 4,
};

enum PHAssetMediaType : long {
    PHAssetMediaTypeUnknown = 0,
    PHAssetMediaTypeImage = 1,
    PHAssetMediaTypeVideo = 2,
    PHAssetMediaTypeAudio = 3,
};

// Bits to be combined: PhotoLive is 1 << 3 = 8, so subtypes of 12 contain it, as 12 & 8 = 8.
// Joining values with | gives an unsigned long, the type in which PhotoAssetRecord holds them.
enum PHAssetMediaSubtype : unsigned long {
    PHAssetMediaSubtypeNone = 0,
    PHAssetMediaSubtypePhotoLive = 1ul << 3,
};

enum PHAssetCollectionType : long {
    PHAssetCollectionTypeAlbum = 1,
    PHAssetCollectionTypeSmartAlbum = 2,
};

// Numbered apart from the collection type: 2 is AlbumRegular here but SmartAlbum there. Any is
// LONG_MAX, a wildcard to test by equality, not a mask.
enum PHAssetCollectionSubtype : long {
    PHAssetCollectionSubtypeAlbumRegular = 2,
    PHAssetCollectionSubtypeSmartAlbumVideos = 202,
    PHAssetCollectionSubtypeSmartAlbumUserLibrary = 209,
    PHAssetCollectionSubtypeSmartAlbumLivePhotos = 213,
    PHAssetCollectionSubtypeAny = LONG_MAX,
};

enum PHAssetResourceType : long {
    PHAssetResourceTypePhoto = 1,
    PHAssetResourceTypeVideo = 2,
    PHAssetResourceTypeAudio = 3,
    PHAssetResourceTypeAlternatePhoto = 4,
    PHAssetResourceTypeFullSizePhoto = 5,
    PHAssetResourceTypeFullSizeVideo = 6,
    PHAssetResourceTypeAdjustmentData = 7,
    PHAssetResourceTypeAdjustmentBasePhoto = 8,
    PHAssetResourceTypePairedVideo = 9,
};

enum PHImageContentMode : long {
    PHImageContentModeAspectFit = 0,
    PHImageContentModeAspectFill = 1,
    // Shares the value 0 with AspectFit, so one switch cannot have a case for both.
    PHImageContentModeDefault = PHImageContentModeAspectFit,
};

enum PHImageRequestOptionsVersion : long {
    PHImageRequestOptionsVersionCurrent = 0,
    PHImageRequestOptionsVersionUnadjusted = 1,
    PHImageRequestOptionsVersionOriginal = 2,
};

enum PHImageRequestOptionsDeliveryMode : long {
    PHImageRequestOptionsDeliveryModeOpportunistic = 0,
    PHImageRequestOptionsDeliveryModeHighQualityFormat = 1,
    PHImageRequestOptionsDeliveryModeFastFormat = 2,
};

enum PHImageRequestOptionsResizeMode : long {
    PHImageRequestOptionsResizeModeNone = 0,
    PHImageRequestOptionsResizeModeFast = 1,
    PHImageRequestOptionsResizeModeExact = 2,
};

enum PHVideoRequestOptionsVersion : long {
    PHVideoRequestOptionsVersionCurrent = 0,
    PHVideoRequestOptionsVersionOriginal = 1,
};

// Not interchangeable with the image modes: FastFormat is 3 here but 2 there, and 2 here means
// medium quality, so a cast by number would change the meaning.
enum PHVideoRequestOptionsDeliveryMode : long {
    PHVideoRequestOptionsDeliveryModeAutomatic = 0,
    PHVideoRequestOptionsDeliveryModeHighQualityFormat = 1,
    PHVideoRequestOptionsDeliveryModeMediumQualityFormat = 2,
    PHVideoRequestOptionsDeliveryModeFastFormat = 3,
};

using PHImageRequestID = std::int32_t;
using PHLivePhotoRequestID = std::int32_t;
inline constexpr PHImageRequestID PHInvalidImageRequestID = 0;

// A target size that asks for the asset's full size.
inline constexpr CGSize PHImageManagerMaximumSize{-1, -1};

inline constexpr NSUInteger NSNotFound = LONG_MAX;

// Keys of the info dictionaries that the requests answer with.
inline constexpr const char* PHImageResultIsDegradedKey = "PHImageResultIsDegradedKey";
inline constexpr const char* PHImageResultRequestIDKey = "PHImageResultRequestIDKey";
inline constexpr const char* PHImageResultIsInCloudKey = "PHImageResultIsInCloudKey";
inline constexpr const char* PHImageCancelledKey = "PHImageCancelledKey";
inline constexpr const char* PHImageErrorKey = "PHImageErrorKey";
// Not a public key of the platform, but the application reads the file path from it: the text after
// its last ";" is the path of the video file.
inline constexpr const char* PHImageFileSandboxExtensionTokenKey = "PHImageFileSandboxExtensionTokenKey";
inline constexpr const char* PHLivePhotoInfoErrorKey = "PHLivePhotoInfoErrorKey";
inline constexpr const char* PHLivePhotoInfoIsDegradedKey = "PHLivePhotoInfoIsDegradedKey";
inline constexpr const char* PHLivePhotoInfoCancelledKey = "PHLivePhotoInfoCancelledKey";

inline constexpr const char* PHPhotosErrorDomain = "PHPhotosErrorDomain";
enum PHPhotosErrorCode : long {
    PHPhotosErrorInternalError = -1,
    PHPhotosErrorInvalidResource = 3302,
    PHPhotosErrorAccessRestricted = 3310,
    PHPhotosErrorAccessUserDenied = 3311,
    PHPhotosErrorNotEnoughSpace = 3305,
    PHPhotosErrorIdentifierNotFound = 3201,
};

// An error as the info dictionaries carry it.
inline nlohmann::json PHErrorInfo(const NSError& error) {
    // Becomes a JSON object, not an array, because each inner list is a pair that starts with a
    // string; a third element in one of them would turn the whole into nested arrays.
    return {{"domain", error.domain}, {"code", error.code}, {"description", error.localizedDescription}};
}
