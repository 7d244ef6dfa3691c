#pragma once
// AVPlayerItem: one movie to play (a file, a "file://" URL, an http(s) URL or a file asset), opened
// with libavformat on a background thread as soon as the item is made. Its status goes from Unknown
// to ReadyToPlay (duration, tracks and picture size known) or to Failed (with an error); new values
// are set on the main thread, so observers hear of them on the main queue.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "AVFoundation/AVAsset.hpp"
#include "AVFoundation/CMTime.hpp"
#include "Foundation/CGGeometry.hpp"
#include "Foundation/NSError.hpp"
#include "Foundation/Observable.hpp"

class AVPlayer;
class AVPlayerItem;
struct PlayerMedia;
using AVPlayerItemPtr = std::shared_ptr<AVPlayerItem>;

enum class AVPlayerItemStatus : long { Unknown = 0, ReadyToPlay = 1, Failed = 2 };

// Posted on the main queue, with the item as the object, when an item has played to its end.
inline constexpr const char* AVPlayerItemDidPlayToEndTimeNotification =
    "AVPlayerItemDidPlayToEndTimeNotification";

class AVPlayerItem : public std::enable_shared_from_this<AVPlayerItem> {
public:
    // url: a file path, a "file://" URL, or an "http://" / "https://" URL. Anything else fails.
    static AVPlayerItemPtr playerItemWithURL(const std::string& url);
    // A file asset plays its file; an asset without a file (a composition) fails.
    static AVPlayerItemPtr playerItemWithAsset(const AVAssetPtr& asset);
    ~AVPlayerItem();
    AVPlayerItem(const AVPlayerItem&) = delete;
    AVPlayerItem& operator=(const AVPlayerItem&) = delete;

    // Key-value observable "status".
    Observable<AVPlayerItemStatus> status{AVPlayerItemStatus::Unknown};
    const std::optional<NSError>& error() const { return error_; }

    // The address as given (a file path for file URLs and assets).
    const std::string& URL() const { return url_; }
    AVAssetPtr asset() const { return asset_; }

    // kCMTimeInvalid until ready. Its timescale is the first video track's (else the sound's).
    CMTime duration() const { return duration_; }
    // The play position, on the timescale of the duration (600 until ready).
    CMTime currentTime() const;
    double currentSeconds() const;
    // The upright picture size; zero without video or until ready.
    CGSize presentationSize() const { return presentationSize_; }
    bool hasVideo() const { return hasVideo_; }
    bool hasAudio() const { return hasAudio_; }

    // Moves the play position; the completion runs on the main queue with true (a later seek
    // or cancelPendingSeeks before it ran: false).
    void seekToTime(CMTime time, std::function<void(bool finished)> completion = {});
    void cancelPendingSeeks();
    // Stops opening the media (the asset's cancelLoading); an item whose loading was cancelled
    // stays Unknown. Destroying an item cancels its loading too.
    void cancelLoading();

    // --- Internal to the player --------------------------------------------------------------------
    const std::shared_ptr<PlayerMedia>& media() const { return media_; }
    // The clock anchor: the position was position at clock time anchor, advancing at rate since.
    void setPlayback(double position, double anchor, double rate);
    double durationSeconds() const;
    std::weak_ptr<AVPlayer> owner;

    AVPlayerItem(std::string url, AVAssetPtr asset);

private:
    void startLoading();
    void finishLoading(std::optional<NSError> error);

    std::string url_;
    AVAssetPtr asset_;
    std::shared_ptr<PlayerMedia> media_;
    std::optional<NSError> error_;
    CMTime duration_ = kCMTimeInvalid;
    CGSize presentationSize_{};
    bool hasVideo_ = false;
    bool hasAudio_ = false;
    double position_ = 0;
    double anchor_ = 0;
    double rate_ = 0;
    std::uint64_t seekGeneration_ = 0;
    std::function<void(bool)> pendingSeek_;
};
