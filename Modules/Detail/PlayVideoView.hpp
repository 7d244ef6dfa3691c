#pragma once
// The player of one live-detail page: one player, its item and an aspect-fill layer, started, paused
// and restarted only through the player registry, so one page plays at a time and nothing plays while
// the detail is covered. A failed item is reloaded once; the status of the current item goes to the
// delegate.
//
// The view also answers an asset's resource loader from a byte buffer of its own (the loader state:
// buffer, content type and length, the requests waiting for bytes). No asset of the application has
// the view as its loader's delegate, so that part, the progress observer and the rate toggle are
// there for callers that want them.

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "AVFoundation/AVAsset.hpp"
#include "AVFoundation/AVAssetResourceLoader.hpp"
#include "AVFoundation/AVPlayer.hpp"
#include "AVFoundation/AVPlayerItem.hpp"
#include "AVFoundation/AVPlayerLayer.hpp"
#include "Foundation/DispatchQueue.hpp"
#include "Foundation/NSNotificationCenter.hpp"
#include "Foundation/NSOperation.hpp"
#include "Foundation/Observable.hpp"
#include "UIKit/UIView.hpp"

class AVPlayerUpdateDelegate {
public:
    virtual ~AVPlayerUpdateDelegate() = default;
    virtual void onProgressUpdate(CGFloat current, CGFloat total) = 0;
    // 0 not yet known, 1 ready to play, 2 failed.
    virtual void onPlayItemStatusUpdate(NSInteger status) = 0;
};

class PlayVideoView;
using PlayVideoViewPtr = std::shared_ptr<PlayVideoView>;

class PlayVideoView : public UIView, public AVAssetResourceLoaderDelegate {
public:
    static constexpr const char* kCancelLoadingQueueLabel = "com.start.cancelloadingqueue";
    // The progress observer's period, in seconds.
    static constexpr double kProgressInterval = 1;

    // A request waiting for bytes, with the address it stands for (its URL with the source's scheme).
    struct PendingRequest {
        AVAssetResourceLoadingRequestPtr request;
        std::string sourceURL;
    };
    // What the resource loader answers from. Guarded by its mutex: the tear-down empties it on the
    // cancel-loading queue.
    struct LoaderState {
        std::mutex mutex;
        AVURLAssetPtr urlAsset;
        std::optional<std::vector<std::uint8_t>> data;  // none: no buffer
        std::string mimeType;
        std::int64_t expectedContentLength = 0;
        std::vector<PendingRequest> pendingRequests;
    };

    explicit PlayVideoView(const CGRect& frame = CGRectZero);
    ~PlayVideoView() override;

    std::string sourceURL;
    std::string sourceScheme;
    AVPlayerItemPtr playerItem;
    AVPlayerPtr player;
    AVPlayerLayerPtr playerLayer;
    AVPlayer::TimeObserverToken timeObserver;
    std::string cacheFileKey;
    // A look-up of the movie in a cache, cancelled at the tear-down; the page's movie is not looked up,
    // so nothing sets it.
    NSOperationPtr queryCacheOperation;
    DispatchQueuePtr cancelLoadingQueue;
    bool retried = false;
    std::weak_ptr<AVPlayerUpdateDelegate> delegate;

    // A new item, player and layer for the movie; playback starts only through play or replay. The
    // layer of an earlier player leaves the view.
    void setPlayerWithUrl(const std::string& url);
    void play();
    void pause();
    void replay();
    // Tears the playback down; play, pause and replay then do nothing until the next load.
    void cancelLoading();
    // The one reload of a failed item, from the same address.
    void retry();
    // The URL with its scheme replaced.
    static std::string urlScheme(const std::string& scheme, const std::string& url);
    void avPlayFinishInPlayVideo() { replay(); }
    // Does nothing: the page's movie is not fetched ahead of the player.
    void startDownloadTask(const std::string& url, bool isBackground) {}

    // The player's rate (0 without a player).
    float rate() const;
    // Plays (through the registry) when the rate is 0, pauses otherwise.
    void updatePlayerState();
    // Every second of play, and when playback starts or stops: while the item is ready, replays when
    // the played seconds reach the duration, and reports both to the delegate. One observer at a time;
    // it goes with the player (a new load, the tear-down, the view's end).
    void addProgressObserver();

    // The resource loader's answers: a request is kept (with its address under the source's scheme)
    // until the buffer can serve it whole; a cancelled one is dropped.
    bool resourceLoaderShouldWaitForLoadingOfRequestedResource(
        AVAssetResourceLoader& loader, const AVAssetResourceLoadingRequestPtr& loadingRequest) override;
    void resourceLoaderDidCancelLoadingRequest(AVAssetResourceLoader& loader,
                                               const AVAssetResourceLoadingRequestPtr& loadingRequest) override;
    // Answers every waiting request as far as the buffer goes: the content information (type from the
    // MIME type, byte ranges, the expected length) and the bytes; a request served whole is finished
    // and leaves the queue.
    void processPendingRequests();
    // Hands the request the buffer's bytes from its current offset (its requested offset while the
    // current one is 0) to the end of its range or of the buffer; true when its range is served whole.
    // Nothing is handed over when the buffer ends before that offset.
    bool respondWithDataForRequest(AVAssetResourceLoadingDataRequest& dataRequest);
    const std::shared_ptr<LoaderState>& loaderState() const { return loader_; }

    void layoutSubviews() override;

private:
    void itemStatusChanged();
    void stopObservingItem();
    void removeProgressObserver();
    void progressTick(CMTime time);
    // Keeps objects alive until the current main-queue turn is over: a status observer may be running
    // inside the very item it releases.
    static void releaseLater(AVPlayerItemPtr item, AVPlayerPtr player);

    std::shared_ptr<LoaderState> loader_ = std::make_shared<LoaderState>();
    ObservationToken statusObservation_;
    NSNotificationCenter::Token endObservation_;
};
