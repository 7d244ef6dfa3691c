/*
 * Previews the chosen asset in three stacked copies and turns it into a Live Photo on request. The
 * build is a chain of asynchronous steps: the compositor writes the stacked movie, a still is
 * taken from its middle, and ImgMgr joins the two into a pair. Each step returns to the main queue
 * before touching the screen and ends in buildDidFinish or buildDidFail. The asset must be set
 * before the view loads, because viewDidLoad hands it to the preview.
 */
#include "Creation/RotateMakeViewController.hpp"

#include <tuple>

#include "AVFoundation/AVAssetExportSession.hpp"
#include "AVFoundation/AVAssetImageGenerator.hpp"
#include "Common/FileToolMgr.hpp"
#include "Common/QVLottieMgr.hpp"
#include "Common/ToolMgr.hpp"
#include "Foundation/DispatchQueue.hpp"
#include "Foundation/NSFileManager.hpp"
#include "Foundation/WeakSelf.hpp"
#include "Media/ImgMgr.hpp"
#include "Media/VideoMergeVideo.hpp"
#include "UIKit/UINavigationController.hpp"

void RotateMakeViewController::viewDidLoad() {
    view()->setBackgroundColor(UIColor::whiteColor());
    showThreeFormatViewWithVideoPath("");
    createBtnInRotateVC();
}

void RotateMakeViewController::showThreeFormatViewWithVideoPath(const std::string& path) {
    rotatePhotoCView = std::make_shared<RotatePhotoCustomizeView>(view()->bounds());
    rotatePhotoCView->setBackgroundColor(UIColor::whiteColor());
    view()->addSubview(rotatePhotoCView);
    // Both sources must be in place before configUIInRotatePhoto, which reads them once. With the
    // empty path given by viewDidLoad the preview plays the asset.
    rotatePhotoCView->playVideoPath = path;
    rotatePhotoCView->videoAsset = asset;
    rotatePhotoCView->configUIInRotatePhoto();
}

void RotateMakeViewController::createBtnInRotateVC() {
    std::tie(backBtn, saveAlbumBtn) = addBackAndMakeButtons([this] { tapBackBtnAction(); },
                                                            [this] { tapSaveAlbumBtnInToLivePhotoAction(); });
}

void RotateMakeViewController::viewWillAppear(bool animated) {
    LivePhotoMakerViewController::viewWillAppear(animated);
    // On the first appearance this does nothing until the item has reported that it is ready, and
    // the preview has already been started by its own setup. On a later return it restarts the
    // video that viewWillDisappear paused.
    if (rotatePhotoCView) rotatePhotoCView->avPlayContinuePlayInRotate();
}

void RotateMakeViewController::viewWillDisappear(bool animated) {
    LivePhotoMakerViewController::viewWillDisappear(animated);
    if (rotatePhotoCView) rotatePhotoCView->avPlayPauseInRotatePhoto();
    ToolMgr::hiddenLoadingUseSVProgress();
    QVLottieMgr::removeLottieLoadingViewWithLottieView(lottieLoadingView);
}

// The player is torn down before the pop, so the pause in viewWillDisappear then finds no player
// and does nothing.
void RotateMakeViewController::tapBackBtnAction() {
    if (rotatePhotoCView) rotatePhotoCView->clearAVPlayerViewInRotate();
    if (auto navigation = navigationController()) navigation->popViewControllerAnimated(true);
}

void RotateMakeViewController::tapSaveAlbumBtnInToLivePhotoAction() {
    tapMakeAndSaveAction();
}

void RotateMakeViewController::buildLivePhotoPair() {
    generateNewThreeFormatVideoWithOriginVideoPath(asset);
}

std::string RotateMakeViewController::filePath() {
    return ImgMgr::filePath();
}

// The name is fixed, so every build writes to the same path and only one stacked movie is kept.
std::string RotateMakeViewController::stackedMoviePath() {
    return stringByAppendingPathComponent(FileToolMgr::getRotateSavePathInDocument(), kMovieName);
}

// The build holds the screen until it ends: a screen left meanwhile (the edge swipe stays live here)
// still saves the pair its tap asked for.
void RotateMakeViewController::generateNewThreeFormatVideoWithOriginVideoPath(const AVAssetPtr& originAsset) {
    // Held strongly on purpose through the callbacks, unlike the weak capture in
    // createThreeFormatVideo, where only a hint would be lost.
    auto self = sharedOf(this);
    VideoMergeVideo::loadVideoUseMethodTwoByUrlWithVideoAsset(
        "", originAsset, stackedMoviePath(), [self](const std::string& outputPath) {
            DispatchQueue::main()->async([self, outputPath] {
                self->videoURL = outputPath;
                self->loadVideoWithVideoURL(outputPath);
            });
        });
}

void RotateMakeViewController::loadVideoWithVideoURL(const std::string& moviePath) {
    // An empty path is how a failed composition is recognised here.
    if (moviePath.empty()) {
        buildDidFail();
        return;
    }
    auto movie = AVURLAsset::URLAssetWithURL(moviePath);
    auto generator = AVAssetImageGenerator::assetImageGeneratorWithAsset(movie);
    // Applies the track's rotation to the still, so that it stands the same way up as the movie.
    generator->appliesPreferredTrackTransform = true;
    const CMTime duration = movie->duration();
    // Half the length, kept in the movie's own timescale: 7.5 seconds at a timescale of 600 gives
    // 3.75 seconds, stored as 2250/600.
    const CMTime middle = CMTimeMakeWithSeconds(CMTimeGetSeconds(duration) * 0.5, duration.timescale);
    auto self = sharedOf(this);
    generator->generateCGImagesAsynchronouslyForTimes(
        {middle},
        [self, moviePath](CMTime, CGImageRef image, CMTime, AVAssetImageGeneratorResult, const NSError*) {
            // Wrapped inside the callback, before the hop to the main queue, so the picture is
            // held by the UIImage and not by a bare reference that may end with the callback.
            UIImagePtr still = image ? UIImage::imageWithCGImage(image) : nullptr;
            DispatchQueue::main()->async([self, still, moviePath] {
                // The encoding serves only as a test that the still is usable; the bytes are
                // dropped and the image itself is passed on. A missing image and one that cannot
                // be encoded end the build in the same way.
                const auto png = still ? UIImagePNGRepresentation(still) : std::nullopt;
                if (!png || png->empty()) {
                    self->buildDidFail();
                    return;
                }
                // One writer and one busy guard for every pair of the application.
                ImgMgr::useImgWithImg(
                    still, std::nullopt, NSURL::fileURLWithPath(moviePath), nullptr,
                    [self](const PHLivePhotoPtr& livePhoto, const nlohmann::json&, bool) {
                        DispatchQueue::main()->async([self, livePhoto] { self->buildDidFinish(livePhoto); });
                    },
                    [self](bool) { DispatchQueue::main()->async([self] { self->buildDidFail(); }); });
            });
        });
}

void RotateMakeViewController::createThreeFormatVideo() {
    const std::string output =
        stringByAppendingPathComponent(FileToolMgr::getRotateSavePathInDocument(), kCopyName);
    // An export session does not overwrite an existing file. The completion handler also judges
    // success by the file's presence, so an old copy left here would hide a failure.
    NSFileManager::defaultManager().removeItemAtPath(output);
    auto session = AVAssetExportSession::exportSessionWithAsset(asset, AVAssetExportPresetHighestQuality);
    if (!session) {
        copyFailed();
        return;
    }
    session->outputURL = output;
    session->outputFileType = AVFileTypeQuickTimeMovie;
    // Held weakly, as a copy that fails after the screen has gone has nobody left to tell.
    auto weak = weakOf(this);
    session->exportAsynchronouslyWithCompletionHandler([weak, output] {
        if (NSFileManager::defaultManager().fileExistsAtPath(output)) return;
        DispatchQueue::main()->async([weak] {
            if (auto self = weak.lock()) self->copyFailed();
        });
    });
    QVLottieMgr::removeLottieLoadingViewWithLottieView(lottieLoadingView);
}

void RotateMakeViewController::copyFailed() {
    endLoading();
    ToolMgr::showHint(kCopyFailedText);
}
