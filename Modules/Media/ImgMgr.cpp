/*
 * Builds a Live Photo from a movie through files in the caches folder and saves it to the photo
 * library; also runs the album permission flow, fetches and resizes stills, and keeps images in
 * app-group defaults. A build takes the process-wide gate, writes a still and a movie with one
 * shared identifier, then asks the library for the pair; the gate opens again on failure or with
 * the first final answer. Readable clips go through buildFromMovie, the rest through a cover and
 * useImgWithImg. Saving uses the files the last build left, so it has to follow a successful one.
 */
#include "Media/ImgMgr.hpp"

#include "Common/UIImageWaterImg.hpp"
#include "UIKit/UIAlertController.hpp"
#include "UIKit/UIScreen.hpp"
#include "UIKit/UIViewController.hpp"
#include "UIKit/UIWindow.hpp"

#include <atomic>
#include <mutex>

#include "AVFoundation/AVAssetExportSession.hpp"
#include "AVFoundation/AVAssetImageGenerator.hpp"
#include "Foundation/AppContainer.hpp"
#include "Foundation/BuildSettings.hpp"
#include "Foundation/DispatchQueue.hpp"
#include "Foundation/HandOff.hpp"
#include "Foundation/NSFileManager.hpp"
#include "Foundation/NSUUID.hpp"
#include "Foundation/NSUserDefaults.hpp"
#include "Foundation/RunLoop.hpp"
#include "Graphics/UIGraphics.hpp"
#include "Media/JPEG.hpp"
#include "Media/QuickTimeMov.hpp"
#include "Photos/PHAssetCreationRequest.hpp"
#include "Photos/PHImageManager.hpp"
#include "Photos/PHPhotoLibrary.hpp"
#include "UIKit/UIApplication.hpp"
#include "UIKit/UIScreen.hpp"

namespace {

// The cover is an intermediate PNG, whatever its extension says. The still and the movie stay in
// the caches folder after a build, and exportLivePhotoInFlashingPhotoWithSuccessBlock finds them
// there by these names.
constexpr const char* kCoverName = "image.jpg";
constexpr const char* kStillName = "IMG.JPG";
constexpr const char* kMovieName = "IMG.MOV";

// The build writes fixed file names, so at most one runs in the process at a time.
std::atomic<bool> gBuilding{false};

// Guards gPresenter, which may be set on one thread while a permission check on another reads it.
std::mutex gPresenterMutex;
ImgMgr::AlbumPermissionAlertPresenter gPresenter;

// Limited access, where the user has picked single photos, counts as granted too.
bool grantsAccess(PHAuthorizationStatus status) {
    return status == PHAuthorizationStatusAuthorized || status == PHAuthorizationStatusLimited;
}

// An info entry as the platform's boolValue reads it: a true boolean or a non-zero number.
bool isTrue(const nlohmann::json& info, const char* key) {
    const auto it = info.find(key);
    if (it == info.end()) return false;
    if (it->is_boolean()) return it->get<bool>();
    if (it->is_number()) return it->get<double>() != 0;
    return false;
}

std::string cachesFile(const char* name) {
    return stringByAppendingPathComponent(ImgMgr::filePath(), name);
}

// Asks the library for the Live Photo of the pair; the build ends with its first final answer.
void requestLivePhoto(const std::string& movie, const std::string& still, bool isHasAudio,
                      ImgMgr::LivePhotoSuccessBlock successBlock, ImgMgr::LivePhotoFailBlock failBlock) {
    // The request may answer more than once; only the first final answer counts.
    auto answered = std::make_shared<std::atomic<bool>>(false);
    // Entered with the gate taken. From here on only the result handler opens it, so both build
    // routes return to their caller while the build still counts as running.
    PHLivePhoto::requestLivePhotoWithResourceFileURLs(
        {NSURL::fileURLWithPath(movie), NSURL::fileURLWithPath(still)}, nullptr,
        UIScreen::mainScreen().bounds().size, PHImageContentModeAspectFit,
        [answered, isHasAudio, successBlock = std::move(successBlock), failBlock = std::move(failBlock)](
            PHLivePhotoPtr livePhoto, const nlohmann::json& info) {
            if (answered->load()) return;
            const bool degraded = isTrue(info, PHLivePhotoInfoIsDegradedKey);
            const bool cancelled = isTrue(info, PHLivePhotoInfoCancelledKey);
            // An error or a cancellation ends the build even when the same answer is marked
            // degraded, since the check for a degraded step below asks for a usable one.
            const bool usable = livePhoto && !cancelled && !info.contains(PHLivePhotoInfoErrorKey);
            // A degraded Live Photo is a step towards the final one.
            if (usable && degraded) return;
            answered->store(true);
            // The gate opens before the caller's block runs, so that block may start the next
            // build itself.
            gBuilding = false;
            if (usable) {
                if (successBlock) successBlock(livePhoto, info, isHasAudio);
            } else if (failBlock) {
                // The flag tells the caller whether the missing cover was the reason; here a cover
                // existed, so it is false.
                failBlock(false);
            }
        });
}

// The build from a movie file the writer can read: the movie's own decode keeps the cover frame, so
// the clip is decoded once; the still (straight from the frame's pixels to JPEG) and the cover file
// (PNG bytes) are written on the global queue while the rest of the movie is encoded. The files are
// those of the build from a grabbed cover.
void buildFromMovie(const std::string& sourcePath, CMTime coverTime, const UIImagePtr& thumbnail,
                    ImgMgr::LivePhotoSuccessBlock successBlock, ImgMgr::LivePhotoFailBlock failBlock) {
    bool expected = false;
    // Test and set in one step: of two callers arriving together, one gets the gate and the other
    // fails at once, without touching the running build's files.
    if (!gBuilding.compare_exchange_strong(expected, true)) {
        if (failBlock) failBlock(false);
        return;
    }
    // The same identifier goes into the still and the movie; the library pairs the two files by
    // it.
    const std::string identifier = NSUUID::UUIDString();
    const std::string still = cachesFile(kStillName);
    const std::string movie = cachesFile(kMovieName);
    const std::string coverFile = cachesFile(kCoverName);
    auto& files = NSFileManager::defaultManager();
    // Leftovers go first, so a write that fails cannot leave an older build's file to be paired
    // with a new one.
    files.removeItemAtPath(still);
    files.removeItemAtPath(movie);

    // Set by tasks on the global queue and read after the group wait. Both start false, so a task
    // that did not run counts as a failed write.
    struct Written {
        std::atomic<bool> still{false}, cover{false};
    };
    auto written = std::make_shared<Written>();
    auto group = std::make_shared<DispatchGroup>();
    // The two tasks are independent and each holds its own reference to the image. They join the
    // group, so one wait covers both files.
    auto writeFiles = [written, group, still, coverFile, identifier](const CGImageRef& image) {
        group->async(DispatchQueue::global(), [written, image, still, identifier] {
            written->still = JPEG::writeImage(image, still, identifier);
        });
        group->async(DispatchQueue::global(), [written, image, coverFile] {
            const auto png = encodePNG(image);
            written->cover = png && writeFileAtomically(coverFile, *png);
        });
    };
    QuickTimeMov writer(sourcePath);
    writer.coverTime = coverTime;
    // Has to be set before quickTimeWrite, which hands over the cover frame while it is still
    // encoding.
    writer.coverReady = writeFiles;
    const auto result = writer.quickTimeWrite(movie, identifier);
    // Blocks the calling thread until both files are done. Reading the flags earlier could take a
    // file still being written for a failed one.
    group->wait();
    // Removes the movie and opens the gate before telling the caller, so a retry from within the
    // block is not turned away.
    auto fail = [&](bool noCover) {
        files.removeItemAtPath(movie);
        gBuilding = false;
        if (failBlock) failBlock(noCover);
    };
    if (!writer.coverImage()) {
        // No frame came out of the movie: the fallback still, as from a failed grab.
        CGImageRef fallback = thumbnail ? thumbnail->CGImage() : nullptr;
        // Neither a frame nor a thumbnail: the one failure on this route that reports a missing
        // cover.
        if (!fallback) return fail(true);
        // The callback had no frame to deliver, so the still and the cover file are written now
        // from the thumbnail, and the group is waited for a second time.
        writeFiles(fallback);
        group->wait();
    }
    // All three outputs must be there: a written movie is of no use without its still, and the
    // reverse.
    if (!written->cover || !written->still || result == QuickTimeMovResult::Failed) return fail(false);
    // What reaches the success block as isHasAudio comes from the writer's result, not from a look
    // at the clip's tracks.
    requestLivePhoto(movie, still, QuickTimeMovWroteFirstAttempt(result), std::move(successBlock),
                     std::move(failBlock));
}

// The alert as an alert controller, presented from the top of the key window's presentation chain: the
// root alone would refuse while it presents a detail screen, and the user would never see it.
void presentFromTopController(const ImgMgr::AlbumPermissionAlert& alert) {
    UIWindow* window = UIWindow::keyWindow();
    if (!window) return;
    UIViewControllerPtr top = window->rootViewController();
    while (top && top->presentedViewController()) top = top->presentedViewController();
    if (!top) return;
    auto controller = UIAlertController::alertControllerWithTitle(alert.title, alert.message,
                                                                  UIAlertControllerStyle::Alert);
    // The action copies only the closure it needs, so it works after the alert struct is gone.
    controller->addAction(
        UIAlertAction::actionWithTitle(alert.settingsActionTitle, UIAlertActionStyle::Default,
                                       [open = alert.openSettings](const UIAlertActionPtr&) {
                                           if (open) open();
                                       }));
    controller->addAction(UIAlertAction::actionWithTitle(alert.cancelActionTitle, UIAlertActionStyle::Cancel,
                                                         [cancel = alert.cancel](const UIAlertActionPtr&) {
                                                             if (cancel) cancel();
                                                         }));
    top->presentViewController(controller, true, nullptr);
}

// Only the cancel action answers the caller, with false. Going to the settings leaves the block
// uncalled, so the caller has to ask again after the user returns.
void presentAlbumPermissionAlert(ImgMgr::PermissionBlock authorized) {
    ImgMgr::AlbumPermissionAlert alert;
    alert.title = "";
    alert.message = "未获得相册权限";
    alert.settingsActionTitle = "进入设置开启权限";
    alert.cancelActionTitle = "取消";
    alert.openSettings = [] { ImgMgr::openApplicationSettings(); };
    alert.cancel = [authorized] {
        if (authorized) authorized(false);
    };
    // Captures the alert by value, because it may run on the main queue after this function has
    // returned.
    auto present = [alert] {
        ImgMgr::AlbumPermissionAlertPresenter presenter;
        {
            // The presenter is copied under the lock and called after its release, so it may
            // replace itself through setAlbumPermissionAlertPresenter without a deadlock.
            std::lock_guard lock(gPresenterMutex);
            presenter = gPresenter;
        }
        if (presenter)
            presenter(alert);
        else
            presentFromTopController(alert);
    };
    // UIKit wants the main thread. A caller already there gets the alert before this function
    // returns; queueing would delay it.
    if (RunLoop::isMainThread())
        present();
    else
        DispatchQueue::main()->async(present);
}

}  // namespace

// --- Permission -------------------------------------------------------------------------------------------

void ImgMgr::setAlbumPermissionAlertPresenter(AlbumPermissionAlertPresenter presenter) {
    std::lock_guard lock(gPresenterMutex);
    gPresenter = std::move(presenter);
}

// Three ways out: an undecided status asks the system, a granted one answers true at once on the
// calling thread, and the remaining ones lead to the alert that offers the settings.
void ImgMgr::getAuthorizationStatusAlbumWithAuthorized(PermissionBlock authorized) {
    const auto status = PHPhotoLibrary::authorizationStatus();
    if (status == PHAuthorizationStatusNotDetermined) {
        PHPhotoLibrary::requestAuthorization([authorized](PHAuthorizationStatus answer) {
            // The system may answer on another thread, so the result moves to the main queue. A
            // refusal given here yields false without the alert; that appears on a later call,
            // when the status is already decided.
            DispatchQueue::main()->async([authorized, answer] {
                if (authorized) authorized(grantsAccess(answer));
            });
        });
        return;
    }
    if (grantsAccess(status)) {
        if (authorized) authorized(true);
        return;
    }
    presentAlbumPermissionAlert(std::move(authorized));
}

void ImgMgr::openApplicationSettings() {
    // Nothing is opened here directly; the settings URL is passed to HandOff.
    HandOff::record(UIApplicationOpenSettingsURLString);
}

// --- Live Photo build -------------------------------------------------------------------------------------

bool ImgMgr::isBuildingLivePhoto() {
    // A snapshot only: another thread may take the gate right after, so a caller that sees false
    // must still expect failBlock(false).
    return gBuilding.load();
}

void ImgMgr::loadVideoInFlashingPhotoWithVideoURLVideoAssetVideoThumbnail(
    const std::optional<NSURL>& videoURL, const AVAssetPtr& videoAsset, const UIImagePtr& videoThumbnail,
    LivePhotoSuccessBlock successBlock, LivePhotoFailBlock failBlock) {
    // The URL wins when both are given; the asset is then not looked at in this function.
    const AVAssetPtr source = videoURL ? AVURLAsset::URLAssetWithURL(videoURL->path()) : videoAsset;
    std::string sourcePath;
    if (videoURL)
        sourcePath = videoURL->path();
    else if (auto urlAsset = std::dynamic_pointer_cast<AVURLAsset>(videoAsset))
        sourcePath = AVFilePathFromURL(urlAsset->URL());
    // The direct route needs a file path, a readable asset and a picture track. Anything less
    // falls through to the grabbed cover.
    if (source && !sourcePath.empty() && source->isReadable() &&
        !source->tracksWithMediaType(AVMediaTypeVideo).empty()) {
        const CMTime duration = source->duration();
        // An indefinite or invalid duration has no middle to take the cover from. For 3 s at a
        // time scale of 600 the cover time is 1.5 s, or 900/600.
        if (CMTIME_IS_NUMERIC(duration)) {
            buildFromMovie(sourcePath,
                           CMTimeMakeWithSeconds(CMTimeGetSeconds(duration) / 2, duration.timescale),
                           videoThumbnail, std::move(successBlock), std::move(failBlock));
            return;
        }
    }
    UIImagePtr cover;
    std::optional<NSError> grabError;
    if (source) {
        auto generator = AVAssetImageGenerator::assetImageGeneratorWithAsset(source);
        generator->appliesPreferredTrackTransform = true;
        // Zero tolerance on both sides asks for the frame at the middle itself; otherwise a nearby
        // keyframe could be returned.
        generator->requestedTimeToleranceBefore = kCMTimeZero;
        generator->requestedTimeToleranceAfter = kCMTimeZero;
        generator->apertureMode = AVAssetImageGeneratorApertureModeEncodedPixels;
        const CMTime duration = source->duration();
        const CMTime middle = CMTimeMakeWithSeconds(CMTimeGetSeconds(duration) / 2, duration.timescale);
        NSError error;
        if (auto frame = generator->copyCGImageAtTime(middle, nullptr, &error))
            cover = UIImage::imageWithCGImage(frame);
        else
            grabError = error;
    }
    // The supplied thumbnail stands in only when no frame could be grabbed. If it is null too,
    // useImgWithImg reports a missing cover.
    if (!cover) cover = videoThumbnail;
    useImgWithImg(cover, grabError, videoURL, videoAsset, std::move(successBlock), std::move(failBlock));
}

void ImgMgr::loadVideoInFlashingPhotoWithVideoURLVideoThumbnail(const std::optional<NSURL>& videoURL,
                                                                const UIImagePtr& videoThumbnail,
                                                                LivePhotoSuccessBlock successBlock,
                                                                LivePhotoFailBlock failBlock) {
    loadVideoInFlashingPhotoWithVideoURLVideoAssetVideoThumbnail(
        videoURL, nullptr, videoThumbnail, std::move(successBlock), std::move(failBlock));
}

void ImgMgr::loadVideoInFlashingPhotoWithVideoURL(const std::optional<NSURL>& videoURL,
                                                  LivePhotoSuccessBlock successBlock,
                                                  LivePhotoFailBlock failBlock) {
    loadVideoInFlashingPhotoWithVideoURLVideoAssetVideoThumbnail(
        videoURL, nullptr, nullptr, std::move(successBlock), std::move(failBlock));
}

// Works step by step on the calling thread: cover file, still made from the cover file, movie,
// then the library request. Each failing step opens the gate before it calls failBlock.
void ImgMgr::useImgWithImg(const UIImagePtr& img, const std::optional<NSError>& error,
                           const std::optional<NSURL>& videoURL, const AVAssetPtr& asset,
                           LivePhotoSuccessBlock successBlock, LivePhotoFailBlock failBlock) {
    auto fail = [&failBlock](bool noCover) {
        if (failBlock) failBlock(noCover);
    };
    const auto png = img ? UIImagePNGRepresentation(img) : std::nullopt;
    // Checked before the gate is taken, so this exit has nothing to release. It is the only one
    // here that reports a missing cover.
    if (!png || png->empty()) {
        fail(true);
        return;
    }
    bool expected = false;
    if (!gBuilding.compare_exchange_strong(expected, true)) {
        fail(false);
        return;
    }
    auto endBuild = [] { gBuilding = false; };

    std::string sourcePath;
    if (videoURL)
        sourcePath = videoURL->path();
    else if (auto urlAsset = std::dynamic_pointer_cast<AVURLAsset>(asset))
        sourcePath = AVFilePathFromURL(urlAsset->URL());
    // The path is tested first, so without a source movie no cover file is written.
    if (sourcePath.empty() || !writeFileAtomically(cachesFile(kCoverName), *png)) {
        endBuild();
        fail(false);
        return;
    }

    const std::string identifier = NSUUID::UUIDString();
    const std::string still = cachesFile(kStillName);
    const std::string movie = cachesFile(kMovieName);
    NSFileManager::defaultManager().removeItemAtPath(still);
    NSFileManager::defaultManager().removeItemAtPath(movie);

    // Reads the cover back from disk, which is why the cover file has to be written before this
    // step.
    if (!JPEG::initWithPath(cachesFile(kCoverName))->write(still, identifier)) {
        endBuild();
        fail(false);
        return;
    }
    const auto written = QuickTimeMov::initWithPath(sourcePath)->quickTimeWrite(movie, identifier);
    if (written == QuickTimeMovResult::Failed) {
        endBuild();
        fail(false);
        return;
    }
    const bool isHasAudio = QuickTimeMovWroteFirstAttempt(written);

    // The gate stays taken on purpose: the library still has to read both files, and its answer
    // opens it.
    requestLivePhoto(movie, still, isHasAudio, std::move(successBlock), std::move(failBlock));
}

void ImgMgr::exportLivePhotoInFlashingPhotoWithSuccessBlock(SaveBlock successBlock) {
    const std::string movie = cachesFile(kMovieName);
    const std::string still = cachesFile(kStillName);
    PHPhotoLibrary::sharedPhotoLibrary()->performChanges(
        [movie, still] {
            // Both resources go into one creation request, so the library stores a single Live
            // Photo rather than a separate photo and video.
            auto request = PHAssetCreationRequest::creationRequestForAsset();
            PHAssetResourceCreationOptions options;
            request->addResourceWithType(PHAssetResourceTypePairedVideo, NSURL::fileURLWithPath(movie),
                                         options);
            request->addResourceWithType(PHAssetResourceTypePhoto, NSURL::fileURLWithPath(still), options);
        },
        [successBlock = std::move(successBlock)](bool success, const std::optional<NSError>&) {
            // Runs on whatever thread the library answers on; a caller that touches the interface
            // has to switch to the main queue itself.
            if (successBlock) successBlock(success);
        });
}

std::string ImgMgr::filePath() {
    const auto folders = NSSearchPathForDirectoriesInDomains(NSCachesDirectory, NSUserDomainMask, true);
    // An empty search result falls back to the container's own caches path, so there is a folder
    // either way.
    return folders.empty() ? AppContainer::cachesPath() : folders.front();
}

// --- Asset images -----------------------------------------------------------------------------------------

CGSize ImgMgr::getTargetSizeWithpHAsset(const PHAssetPtr& asset) {
    const auto& screen = UIScreen::mainScreen();
    CGFloat width = screen.bounds().size.width * screen.scale();
    // Stops a division by zero below: an asset without usable dimensions gets a square as wide as
    // the screen in pixels.
    if (!asset || asset->pixelWidth() == 0 || asset->pixelHeight() == 0) return {width, width};
    const double ratio = double(asset->pixelWidth()) / double(asset->pixelHeight());
    // Wide panoramas get more width so that their height still fills the screen; very tall ones less.
    if (ratio > 1.8) width = ratio * width;
    if (ratio < 0.2) width = width * 0.5;
    // On a screen 390 points wide at scale 3, width starts at 1170. A 3000 x 4000 photo gives 1170
    // x 1560; a 4000 x 2000 one has ratio 2 and gives 2340 x 1170; a 1000 x 10000 one has ratio
    // 0.1 and gives 585 x 5850.
    return {width, width / ratio};
}

void ImgMgr::getHighFormatImgWithPHAsset(const PHAssetPtr& asset, ImageBlock getImgBlock) {
    createPHImageRequestOptionsWithPHAsset(asset, getTargetSizeWithpHAsset(asset), std::move(getImgBlock));
}

void ImgMgr::createPHImageRequestOptionsWithPHAsset(const PHAssetPtr& asset, CGSize targetSize,
                                                    ImageBlock completionBlock) {
    PHImageRequestOptions options;
    options.synchronous = false;
    // High quality delivery brings one final image instead of a rough one first, so the block need
    // not tell them apart.
    options.deliveryMode = PHImageRequestOptionsDeliveryModeHighQualityFormat;
    options.version = PHImageRequestOptionsVersionCurrent;
    options.resizeMode = PHImageRequestOptionsResizeModeExact;
    // Photos kept only in the cloud are downloaded; without this they would give no full image.
    options.networkAccessAllowed = true;
    PHImageManager::defaultManager().requestImageForAsset(
        asset, targetSize, PHImageContentModeAspectFit, options,
        [completionBlock = std::move(completionBlock)](UIImagePtr result, const nlohmann::json&) {
            if (completionBlock) completionBlock(result);
        });
}

CGSize ImgMgr::videoThumbnailSize() {
    // 200 points in pixels: at scale 3 a side is 600.
    const CGFloat side = 200 * UIScreen::mainScreen().scale();
    return {side, side};
}

void ImgMgr::getVideoImageFromPHAsset(const PHAssetPtr& asset, ImageBlock complete, CGSize targetSize,
                                      bool synchronous) {
    PHImageRequestOptions options;
    options.version = PHImageRequestOptionsVersionUnadjusted;
    options.resizeMode = PHImageRequestOptionsResizeModeFast;
    // Opportunistic delivery may call complete more than once in an asynchronous request, a rough
    // image first and a better one later, so the block must bear repeated calls. A synchronous
    // request answers once.
    options.deliveryMode = PHImageRequestOptionsDeliveryModeOpportunistic;
    options.networkAccessAllowed = true;
    options.synchronous = synchronous;
    PHImageManager::defaultManager().requestImageForAsset(
        asset, targetSize, PHImageContentModeAspectFit, options,
        [complete = std::move(complete)](UIImagePtr result, const nlohmann::json&) {
            if (complete) complete(result);
        });
}

// --- Stills -----------------------------------------------------------------------------------------------

UIImagePtr ImgMgr::getQVThumbnailImageFromVideo(const std::optional<std::string>& path) {
    if (!path) return UIImage::imageNamed("placeholder_img");
    auto generator = AVAssetImageGenerator::assetImageGeneratorWithAsset(AVURLAsset::URLAssetWithURL(*path));
    generator->appliesPreferredTrackTransform = true;
    const CGFloat side = 200 * UIScreen::mainScreen().scale();
    // An upper bound, not an exact size: the frame keeps its proportions and fits inside the
    // square.
    generator->maximumSize = {side, side};
    NSError error;
    auto frame = generator->copyCGImageAtTime(CMTimeMake(0, 600), nullptr, &error);
    // A file that yields no frame looks the same to the caller as a missing path: both give the
    // placeholder.
    if (!frame) return UIImage::imageNamed("placeholder_img");
    return UIImage::imageWithCGImage(frame);
}

UIImagePtr ImgMgr::backImgFromView(const UIView& view) {
    return UIImageWaterImg::backImgFromView(view);
}

UIImagePtr ImgMgr::backImgAndChangeSizeFromView(const UIView& view) {
    return changeImgSize(backImgFromView(view), UIScreen::mainScreen().bounds().size);
}

UIImagePtr ImgMgr::changeImgSize(const UIImagePtr& img, CGSize changeSize) {
    if (!img || changeSize.width <= 0 || changeSize.height <= 0) return nullptr;
    // Scale 1 makes one point one pixel, so a size of 390 x 844 gives exactly 390 x 844 pixels
    // whatever the screen. Not opaque, so transparency survives.
    UIGraphicsBeginImageContextWithOptions(changeSize, false, 1);
    // Stretches to the full rectangle; proportions are lost when the two shapes differ.
    img->drawInRect({{0, 0}, changeSize});
    auto result = UIGraphicsGetImageFromCurrentImageContext();
    // Balances the begin call; the image has to be fetched before, while the context is still
    // current.
    UIGraphicsEndImageContext();
    return result;
}

void ImgMgr::saveImgToAlbumWithImg(const UIImagePtr& img, UIImageSaveCompletion completion) {
    UIImageWriteToSavedPhotosAlbum(img, std::move(completion));
}

void ImgMgr::movTomp4(const NSURL& movUrl, const std::string& resultPath,
                      std::function<void(bool)> completeBlock) {
    // The exporter does not write over an existing file.
    NSFileManager::defaultManager().removeItemAtPath(resultPath);
    auto session = AVAssetExportSession::exportSessionWithAsset(AVURLAsset::URLAssetWithURL(movUrl.path()),
                                                                AVAssetExportPresetMediumQuality);
    if (!session) {
        if (completeBlock) completeBlock(false);
        return;
    }
    session->outputURL = resultPath;
    session->outputFileType = AVFileTypeMPEG4;
    session->shouldOptimizeForNetworkUse = true;
    // The handler holds the session, which has no other owner in this code once the function
    // returns. completeBlock runs on the export's thread.
    session->exportAsynchronouslyWithCompletionHandler([session, completeBlock = std::move(completeBlock)] {
        if (completeBlock) completeBlock(session->status() == AVAssetExportSessionStatus::Completed);
    });
}

// --- App-group image store --------------------------------------------------------------------------------

bool ImgMgr::saveAppGroupImg(const UIImagePtr& img, const std::string& key) {
    auto suite = NSUserDefaults::initWithSuiteName(BuildSettings::string("appGroupSuite"));
    if (!suite) return false;
    const auto png = img ? UIImagePNGRepresentation(img) : std::nullopt;
    // Null or unencodable images clear the entry, so the key does not go on showing an older
    // picture. The result is false even when the removal worked, since no image was stored.
    if (!png) {
        suite->removeObjectForKey(key);
        suite->synchronize();
        return false;
    }
    const std::string text = base64Encode64ColumnsCRLF(*png);
    suite->setString(text, key);
    // The widget extension reads the file, not this process's copy: only a written file counts.
    return suite->synchronize() && suite->stringForKey(key) == text;
}

UIImagePtr ImgMgr::getAppGroupDatasWithKey(const std::string& key, const ImageDisplaySize& displaySize) {
    auto suite = NSUserDefaults::initWithSuiteName(BuildSettings::string("appGroupSuite"));
    if (!suite) return nullptr;
    const auto value = suite->objectForKey(key);
    // A missing entry, a value of another type and an empty string all count as no image.
    if (!value || !value->is_string() || value->get_ref<const std::string&>().empty()) return nullptr;
    // The stored text is broken into lines of 64 characters with CRLF; skipping unknown characters
    // lets the decoder pass over those breaks.
    const auto bytes = base64Decode(value->get_ref<const std::string&>(), /*ignoreUnknown=*/true);
    if (!bytes) return nullptr;
    return imageForDisplay(*bytes, displaySize);
}
