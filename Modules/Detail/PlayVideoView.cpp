#include "Detail/PlayVideoView.hpp"

#include "Foundation/WeakSelf.hpp"
#include "Media/AVPlayerManager.hpp"
#include "UIKit/UIScreen.hpp"

PlayVideoView::PlayVideoView(const CGRect& frame)
    : UIView(frame), cancelLoadingQueue(DispatchQueue::concurrent(kCancelLoadingQueueLabel)) {}

PlayVideoView::~PlayVideoView() {
    stopObservingItem();
}

std::string PlayVideoView::urlScheme(const std::string& scheme, const std::string& url) {
    const auto colon = url.find("://");
    if (colon == std::string::npos || scheme.empty()) return url;
    return scheme + url.substr(colon);
}

void PlayVideoView::setPlayerWithUrl(const std::string& url) {
    sourceURL = url;
    const auto colon = url.find("://");
    sourceScheme = colon == std::string::npos ? std::string() : url.substr(0, colon);
    cacheFileKey = url;

    stopObservingItem();
    if (playerLayer) {
        // A reload must not leave the old, empty layer stacked over the new one.
        playerLayer->setPlayer(nullptr);
        playerLayer->removeFromSuperlayer();
    }
    releaseLater(std::move(playerItem), std::move(player));

    playerItem = AVPlayerItem::playerItemWithURL(url);
    player = AVPlayer::playerWithPlayerItem(playerItem);
    playerLayer = AVPlayerLayer::playerLayerWithPlayer(player);
    const CGRect ownBounds = bounds();
    playerLayer->setFrame(CGRectIsEmpty(ownBounds) ? UIScreen::mainScreen().bounds() : ownBounds);
    playerLayer->setVideoGravity(AVLayerVideoGravity::ResizeAspectFill);
    layer()->addSublayer(playerLayer);

    auto weak = weakOf(this);
    statusObservation_ =
        playerItem->status.observe([weak](const AVPlayerItemStatus&, const AVPlayerItemStatus&) {
            if (auto self = weak.lock()) self->itemStatusChanged();
        });
    endObservation_ = NSNotificationCenter::defaultCenter().addObserverForName(
        AVPlayerItemDidPlayToEndTimeNotification, playerItem.get(), nullptr, [weak](const NSNotification&) {
            if (auto self = weak.lock()) self->avPlayFinishInPlayVideo();
        });
}

void PlayVideoView::itemStatusChanged() {
    auto keep = sharedOf(this);
    if (playerItem && playerItem->status.get() == AVPlayerItemStatus::Failed && !retried) retry();
    if (playerItem && playerItem->status.get() == AVPlayerItemStatus::ReadyToPlay && playerLayer)
        playerLayer->setHidden(false);
    if (auto listener = delegate.lock())
        listener->onPlayItemStatusUpdate(playerItem ? static_cast<NSInteger>(playerItem->status.get()) : 0);
}

void PlayVideoView::retry() {
    const std::string address = sourceURL;
    cancelLoading();
    sourceURL = urlScheme(sourceScheme, address);
    setPlayerWithUrl(sourceURL);
    retried = true;
}

void PlayVideoView::play() {
    AVPlayerManager::shareManager().play(player);
}

void PlayVideoView::pause() {
    AVPlayerManager::shareManager().pause(player);
}

void PlayVideoView::replay() {
    AVPlayerManager::shareManager().replay(player);
}

void PlayVideoView::cancelLoading() {
    pause();
    if (playerLayer) playerLayer->setHidden(true);
    stopObservingItem();
    if (playerLayer) playerLayer->setPlayer(nullptr);
    releaseLater(std::move(playerItem), std::move(player));
    playerItem = nullptr;
    player = nullptr;
    retried = false;
}

void PlayVideoView::stopObservingItem() {
    statusObservation_.invalidate();
    endObservation_.remove();
}

void PlayVideoView::releaseLater(AVPlayerItemPtr item, AVPlayerPtr oldPlayer) {
    if (!item && !oldPlayer) return;
    if (item) item->cancelLoading();
    DispatchQueue::main()->async([item = std::move(item), oldPlayer = std::move(oldPlayer)] {});
}

void PlayVideoView::layoutSubviews() {
    UIView::layoutSubviews();
    if (!playerLayer) return;
    // The layer follows the view at once, without the implicit animation a layer change would get.
    UIView::performWithoutAnimation([this] { playerLayer->setFrame(layer()->bounds()); });
}
