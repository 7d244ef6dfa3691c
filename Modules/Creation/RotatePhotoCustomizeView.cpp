/*
 * Chooses the preview's source, lays out the three layers and keeps the video looping. The status
 * observation sets isReadToPlay, which gates every restart, and the end-of-play notification leads
 * back to avPlayContinuePlayInRotate. The controller calls that same method when its screen
 * appears, and pauses or clears the player when it leaves.
 */
#include "Creation/RotatePhotoCustomizeView.hpp"

#include "Common/ToolMgr.hpp"
#include "Foundation/NSFileManager.hpp"
#include "Foundation/WeakSelf.hpp"
#include "UIKit/UIColor.hpp"

RotatePhotoCustomizeView::RotatePhotoCustomizeView(const CGRect& frame) : UIView(frame) {
    setBackgroundColor(UIColor::whiteColor());
}

RotatePhotoCustomizeView::~RotatePhotoCustomizeView() {
    statusObservation_.invalidate();
    endObservation_.remove();
}

void RotatePhotoCustomizeView::configUIInRotatePhoto() {
    const bool hasFile =
        !playVideoPath.empty() && NSFileManager::defaultManager().fileExistsAtPath(playVideoPath);
    if (!hasFile && !videoAsset) return;
    const CGSize size = bounds().size;
    avPlayerViewOne = std::make_shared<RotateAVPlayerView>(CGRectMake(0, 0, size.width, size.height));
    addSubview(avPlayerViewOne);
    // The inner view prefers a URL whenever one is set, so a path with no file behind it must be
    // blanked for the asset to be used.
    avPlayerViewOne->videoURL = hasFile ? playVideoPath : std::string();
    avPlayerViewOne->videoAsset = videoAsset;
    // A height of 810 gives bands 270 tall, starting at 0, 270 and 540.
    const CGFloat third = size.height / 3;
    avPlayerViewOne->viewFrameOne = CGRectMake(0, 0, size.width, third);
    avPlayerViewOne->viewFrameTwo = CGRectMake(0, third, size.width, third);
    avPlayerViewOne->viewFrameThree = CGRectMake(0, 2 * third, size.width, third);
    avPlayerViewOne->configVideoPlayInRotate();
    // Must follow configVideoPlayInRotate, which creates the item being observed.
    addPlayItemObserver();
}

void RotatePhotoCustomizeView::addPlayItemObserver() {
    if (!avPlayerViewOne || !avPlayerViewOne->playItem) return;
    const AVPlayerItemPtr& item = avPlayerViewOne->playItem;
    auto weak = weakOf(this);
    statusObservation_ =
        item->status.observe([weak](const AVPlayerItemStatus& status, const AVPlayerItemStatus&) {
            if (auto self = weak.lock()) self->playItemStatusChanged(status);
        });
    // Limited to this item, so the end of another video does not restart this one.
    endObservation_ = NSNotificationCenter::defaultCenter().addObserverForName(
        AVPlayerItemDidPlayToEndTimeNotification, item.get(), nullptr, [weak](const NSNotification&) {
            if (auto self = weak.lock()) self->avPlayFinish();
        });
}

void RotatePhotoCustomizeView::playItemStatusChanged(AVPlayerItemStatus status) {
    // If the first change is a failure, the flag stays false and later restarts do nothing, since
    // the observation ends below.
    isReadToPlay = status == AVPlayerItemStatus::ReadyToPlay;
    if (isReadToPlay) ToolMgr::hiddenLoadingUseSVProgress();
    // One change only.
    statusObservation_.invalidate();
}

void RotatePhotoCustomizeView::avPlayFinish() {
    avPlayContinuePlayInRotate();
}

void RotatePhotoCustomizeView::avPlayContinuePlayInRotate() {
    if (!isReadToPlay || !avPlayerViewOne || !avPlayerViewOne->avPlayer) return;
    const auto& player = avPlayerViewOne->avPlayer;
    // The rewind is made only while the item is ready; otherwise play carries on from where the
    // player stands.
    if (auto item = player->currentItem(); item && item->status.get() == AVPlayerItemStatus::ReadyToPlay)
        player->seekToTime(CMTimeMake(0, item->currentTime().timescale), [](bool) {});
    player->play();
}

void RotatePhotoCustomizeView::avPlayPauseInRotatePhoto() {
    if (avPlayerViewOne && avPlayerViewOne->avPlayer) avPlayerViewOne->avPlayer->pause();
}

void RotatePhotoCustomizeView::clearAVPlayerViewInRotate() {
    if (!avPlayerViewOne) return;
    if (avPlayerViewOne->avPlayer) avPlayerViewOne->avPlayer->pause();
    // Walks over the addresses of the three members, so the reset empties the members themselves
    // and not copies.
    for (auto* layer :
         {&avPlayerViewOne->avLayerOne, &avPlayerViewOne->avLayerTwo, &avPlayerViewOne->avLayerThree}) {
        if (*layer) (*layer)->removeFromSuperlayer();
        layer->reset();
    }
    // isReadToPlay is left as it was, so it is this null player that turns later calls to continue
    // or pause into no-ops.
    avPlayerViewOne->avPlayer = nullptr;
    if (avPlayerViewOne->playItem) {
        avPlayerViewOne->playItem->cancelPendingSeeks();
        avPlayerViewOne->playItem->cancelLoading();
    }
}

void RotatePhotoCustomizeView::removeNotificationObserverInDealloc() {
    endObservation_.remove();
}
