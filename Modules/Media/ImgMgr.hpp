#pragma once
// The application's photo-library operations and its stills made from movies: permission, the Live
// Photo build (cover frame, file pair in Caches, assembly) and its save, asset images and thumbnails,
// frame grabs, still-image saves and the app-group image store the widget extension reads.

#include <functional>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "AVFoundation/AVAsset.hpp"
#include "Foundation/NSError.hpp"
#include "Foundation/NSStringUtils.hpp"
#include "Graphics/ImageDecoding.hpp"
#include "Graphics/UIImage.hpp"
#include "Photos/PHAsset.hpp"
#include "Photos/PHLivePhoto.hpp"
#include "Photos/UIImageWriteToSavedPhotosAlbum.hpp"

class UIView;

class ImgMgr {
public:
    using PermissionBlock = std::function<void(bool authorized)>;
    // The assembled Live Photo, the request's info, and whether the movie was written by the first
    // attempt (with the source's audio track).
    using LivePhotoSuccessBlock =
        std::function<void(const PHLivePhotoPtr& livePhoto, const nlohmann::json& info, bool isHasAudio)>;
    // true when no cover image could be made; false for every other failure of the build.
    using LivePhotoFailBlock = std::function<void(bool noCoverImage)>;
    using SaveBlock = std::function<void(bool saved)>;
    using ImageBlock = std::function<void(const UIImagePtr& image)>;

    // --- Permission -------------------------------------------------------------------------------------
    // Authorised (or limited, which the platform's legacy status reports as authorised): the block with
    // YES at once, on the calling thread. Not asked yet: the system prompt, then the block on the main
    // queue. Otherwise the album-permission alert (below); the block is called only from its "取消".
    static void getAuthorizationStatusAlbumWithAuthorized(PermissionBlock authorized);

    // The alert shown when access is refused. The UI layer installs the presenter, which shows it from
    // the top-most presented controller; until then nothing is shown and the block is not called.
    struct AlbumPermissionAlert {
        std::string title;
        std::string message;
        std::string settingsActionTitle;
        std::string cancelActionTitle;
        // "进入设置开启权限" (default style): opens the application's page in Settings.
        std::function<void()> openSettings;
        // "取消" (cancel style): the permission block with NO.
        std::function<void()> cancel;
    };
    using AlbumPermissionAlertPresenter = std::function<void(const AlbumPermissionAlert& alert)>;
    // Called on the main thread.
    static void setAlbumPermissionAlertPresenter(AlbumPermissionAlertPresenter presenter);

    // --- Live Photo build ---------------------------------------------------------------------------------
    // Takes the cover at half the movie's duration (the URL's movie, else the asset; the thumbnail when
    // no frame comes), writes Caches "image.jpg", "IMG.JPG" and "IMG.MOV" with a new identifier on the
    // calling thread (blocking it while the movie is written), then asks Photos for the Live Photo.
    // Success is called once, with a final Live Photo; every other end calls failure once. A build
    // refuses to start while another one is running (failure with NO, nothing touched).
    static void loadVideoInFlashingPhotoWithVideoURLVideoAssetVideoThumbnail(
        const std::optional<NSURL>& videoURL, const AVAssetPtr& videoAsset, const UIImagePtr& videoThumbnail,
        LivePhotoSuccessBlock successBlock, LivePhotoFailBlock failBlock);
    static void loadVideoInFlashingPhotoWithVideoURLVideoThumbnail(const std::optional<NSURL>& videoURL,
                                                                   const UIImagePtr& videoThumbnail,
                                                                   LivePhotoSuccessBlock successBlock,
                                                                   LivePhotoFailBlock failBlock);
    static void loadVideoInFlashingPhotoWithVideoURL(const std::optional<NSURL>& videoURL,
                                                     LivePhotoSuccessBlock successBlock,
                                                     LivePhotoFailBlock failBlock);
    // The pair and the request from a cover image already made (the error of the frame grab is unused).
    static void useImgWithImg(const UIImagePtr& img, const std::optional<NSError>& error,
                              const std::optional<NSURL>& videoURL, const AVAssetPtr& asset,
                              LivePhotoSuccessBlock successBlock, LivePhotoFailBlock failBlock);
    // Whether a build is running now.
    static bool isBuildingLivePhoto();

    // Adds Caches "IMG.MOV" (paired video) and "IMG.JPG" (photo) as one asset; the block gets the
    // library's success flag on the library's queue (callers hop to the main queue).
    static void exportLivePhotoInFlashingPhotoWithSuccessBlock(SaveBlock successBlock);

    // The Caches folder.
    static std::string filePath();

    // --- Asset images -------------------------------------------------------------------------------------
    // A full-screen size in pixels for the asset (see the source for the rule); an asset without a
    // pixel size gets the screen width square.
    static CGSize getTargetSizeWithpHAsset(const PHAssetPtr& asset);
    static void getHighFormatImgWithPHAsset(const PHAssetPtr& asset, ImageBlock getImgBlock);
    // High quality, current version, exact resize, network allowed, aspect fit; one answer on a queue
    // of the platform's choosing.
    static void createPHImageRequestOptionsWithPHAsset(const PHAssetPtr& asset, CGSize targetSize,
                                                       ImageBlock completionBlock);
    // A thumbnail of targetSize pixels (by default 200 points square at the screen's scale): unedited
    // version, fast resize, opportunistic delivery (a rough image first, then the final one), network
    // allowed, aspect fit. Synchronous when asked: the block has run once when this returns.
    static void getVideoImageFromPHAsset(const PHAssetPtr& asset, ImageBlock complete,
                                         CGSize targetSize = videoThumbnailSize(), bool synchronous = false);
    // 200 points square in pixels at the main screen's scale.
    static CGSize videoThumbnailSize();

    // --- Stills -------------------------------------------------------------------------------------------
    // The movie's frame at 0 s, upright, at most 200 points square; "placeholder_img" for no path or no
    // frame.
    static UIImagePtr getQVThumbnailImageFromVideo(const std::optional<std::string>& path);
    // The image redrawn at the size, at scale 1.
    static UIImagePtr changeImgSize(const UIImagePtr& img, CGSize changeSize);
    // The view's layer rendered at its bounds size and the screen's scale, opaque as the view is; and
    // that snapshot redrawn at the screen's bounds size at scale 1. nullptr for an empty view.
    static UIImagePtr backImgFromView(const UIView& view);
    static UIImagePtr backImgAndChangeSizeFromView(const UIView& view);
    // Adds the image to the library as a new photo; the completion (the platform's target and selector,
    // may be empty) gets the image and the error on the library's queue.
    static void saveImgToAlbumWithImg(const UIImagePtr& img, UIImageSaveCompletion completion);
    // Deletes any file at resultPath, exports the movie with the medium-quality preset as MPEG-4
    // optimised for network use, and calls the block with YES only when the export completed.
    static void movTomp4(const NSURL& movUrl, const std::string& resultPath,
                         std::function<void(bool)> completeBlock);

    // --- App-group image store ----------------------------------------------------------------------------
    // The image's PNG as base64 in 64-character lines joined by CR LF, under key in the appGroupSuite
    // defaults; no image removes the entry. The suite is written at once: true only when the entry is
    // on disk (false for an unusable suite, an image without a PNG, or a file that cannot be written).
    static bool saveAppGroupImg(const UIImagePtr& img, const std::string& key);
    // The image stored under key (line breaks and other characters outside base64 skipped), or nullptr.
    // With a display size, only the pixels that use needs are kept (see imageForDisplay).
    static UIImagePtr getAppGroupDatasWithKey(const std::string& key, const ImageDisplaySize& displaySize = nullptr);

    // Opens the application's page in Settings when it can be opened (a recorded hand-off).
    static void openApplicationSettings();
};
