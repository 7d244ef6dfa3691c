/*
 * Plays one movie in a view through an item, a player and an aspect-fill layer that are replaced
 * together on each load. Starting, pausing and restarting go through the shared player manager,
 * and both the end notification and a progress tick at the full duration lead back to replay.
 * Status changes of the current item drive one reload after a failure and are then passed to the
 * delegate. A separate part answers resource-loader requests from a byte buffer, whose state sits
 * behind its own mutex because the tear-down empties it on another queue.
 */
#include "Detail/PlayVideoView.hpp"

#include <algorithm>
#include <climits>

#include "Foundation/WeakSelf.hpp"
#include "Media/AVPlayerManager.hpp"
#include "UIKit/UIScreen.hpp"

PlayVideoView::PlayVideoView(const CGRect& frame)
    : UIView(frame), cancelLoadingQueue(DispatchQueue::concurrent(kCancelLoadingQueueLabel)) {}

// The body runs before the members are destroyed, so the time observer is still removed from the
// live player that issued its token.
PlayVideoView::~PlayVideoView() {
    stopObservingItem();
    removeProgressObserver();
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

    // Both observers must go while the old item and player are still held, since the time observer
    // can only be removed from the player it was added to.
    stopObservingItem();
    removeProgressObserver();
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
    // A view loaded before its layout has empty bounds, so the layer starts at screen size;
    // layoutSubviews later fits it to the view.
    playerLayer->setFrame(CGRectIsEmpty(ownBounds) ? UIScreen::mainScreen().bounds() : ownBounds);
    playerLayer->setVideoGravity(AVLayerVideoGravity::ResizeAspectFill);
    layer()->addSublayer(playerLayer);

    // The view owns both observations, so their closures hold it weakly; a strong capture would
    // keep the view alive through its own members.
    auto weak = weakOf(this);
    statusObservation_ =
        playerItem->status.observe([weak](const AVPlayerItemStatus&, const AVPlayerItemStatus&) {
            if (auto self = weak.lock()) self->itemStatusChanged();
        });
    // Passing the item as the notification's object limits this to the end of this movie; other
    // players' ends do not restart it.
    endObservation_ = NSNotificationCenter::defaultCenter().addObserverForName(
        AVPlayerItemDidPlayToEndTimeNotification, playerItem.get(), nullptr, [weak](const NSNotification&) {
            if (auto self = weak.lock()) self->avPlayFinishInPlayVideo();
        });
}

void PlayVideoView::itemStatusChanged() {
    // Holds the view for the whole call, because the reload or the delegate may drop its last
    // outside reference.
    auto keep = sharedOf(this);
    // The retried flag stops a second reload. After retry the member playerItem is already the new
    // item, so the checks below and the delegate see the new item's status, not the failure just
    // handled.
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
    // Set last because cancelLoading clears the flag; set any earlier, it would be lost and a
    // movie that keeps failing would reload without end.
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
    // Pausing comes first, while the player is still there to be handed to the manager; the
    // observers below also go before the player is given up.
    pause();
    if (playerLayer) playerLayer->setHidden(true);
    if (queryCacheOperation) queryCacheOperation->cancel();
    removeProgressObserver();
    stopObservingItem();
    if (playerLayer) playerLayer->setPlayer(nullptr);
    releaseLater(std::move(playerItem), std::move(player));
    playerItem = nullptr;
    player = nullptr;
    // The loader's requests end off the main thread; the queue holds the loader state weakly, so a
    // view that goes meanwhile leaves nothing to do.
    std::weak_ptr<LoaderState> weakLoader = loader_;
    cancelLoadingQueue->async([weakLoader] {
        auto state = weakLoader.lock();
        if (!state) return;
        std::lock_guard lock(state->mutex);
        if (state->urlAsset) state->urlAsset->cancelLoading();
        state->data.reset();
        // Requests still open are finished before the list is cleared, so the asset is not left
        // waiting for bytes that will not come.
        for (const auto& pending : state->pendingRequests)
            if (!pending.request->isFinished()) pending.request->finishLoading();
        state->pendingRequests.clear();
    });
    retried = false;
}

// --- Rate and progress ---

float PlayVideoView::rate() const {
    return player ? player->rate.get() : 0.0f;
}

void PlayVideoView::updatePlayerState() {
    if (rate() == 0)
        play();
    else
        pause();
}

void PlayVideoView::addProgressObserver() {
    if (!player) return;
    // Dropping the earlier observer first keeps it to one, so a repeated call does not double the
    // ticks.
    removeProgressObserver();
    auto weak = weakOf(this);
    timeObserver = player->addPeriodicTimeObserverForInterval(
        CMTimeMake(1, 1), DispatchQueue::main(), [weak](CMTime time) {
            if (auto self = weak.lock()) self->progressTick(time);
        });
}

void PlayVideoView::removeProgressObserver() {
    if (!timeObserver) return;
    if (player) player->removeTimeObserver(timeObserver);
    timeObserver = nullptr;
}

// Both times are read before a possible replay, so the delegate still gets the end position. With
// a duration of 12 s only a tick at exactly 12 restarts the movie; an indefinite duration reads as
// NaN and never matches.
void PlayVideoView::progressTick(CMTime time) {
    if (!playerItem || playerItem->status.get() != AVPlayerItemStatus::ReadyToPlay) return;
    const float current = static_cast<float>(CMTimeGetSeconds(time));
    const float total = static_cast<float>(CMTimeGetSeconds(playerItem->duration()));
    if (current == total) replay();
    if (auto listener = delegate.lock()) listener->onProgressUpdate(current, total);
}

// --- Resource loader ---

namespace {

// The buffer's part of the request's range, handed over; true when the range is served whole.
bool respondFromBuffer(const PlayVideoView::LoaderState& state, AVAssetResourceLoadingDataRequest& request) {
    // Example: offset 100, length 50, current offset 120 and a buffer of 140 bytes give start 120,
    // end 150 and stop 140. Bytes 120 to 139 are handed over and the result is false, as 140 is
    // short of 150.
    const long long current = request.currentOffset();
    const long long start = current != 0 ? current : request.requestedOffset();
    const long long size = state.data ? static_cast<long long>(state.data->size()) : 0;
    if (start < 0 || size < start) return false;
    const long long length = std::max(0LL, request.requestedLength());
    // The end is capped at LLONG_MAX, since adding a huge length to the offset would overflow a
    // signed number.
    const long long end = request.requestedOffset() > LLONG_MAX - length ? LLONG_MAX
                                                                          : request.requestedOffset() + length;
    const long long stop = std::min(end, size);
    if (stop > start)
        request.respondWithData(std::vector<std::uint8_t>(state.data->begin() + start, state.data->begin() + stop));
    return size >= end;
}

}  // namespace

bool PlayVideoView::resourceLoaderShouldWaitForLoadingOfRequestedResource(
    AVAssetResourceLoader&, const AVAssetResourceLoadingRequestPtr& loadingRequest) {
    if (!loadingRequest) return false;
    PendingRequest pending{loadingRequest, urlScheme(sourceScheme, loadingRequest->URL())};
    std::lock_guard lock(loader_->mutex);
    loader_->pendingRequests.push_back(std::move(pending));
    // True tells the loader that the answer comes later; the request stays open until
    // processPendingRequests serves it or it is cancelled.
    return true;
}

void PlayVideoView::resourceLoaderDidCancelLoadingRequest(AVAssetResourceLoader&,
                                                          const AVAssetResourceLoadingRequestPtr& loadingRequest) {
    std::lock_guard lock(loader_->mutex);
    std::erase_if(loader_->pendingRequests,
                  [&](const PendingRequest& pending) { return pending.request == loadingRequest; });
}

void PlayVideoView::processPendingRequests() {
    std::lock_guard lock(loader_->mutex);
    auto& state = *loader_;
    // The predicate does the work as well as the choice: a partly served request returns false and
    // stays for the next pass, with its content information filled in again each time.
    std::erase_if(state.pendingRequests, [&](const PendingRequest& pending) {
        auto& request = *pending.request;
        if (const auto& info = request.contentInformationRequest()) {
            info->contentType = AVUniformTypeForMIMEType(state.mimeType);
            info->byteRangeAccessSupported = true;
            info->contentLength = state.expectedContentLength;
        }
        // Calls the helper, not respondWithDataForRequest, which would lock the same non-recursive
        // mutex again and deadlock.
        if (!respondFromBuffer(state, request.dataRequest())) return false;
        request.finishLoading();
        return true;
    });
}

bool PlayVideoView::respondWithDataForRequest(AVAssetResourceLoadingDataRequest& dataRequest) {
    std::lock_guard lock(loader_->mutex);
    return respondFromBuffer(*loader_, dataRequest);
}

void PlayVideoView::stopObservingItem() {
    statusObservation_.invalidate();
    endObservation_.remove();
}

void PlayVideoView::releaseLater(AVPlayerItemPtr item, AVPlayerPtr oldPlayer) {
    if (!item && !oldPlayer) return;
    if (item) item->cancelLoading();
    // The empty block exists only for its captures: the item and player live at least until the
    // main queue has run and dropped it.
    DispatchQueue::main()->async([item = std::move(item), oldPlayer = std::move(oldPlayer)] {});
}

void PlayVideoView::layoutSubviews() {
    UIView::layoutSubviews();
    if (!playerLayer) return;
    // The layer follows the view at once, without the implicit animation a layer change would get.
    UIView::performWithoutAnimation([this] { playerLayer->setFrame(layer()->bounds()); });
}
