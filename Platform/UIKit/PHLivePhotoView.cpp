/*
 * Layers a movie view over a still image view and runs one playback at a time.
 * startPlaybackWithStyle builds a new player and layer, subscribes to the item's end and failure,
 * and adds a timer for a hint. Those signals are deferred to the main queue, while stopPlayback
 * acts at once; both arrive at finishPlayback, which dismantles the playback and tells the
 * delegate. style_ doubles as the playing flag, and generation_ ties a deferred end to the
 * playback that asked for it.
 */
#include "UIKit/PHLivePhotoView.hpp"

#include "AVFoundation/AVPlayer.hpp"
#include "AVFoundation/AVPlayerItem.hpp"
#include "AVFoundation/AVPlayerLayer.hpp"
#include "Foundation/DispatchQueue.hpp"
#include "Foundation/WeakSelf.hpp"
#include "UIKit/UILabel.hpp"
#include "UIKit/UILongPressGestureRecognizer.hpp"

PHLivePhotoView::PHLivePhotoView(const CGRect& frame) : UIView(frame) {
    imageView_ = std::make_shared<UIImageView>(bounds());
    imageView_->setClipsToBounds(true);
    addSubview(imageView_);
    movieView_ = std::make_shared<UIView>(bounds());
    movieView_->setUserInteractionEnabled(false);
    movieView_->setHidden(true);
    addSubview(movieView_);
    badge_ = std::make_shared<UILabel>(CGRect{{8, 8}, {44, 20}});
    badge_->setText("LIVE");
    badge_->setFont(UIFont::boldSystemFontOfSize(11));
    badge_->setTextAlignment(NSTextAlignment::Center);
    badge_->setBackgroundColor(UIColor::colorWithWhite(1, 0.8));
    badge_->layer()->setCornerRadius(4);
    badge_->setClipsToBounds(true);
    badge_->setHidden(true);
    addSubview(badge_);
    // The recogniser lives no longer than this view, so it may refer to it directly.
    press_ = std::make_shared<UILongPressGestureRecognizer>([this](UIGestureRecognizer& recognizer) {
        switch (recognizer.state()) {
            case UIGestureRecognizerState::Began:
                startPlaybackWithStyle(PHLivePhotoViewPlaybackStyle::Full);
                break;
            case UIGestureRecognizerState::Ended:
            case UIGestureRecognizerState::Cancelled:
            case UIGestureRecognizerState::Failed:
                // A press that begins during a hint starts nothing, so style_ is still Hint here
                // and lifting the finger leaves the hint to run its course.
                if (style_ == PHLivePhotoViewPlaybackStyle::Full) stopPlayback();
                break;
            default:
                break;
        }
    });
    addGestureRecognizer(press_);
    // Comes after imageView_ is made, because setContentMode passes the mode on to it.
    setContentMode(UIViewContentMode::ScaleAspectFit);
}

// Dismantles the player directly instead of through finishPlayback, so a view destroyed during
// playback sends no end call to its delegate.
PHLivePhotoView::~PHLivePhotoView() {
    if (hintTimer_) hintTimer_->invalidate();
    if (player_) player_->pause();
    if (playerLayer_) playerLayer_->removeFromSuperlayer();
}

void PHLivePhotoView::setLivePhoto(PHLivePhotoPtr livePhoto) {
    // Setting the same photo again leaves a running playback alone.
    if (livePhoto == livePhoto_) return;
    // Stops before the swap, so the delegate's end call still sees the old photo in livePhoto().
    stopPlayback();
    livePhoto_ = std::move(livePhoto);
    imageView_->setImage(livePhoto_ ? UIImage::imageWithContentsOfFile(livePhoto_->photoPath()) : nullptr);
}

void PHLivePhotoView::setContentMode(UIViewContentMode mode) {
    UIView::setContentMode(mode);
    imageView_->setContentMode(mode);
    applyGravity();
}

// The layer exists only during a playback, so this does nothing at other times and
// startPlaybackWithStyle calls it again for each new layer.
void PHLivePhotoView::applyGravity() {
    if (!playerLayer_) return;
    switch (contentMode()) {
        case UIViewContentMode::ScaleAspectFill:
            playerLayer_->setVideoGravity(AVLayerVideoGravity::ResizeAspectFill);
            break;
        case UIViewContentMode::ScaleToFill:
            playerLayer_->setVideoGravity(AVLayerVideoGravity::Resize);
            break;
        default:
            playerLayer_->setVideoGravity(AVLayerVideoGravity::ResizeAspect);
            break;
    }
}

void PHLivePhotoView::setMuted(bool muted) {
    // Kept even without a player; the next playback reads it when its player is made.
    muted_ = muted;
    if (player_) player_->setMuted(muted);
}

void PHLivePhotoView::setBadgeHidden(bool hidden) {
    badge_->setHidden(hidden);
}

void PHLivePhotoView::startPlaybackWithStyle(PHLivePhotoViewPlaybackStyle playbackStyle) {
    if (!livePhoto_ || livePhoto_->videoPath().empty() || isPlaying() ||
        playbackStyle == PHLivePhotoViewPlaybackStyle::Undefined)
        return;
    style_ = playbackStyle;
    // The first playback takes 1 and its finish moves the counter to 2, so an end still queued
    // with 1 no longer matches and is dropped, even if another playback has begun by then.
    const unsigned long generation = ++generation_;
    auto item = AVPlayerItem::playerItemWithURL(livePhoto_->videoPath());
    player_ = AVPlayer::playerWithPlayerItem(item);
    player_->setMuted(muted_);
    playerLayer_ = AVPlayerLayer::playerLayerWithPlayer(player_);
    playerLayer_->setFrame(movieView_->bounds());
    applyGravity();
    movieView_->layer()->addSublayer(playerLayer_);
    movieView_->setHidden(false);

    // Ends are taken on a later turn of the loop: the notification or observation that reports one
    // is still running when the playback is torn down.
    auto weak = weakOf(this);
    auto endLater = [weak, generation] {
        DispatchQueue::main()->async([weak, generation] {
            auto self = weak.lock();
            if (self && self->generation_ == generation) self->finishPlayback();
        });
    };
    endToken_ = NSNotificationCenter::defaultCenter().addObserverForName(
        AVPlayerItemDidPlayToEndTimeNotification, item.get(), nullptr,
        [endLater](const NSNotification&) { endLater(); });
    // The initial value is observed too, so an item that has already failed by now still ends the
    // playback.
    statusToken_ = item->status.observe(
        [endLater](const AVPlayerItemStatus& status, const AVPlayerItemStatus&) {
            if (status == AVPlayerItemStatus::Failed) endLater();
        },
        ObservingOptions::InitialAndNew);
    if (playbackStyle == PHLivePhotoViewPlaybackStyle::Hint)
        hintTimer_ = NSTimer::scheduledTimer(kHintDuration, false, [endLater](NSTimer&) { endLater(); });

    if (auto d = delegate.lock()) d->livePhotoViewWillBeginPlaybackWithStyle(*this, playbackStyle);
    // The delegate may have stopped the playback during the call above, which leaves player_ null.
    if (player_) player_->play();
}

void PHLivePhotoView::stopPlayback() {
    finishPlayback();
}

void PHLivePhotoView::finishPlayback() {
    // Makes repeated ends harmless: only the first one for a playback gets past here, so the
    // delegate hears once.
    if (!isPlaying()) return;
    const PHLivePhotoViewPlaybackStyle style = style_;
    // Cleared before the teardown, with the old value kept in a local for the delegate;
    // isPlaying() is already false when the end is reported.
    style_ = PHLivePhotoViewPlaybackStyle::Undefined;
    ++generation_;
    if (hintTimer_) hintTimer_->invalidate();
    hintTimer_ = nullptr;
    endToken_.remove();
    statusToken_.invalidate();
    if (player_) player_->pause();
    if (playerLayer_) playerLayer_->removeFromSuperlayer();
    playerLayer_ = nullptr;
    player_ = nullptr;
    movieView_->setHidden(true);
    // Comes last, when the old player and observers are gone, so the delegate can start another
    // playback from this call.
    if (auto d = delegate.lock()) d->livePhotoViewDidEndPlaybackWithStyle(*this, style);
}

void PHLivePhotoView::layoutSubviews() {
    UIView::layoutSubviews();
    imageView_->setFrame(bounds());
    movieView_->setFrame(bounds());
    // The player layer is a bare sublayer that was given its frame by hand, so it has to be
    // resized by hand as well.
    if (playerLayer_) playerLayer_->setFrame(movieView_->bounds());
}
