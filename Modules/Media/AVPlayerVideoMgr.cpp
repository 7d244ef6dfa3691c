/*
 * Wires one reusable player into a layer on an overlay inside the caller's view, and loops it by
 * seeking to zero and playing again at each end. Creating only prepares the item; the first start
 * comes from AVPlayerVideoMgrPlay. Each create call replaces the item, the layer and both
 * observations, while the player stays.
 */
#include "Media/AVPlayerVideoMgr.hpp"

void AVPlayerVideoMgr::createAVPlayerVideoMgrWithVideoUrl(const std::string& url,
                                                          const UIViewPtr& superView) {
    if (!superView) return;
    if (lastSuperView_.lock() != superView) {
        lastSuperView_ = superView;
        overlay_ = std::make_shared<UIView>(superView->bounds());
        // Touches pass through to the superview, and its own content stays visible until the item
        // is ready.
        overlay_->setUserInteractionEnabled(false);
        overlay_->setHidden(true);
        superView->addSubview(overlay_);
    }
    item_ = AVPlayerItem::playerItemWithURL(url);
    if (player_)
        player_->replaceCurrentItemWithPlayerItem(item_);
    else
        player_ = AVPlayer::playerWithPlayerItem(item_);

    if (layer_) layer_->removeFromSuperlayer();
    layer_ = AVPlayerLayer::playerLayerWithPlayer(player_);
    layer_->setVideoGravity(AVLayerVideoGravity::ResizeAspectFill);
    layer_->setFrame(overlay_->bounds());
    overlay_->layer()->addSublayer(layer_);

    // Weak, so the observers do not keep this object alive; it must be owned by a shared_ptr, or
    // the callbacks find nothing.
    std::weak_ptr<AVPlayerVideoMgr> weak = weak_from_this();
    statusObservation_ =
        item_->status.observe([weak](const AVPlayerItemStatus& status, const AVPlayerItemStatus&) {
            auto self = weak.lock();
            if (self && status == AVPlayerItemStatus::ReadyToPlay && self->overlay_)
                self->overlay_->setHidden(false);
        });
    endObservation_ = NSNotificationCenter::defaultCenter().addObserverForName(
        AVPlayerItemDidPlayToEndTimeNotification, item_.get(), nullptr, [weak](const NSNotification&) {
            if (auto self = weak.lock(); self && self->player_) {
                self->player_->seekToTime(kCMTimeZero);
                self->player_->play();
            }
        });
}

void AVPlayerVideoMgr::AVPlayerVideoMgrPlay() {
    if (player_) player_->play();
}

void AVPlayerVideoMgr::AVPlayerVideoMgrPause() {
    if (player_) player_->pause();
}
