/*
 * Plays the video at videoURL through an item, a player and a layer that configVideoPlay builds
 * and chains, so videoURL and isStartUse have to be set before that call. When isStartUse is
 * false, the item's end notification runs through avPlayFinishInWallpapers to
 * avPlayContinuePlayInWallpapers, which rewinds and plays again. stopAndRelease breaks that loop
 * and drops the player.
 */
#include "Common/WallpapersPlayVideoView.hpp"

#include "Foundation/DispatchQueue.hpp"
#include "Foundation/WeakSelf.hpp"
#include "UIKit/UIColor.hpp"

WallpapersPlayVideoView::WallpapersPlayVideoView(const CGRect& frame) : UIView(frame) {
    setBackgroundColor(UIColor::whiteColor());
}

WallpapersPlayVideoView::~WallpapersPlayVideoView() {
    // The status callback captures a raw this, so the observation must not outlive the view.
    statusToken_.invalidate();
}

void WallpapersPlayVideoView::layoutSubviews() {
    UIView::layoutSubviews();
    // Layout can run before configVideoPlay or after stopAndRelease, when there is no layer to
    // resize.
    if (avLayer) avLayer->setFrame(bounds());
}

void WallpapersPlayVideoView::configVideoPlay() {
    playItem = AVPlayerItem::playerItemWithURL(videoURL);
    avPlayer = AVPlayer::playerWithPlayerItem(playItem);
    avLayer = AVPlayerLayer::playerLayerWithPlayer(avPlayer);
    avLayer->setFrame(bounds());
    avLayer->setVideoGravity(AVLayerVideoGravity::ResizeAspectFill);
    layer()->addSublayer(avLayer);
    avPlayer->play();
    if (!isStartUse && playItem) {
        // Only the first status change is of interest; the observation ends with it.
        statusToken_ = playItem->status.observe([this](AVPlayerItemStatus, AVPlayerItemStatus) {
            // Invalidating is put off to a later main-queue turn instead of ending the observation
            // from inside its own callback.
            DispatchQueue::main()->async([weak = weakOf(this)] {
                if (auto self = weak.lock()) self->statusToken_.invalidate();
            });
        });
        auto weak = weakOf(this);
        // Passing the item as the sender keeps the end of another video from restarting this one.
        endToken_ = NSNotificationCenter::defaultCenter().addObserverForName(
            AVPlayerItemDidPlayToEndTimeNotification, playItem.get(), nullptr, [weak](const NSNotification&) {
                if (auto self = weak.lock()) self->avPlayFinishInWallpapers();
            });
    }
}

void WallpapersPlayVideoView::avPlayFinishInWallpapers() {
    if (avPlayer) avPlayContinuePlayInWallpapers();
}

void WallpapersPlayVideoView::avPlayContinuePlayInWallpapers() {
    if (isStartUse || !avPlayer) return;
    // The rewind waits for an item that is ready; otherwise playback just resumes where it stands.
    if (playItem && playItem->status.get() == AVPlayerItemStatus::ReadyToPlay)
        avPlayer->seekToTime(CMTimeMake(0, playItem->currentTime().timescale));
    avPlayer->play();
}

void WallpapersPlayVideoView::stopAndRelease() {
    // Observers go before the player; an end notification that still arrived would find avPlayer
    // null and do nothing.
    statusToken_.invalidate();
    endToken_ = NSNotificationCenter::Token();
    if (avPlayer) avPlayer->pause();
    if (avLayer) avLayer->removeFromSuperlayer();
    avLayer.reset();
    avPlayer.reset();
    if (playItem) {
        playItem->cancelPendingSeeks();
        playItem->cancelLoading();
    }
}
