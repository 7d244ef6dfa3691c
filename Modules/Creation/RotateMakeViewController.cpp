#include "Creation/RotateMakeViewController.hpp"

#include <tuple>

#include "AVFoundation/AVAssetImageGenerator.hpp"
#include "Common/FileToolMgr.hpp"
#include "Common/QVLottieMgr.hpp"
#include "Common/ToolMgr.hpp"
#include "Foundation/DispatchQueue.hpp"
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
    if (rotatePhotoCView) rotatePhotoCView->avPlayContinuePlayInRotate();
}

void RotateMakeViewController::viewWillDisappear(bool animated) {
    LivePhotoMakerViewController::viewWillDisappear(animated);
    if (rotatePhotoCView) rotatePhotoCView->avPlayPauseInRotatePhoto();
    ToolMgr::hiddenLoadingUseSVProgress();
    QVLottieMgr::removeLottieLoadingViewWithLottieView(lottieLoadingView);
}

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

std::string RotateMakeViewController::stackedMoviePath() {
    return stringByAppendingPathComponent(FileToolMgr::getRotateSavePathInDocument(), kMovieName);
}

void RotateMakeViewController::generateNewThreeFormatVideoWithOriginVideoPath(const AVAssetPtr& originAsset) {
    auto weak = weakOf(this);
    VideoMergeVideo::loadVideoUseMethodTwoByUrlWithVideoAsset(
        "", originAsset, stackedMoviePath(), [weak](const std::string& outputPath) {
            DispatchQueue::main()->async([weak, outputPath] {
                auto self = weak.lock();
                if (!self) return;
                self->videoURL = outputPath;
                self->loadVideoWithVideoURL(outputPath);
            });
        });
}

void RotateMakeViewController::loadVideoWithVideoURL(const std::string& moviePath) {
    if (moviePath.empty()) {
        buildDidFail();
        return;
    }
    auto movie = AVURLAsset::URLAssetWithURL(moviePath);
    auto generator = AVAssetImageGenerator::assetImageGeneratorWithAsset(movie);
    generator->appliesPreferredTrackTransform = true;
    const CMTime duration = movie->duration();
    const CMTime middle = CMTimeMakeWithSeconds(CMTimeGetSeconds(duration) * 0.5, duration.timescale);
    auto weak = weakOf(this);
    generator->generateCGImagesAsynchronouslyForTimes(
        {middle},
        [weak, moviePath](CMTime, CGImageRef image, CMTime, AVAssetImageGeneratorResult, const NSError*) {
            UIImagePtr still = image ? UIImage::imageWithCGImage(image) : nullptr;
            DispatchQueue::main()->async([weak, still, moviePath] {
                auto self = weak.lock();
                if (!self) return;
                const auto png = still ? UIImagePNGRepresentation(still) : std::nullopt;
                if (!png || png->empty()) {
                    self->buildDidFail();
                    return;
                }
                // One writer and one busy guard for every pair of the application.
                ImgMgr::useImgWithImg(
                    still, std::nullopt, NSURL::fileURLWithPath(moviePath), nullptr,
                    [weak](const PHLivePhotoPtr& livePhoto, const nlohmann::json&, bool) {
                        DispatchQueue::main()->async([weak, livePhoto] {
                            if (auto s = weak.lock()) s->buildDidFinish(livePhoto);
                        });
                    },
                    [weak](bool) {
                        DispatchQueue::main()->async([weak] {
                            if (auto s = weak.lock()) s->buildDidFail();
                        });
                    });
            });
        });
}
