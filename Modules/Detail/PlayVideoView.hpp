#pragma once
// The player of one live-detail page: one player, its item and an aspect-fill layer, started, paused
// and restarted only through the player registry, so one page plays at a time and nothing plays while
// the detail is covered. A failed item is reloaded once; the status of the current item goes to the
// delegate.

#include <memory>
#include <string>

#include "AVFoundation/AVPlayer.hpp"
#include "AVFoundation/AVPlayerItem.hpp"
#include "AVFoundation/AVPlayerLayer.hpp"
#include "Foundation/DispatchQueue.hpp"
#include "Foundation/NSNotificationCenter.hpp"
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

class PlayVideoView : public UIView {
public:
    static constexpr const char* kCancelLoadingQueueLabel = "com.start.cancelloadingqueue";

    explicit PlayVideoView(const CGRect& frame = CGRectZero);
    ~PlayVideoView() override;

    std::string sourceURL;
    std::string sourceScheme;
    AVPlayerItemPtr playerItem;
    AVPlayerPtr player;
    AVPlayerLayerPtr playerLayer;
    std::string cacheFileKey;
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

    void layoutSubviews() override;

private:
    void itemStatusChanged();
    void stopObservingItem();
    // Keeps objects alive until the current main-queue turn is over: a status observer may be running
    // inside the very item it releases.
    static void releaseLater(AVPlayerItemPtr item, AVPlayerPtr player);

    ObservationToken statusObservation_;
    NSNotificationCenter::Token endObservation_;
};
