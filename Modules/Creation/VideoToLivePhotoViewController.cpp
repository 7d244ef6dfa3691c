/*
 * Plays a picked video full screen and, on the save button, has a Live Photo built from it. The
 * pusher sets videoFilePath and asset before the view loads, since viewDidLoad hands both to the
 * player. Playback follows the page's appearance, and the build reports back on the main queue
 * through buildDidFinish or buildDidFail.
 */
#include "Creation/VideoToLivePhotoViewController.hpp"

#include <tuple>

#include "AVFoundation/AVAssetImageGenerator.hpp"
#include "Common/ToolMgr.hpp"
#include "Foundation/DispatchQueue.hpp"
#include "Foundation/WeakSelf.hpp"
#include "Media/ImgMgr.hpp"
#include "UIKit/UINavigationController.hpp"
#include "UIKit/UIScreenEdgePanGestureRecognizer.hpp"

// The view is created on first use and then reused; callers get a reference to the member, not a
// copy of the pointer.
const PHLivePhotoViewPtr& VideoToLivePhotoViewController::livePhotoView() {
    if (!livePhotoView_) {
        livePhotoView_ = std::make_shared<PHLivePhotoView>(view()->bounds());
        livePhotoView_->setContentMode(UIViewContentMode::ScaleAspectFit);
        livePhotoView_->setClipsToBounds(true);
    }
    return livePhotoView_;
}

// Reads one frame synchronously and returns null when none can be read; the error itself is not
// passed on.
UIImagePtr VideoToLivePhotoViewController::getVideoImageWithTime(double time, const std::string& videoPath) {
    auto generator =
        AVAssetImageGenerator::assetImageGeneratorWithAsset(AVURLAsset::URLAssetWithURL(videoPath));
    // Without this, a video recorded in portrait could come out lying on its side.
    generator->appliesPreferredTrackTransform = true;
    // Zero tolerance both ways asks for the frame at exactly this time instead of a nearby one
    // that is quicker to decode. The timescale of 600 turns 1.5 seconds into 900/600.
    generator->requestedTimeToleranceBefore = kCMTimeZero;
    generator->requestedTimeToleranceAfter = kCMTimeZero;
    NSError error;
    auto frame = generator->copyCGImageAtTime(CMTimeMakeWithSeconds(time, 600), nullptr, &error);
    return frame ? UIImage::imageWithCGImage(frame) : nullptr;
}

void VideoToLivePhotoViewController::viewDidLoad() {
    view()->setBackgroundColor(UIColor::whiteColor());
    createVideoPlay(videoFilePath, asset);
    createBtnInVideoLivePhoto();
}

void VideoToLivePhotoViewController::createVideoPlay(const std::string& path, const AVAssetPtr& videoAsset) {
    videoPlayView = std::make_shared<VideoPlayView>(view()->bounds());
    videoPlayView->setBackgroundColor(UIColor::whiteColor());
    view()->addSubview(videoPlayView);
    videoPlayView->playVideoStr = path;
    videoPlayView->videoAsset = videoAsset;
    videoPlayView->configUI();
}

void VideoToLivePhotoViewController::createBtnInVideoLivePhoto() {
    // The returned pair is unpacked in order, back button first, matching the order of the two
    // actions.
    std::tie(backBtn, saveAlbumBtn) = addBackAndMakeButtons([this] { tapBackBtnAction(); },
                                                            [this] { tapSaveAlbumBtnInToLivePhotoAction(); });
}

void VideoToLivePhotoViewController::viewWillAppear(bool animated) {
    LivePhotoMakerViewController::viewWillAppear(animated);
    if (videoPlayView) videoPlayView->avPlayContinuePlay();
}

void VideoToLivePhotoViewController::viewDidAppear(bool animated) {
    LivePhotoMakerViewController::viewDidAppear(animated);
    // The edge swipe would leave the page without passing through tapBackBtnAction, which clears
    // the player. The recognizer belongs to the navigation controller, so viewWillDisappear has to
    // enable it again for the other pages.
    if (auto navigation = navigationController())
        if (auto pop = navigation->interactivePopGestureRecognizer()) pop->setEnabled(false);
}

void VideoToLivePhotoViewController::viewWillDisappear(bool animated) {
    LivePhotoMakerViewController::viewWillDisappear(animated);
    if (videoPlayView) videoPlayView->avPlayPause();
    ToolMgr::hiddenLoadingUseSVProgress();
    if (auto navigation = navigationController())
        if (auto pop = navigation->interactivePopGestureRecognizer()) pop->setEnabled(true);
}

void VideoToLivePhotoViewController::tapBackBtnAction() {
    // The player is released here because disappearing merely pauses it.
    if (videoPlayView) videoPlayView->clearAVPlayerView();
    if (auto navigation = navigationController()) navigation->popViewControllerAnimated(true);
}

void VideoToLivePhotoViewController::tapSaveAlbumBtnInToLivePhotoAction() {
    tapMakeAndSaveAction();
}

// The build reads asset alone and passes no address, so a page given just videoFilePath has
// nothing to build from. Both callbacks hold the page weakly, and a result that arrives after it
// is gone is dropped.
void VideoToLivePhotoViewController::buildLivePhotoPair() {
    auto weak = weakOf(this);
    // No thumbnail: a video without a frame at half its duration fails.
    ImgMgr::loadVideoInFlashingPhotoWithVideoURLVideoAssetVideoThumbnail(
        std::nullopt, asset, nullptr,
        [weak](const PHLivePhotoPtr& livePhoto, const nlohmann::json&, bool) {
            // The result moves to the main queue before it touches the page, and livePhoto is
            // captured by value to last until then.
            DispatchQueue::main()->async([weak, livePhoto] {
                if (auto self = weak.lock()) self->buildDidFinish(livePhoto);
            });
        },
        [weak](bool) {
            DispatchQueue::main()->async([weak] {
                if (auto self = weak.lock()) self->buildDidFail();
            });
        });
}
