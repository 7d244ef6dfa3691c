#include "Creation/Makers/AlbumPhotos.hpp"

#include "Common/ToolMgr.hpp"
#include "Foundation/DispatchQueue.hpp"
#include "Photos/PHAssetCollection.hpp"
#include "Photos/PHPhotoLibrary.hpp"

void AlbumPhotos::askPermission(std::function<void()> authorized) {
    const PHAuthorizationStatus status = PHPhotoLibrary::authorizationStatus();
    if (status == PHAuthorizationStatusAuthorized) {
        if (authorized) authorized();
    } else if (status == PHAuthorizationStatusNotDetermined) {
        PHPhotoLibrary::requestAuthorization(
            [authorized = std::move(authorized)](PHAuthorizationStatus answer) {
                DispatchQueue::main()->async([authorized, answer] {
                    if (answer == PHAuthorizationStatusAuthorized && authorized) authorized();
                });
            });
    } else {
        ToolMgr::showAlertViewWithoutVCTitle(kPermissionTitle, kPermissionMessage, kOkTitle, "");
    }
}

std::optional<std::vector<PHAssetPtr>> AlbumPhotos::cameraRollAssets(PHAssetMediaType mediaType) {
    auto options = PHFetchOptions::withMediaType(mediaType);
    options.sortDescriptors.push_back(NSSortDescriptor::sortDescriptorWithKey("creationDate", false));
    const auto collections = PHAssetCollection::fetchAssetCollectionsWithType(
        PHAssetCollectionTypeSmartAlbum, PHAssetCollectionSubtypeSmartAlbumUserLibrary, std::nullopt);
    for (const auto& collection : collections) {
        if (!collection || collection->estimatedAssetCount() == 0) continue;
        return PHAsset::fetchAssetsInAssetCollection(collection, options).objects();
    }
    return std::nullopt;
}

bool AlbumPhotos::appendCameraRollPhotos(std::vector<PHAssetPtr>& assets,
                                         std::vector<FlashPhotoModelPtr>& models,
                                         const std::string& emptyMessage) {
    const auto photos = cameraRollPhotos();
    if (!photos) return false;
    if (photos->empty()) {
        ToolMgr::showAlertViewWithoutVCTitle(kNoticeTitle, emptyMessage, kOkTitle, "");
        return false;
    }
    for (const auto& photo : *photos) {
        assets.push_back(photo);
        models.push_back(FlashPhotoModel::initModelWithImgPhasset(photo, nullptr));
    }
    return true;
}
