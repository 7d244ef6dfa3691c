/*
 * Gives the pickers their way into the photo library: ask for access, list the camera roll, then
 * resolve a chosen video to a file. Nothing is kept between calls, so results travel through
 * return values, the caller's vectors or completion blocks. The listing calls do not check access
 * themselves, so callers run them from the block given to askPermission.
 */
#include "Creation/Makers/AlbumPhotos.hpp"

#include "Common/ToolMgr.hpp"
#include "Foundation/DispatchQueue.hpp"
#include "Photos/PHAssetCollection.hpp"
#include "Photos/PHImageManager.hpp"
#include "Photos/PHPhotoLibrary.hpp"

void AlbumPhotos::askPermission(std::function<void()> authorized) {
    const PHAuthorizationStatus status = PHPhotoLibrary::authorizationStatus();
    if (status == PHAuthorizationStatusAuthorized) {
        if (authorized) authorized();
    } else if (status == PHAuthorizationStatusNotDetermined) {
        PHPhotoLibrary::requestAuthorization(
            [authorized = std::move(authorized)](PHAuthorizationStatus answer) {
                // The system answers on a queue of its own choosing, while callers go on to touch
                // views.
                DispatchQueue::main()->async([authorized, answer] {
                    if (answer == PHAuthorizationStatusAuthorized && authorized) authorized();
                });
            });
    } else {
        // Once access is denied or restricted the system shows no further prompt, so the user is
        // pointed to the settings.
        ToolMgr::showAlertViewWithoutVCTitle(kPermissionTitle, kPermissionMessage, kOkTitle, "");
    }
}

std::optional<std::vector<PHAssetPtr>> AlbumPhotos::cameraRollAssets(PHAssetMediaType mediaType) {
    auto options = PHFetchOptions::withMediaType(mediaType);
    options.sortDescriptors.push_back(NSSortDescriptor::sortDescriptorWithKey("creationDate", false));
    const auto collections = PHAssetCollection::fetchAssetCollectionsWithType(
        PHAssetCollectionTypeSmartAlbum, PHAssetCollectionSubtypeSmartAlbumUserLibrary, std::nullopt);
    for (const auto& collection : collections) {
        // The estimate counts all media, not just the wanted type. A roll holding only videos
        // therefore passes, and a photo request returns an empty vector rather than nullopt. An
        // estimate of 0 skips the album and ends in nullopt.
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
    // Both vectors grow in step, so if they had equal lengths before, an index names the same
    // photo in each. Nothing is cleared first: a second call would append the roll again.
    for (const auto& photo : *photos) {
        assets.push_back(photo);
        models.push_back(FlashPhotoModel::initModelWithImgPhasset(photo, nullptr));
    }
    return true;
}

void AlbumPhotos::requestVideoPath(
    const PHAssetPtr& asset, PHVideoRequestOptionsDeliveryMode deliveryMode,
    std::function<void(const std::string& path, const AVAssetPtr& video)> complete) {
    PHVideoRequestOptions options;
    options.version = PHVideoRequestOptionsVersionOriginal;
    // Lets a video kept only in iCloud be downloaded, so the answer can take a while.
    options.networkAccessAllowed = true;
    options.deliveryMode = deliveryMode;
    PHImageManager::defaultManager().requestAVAssetForVideo(
        asset, options, [complete = std::move(complete)](AVAssetPtr video, const nlohmann::json& info) {
            std::string path;
            if (auto token = info.find("PHImageFileSandboxExtensionTokenKey");
                token != info.end() && token->is_string()) {
                // A token such as "a;b;/x/y.mov" yields "/x/y.mov", and one without a semicolon is
                // taken whole.
                const std::string text = token->get<std::string>();
                const auto semicolon = text.rfind(';');
                path = semicolon == std::string::npos ? text : text.substr(semicolon + 1);
            }
            // The asset's own URL wins over the token. The cast gives null for a missing video or
            // one not backed by a single file, and then the token's path stands.
            if (auto urlAsset = std::dynamic_pointer_cast<AVURLAsset>(video))
                path = AVFilePathFromURL(urlAsset->URL());
            if (complete) complete(path, video);
        });
}
