#pragma once
// The album steps the creation studio's pickers share: photo-library permission (with the alert when
// access is refused) and the camera roll's assets of one media type, newest first.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "AVFoundation/AVAsset.hpp"
#include "Creation/FlashPhotoModel.hpp"
#include "Photos/PHAsset.hpp"
#include "Photos/PHImageRequestOptions.hpp"

class AlbumPhotos {
public:
    static constexpr const char* kPermissionTitle = "请授权相册权限";
    static constexpr const char* kPermissionMessage = "请在iPhone的设置选项中,允许App访问你的相册";
    static constexpr const char* kOkTitle = "好的";
    static constexpr const char* kNoticeTitle = "提示";

    // Authorised: `authorized` at once. Not asked yet: the system prompt, and `authorized` on the main
    // queue only when access is granted (any other answer: nothing, no message). Otherwise the
    // permission alert.
    static void askPermission(std::function<void()> authorized);
    // The camera roll's (the user library smart album's) assets of the type, newest first; nullopt when
    // the library has no such album.
    static std::optional<std::vector<PHAssetPtr>> cameraRollAssets(PHAssetMediaType mediaType);
    static std::optional<std::vector<PHAssetPtr>> cameraRollPhotos() {
        return cameraRollAssets(PHAssetMediaTypeImage);
    }
    // The photo pickers' load: the camera roll's photos appended to assets, each with a model whose
    // preview comes later (the grid asks per visible cell). True when there were any; an empty roll
    // shows the notice alert with emptyMessage, and no camera roll at all says nothing.
    // The video pickers' request of a library video as a file asset: the original version, network
    // allowed, the delivery mode given. The block, on the image manager's queue, gets the file's path
    // (the info's sandbox token after its last ";", the file asset's own path when there is one) and
    // the video; either may be empty.
    static void requestVideoPath(
        const PHAssetPtr& asset, PHVideoRequestOptionsDeliveryMode deliveryMode,
        std::function<void(const std::string& path, const AVAssetPtr& video)> complete);
    static bool appendCameraRollPhotos(std::vector<PHAssetPtr>& assets,
                                       std::vector<FlashPhotoModelPtr>& models,
                                       const std::string& emptyMessage);
};
