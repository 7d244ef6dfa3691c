#pragma once
// AVPlayer: plays one item at a time on the run loop's clock. Play position = where it started +
// (clock - start) × rate; a main-thread timer shows, on every player layer of the player, the newest
// decoded frame whose time has come, and posts the did-play-to-end notification when the position
// reaches the duration.
//
// Decoding runs on a thread of the player's own, and only while it is needed: while the player plays
// a ready item and at least one of its layers is in a visible window (video and sound), or while it
// plays an item with sound and has no layer at all (sound only). A player whose layers are all hidden
// keeps its position moving but decodes nothing; when a layer shows again, decoding resumes at the
// position. The thread runs ahead of the clock into a small frame queue and waits when it is full.
// Sound goes to AudioOutput; with the null sink the player drops sound as its clock passes it.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "AVFoundation/AVPlayerItem.hpp"
#include "AVFoundation/AudioOutput.hpp"
#include "Foundation/DispatchQueue.hpp"
#include "Foundation/Observable.hpp"
#include "Foundation/RunLoop.hpp"
#include "Graphics/CGImage.hpp"

class AVPlayerLayer;
class PlayerDecoder;
class AVPlayer;
using AVPlayerPtr = std::shared_ptr<AVPlayer>;

enum class AVPlayerTimeControlStatus : long { Paused = 0, WaitingToPlayAtSpecifiedRate = 1, Playing = 2 };
enum class AVPlayerActionAtItemEnd : long { Advance = 0, Pause = 1, None = 2 };
enum class AVPlayerStatus : long { Unknown = 0, ReadyToPlay = 1, Failed = 2 };

class AVPlayer : public std::enable_shared_from_this<AVPlayer> {
public:
    static AVPlayerPtr player() { return std::make_shared<AVPlayer>(); }
    static AVPlayerPtr playerWithPlayerItem(const AVPlayerItemPtr& item);
    static AVPlayerPtr playerWithURL(const std::string& url);
    AVPlayer();
    virtual ~AVPlayer();
    AVPlayer(const AVPlayer&) = delete;
    AVPlayer& operator=(const AVPlayer&) = delete;

    const AVPlayerItemPtr& currentItem() const { return item_; }
    // Stops the old item where it stands and takes the new one (or none), keeping the rate.
    virtual void replaceCurrentItemWithPlayerItem(const AVPlayerItemPtr& item);

    void play();
    void pause();
    // Key-value observable "rate" (0 paused, 1 playing) and "timeControlStatus"; set on the main thread.
    Observable<float> rate{0.0f};
    Observable<AVPlayerTimeControlStatus> timeControlStatus{AVPlayerTimeControlStatus::Paused};
    void setRate(float newRate);

    CMTime currentTime() const;
    void seekToTime(CMTime time, std::function<void(bool finished)> completion = {});

    // A periodic time observer: block runs on queue with the current time each time the item's
    // position reaches a multiple of interval while the rate is not 0, and once whenever the rate changes (playback starts, is paused or
    // stops at the item's end). An interval that is not a positive time installs nothing (null);
    // intervals below a millisecond count as one. The observer stays until removeTimeObserver (or the
    // player's end); a block already queued when it is removed does not run.
    struct TimeObserver;
    using TimeObserverToken = std::shared_ptr<TimeObserver>;
    TimeObserverToken addPeriodicTimeObserverForInterval(CMTime interval, DispatchQueuePtr queue,
                                                         std::function<void(CMTime time)> block);
    void removeTimeObserver(const TimeObserverToken& observer);
    std::size_t timeObserverCount() const { return timeObservers_.size(); }

    AVPlayerActionAtItemEnd actionAtItemEnd = AVPlayerActionAtItemEnd::Pause;
    float volume() const { return volume_; }
    void setVolume(float volume);
    bool isMuted() const { return muted_; }
    void setMuted(bool muted);

    // The picture shown now (the newest frame whose time has come); null before the first.
    const CGImageRef& currentFrame() const { return frame_; }

    // --- Observability for tests and benchmarks ---------------------------------------------------
    // Video frames decoded for the current item since it became current.
    std::uint64_t decodedVideoFrameCount() const;
    // Sound frames (at AudioSource::kRate) decoded, and taken by the device or the null sink.
    std::uint64_t decodedAudioFrameCount() const;
    std::uint64_t consumedAudioFrameCount() const;
    bool isDecoding() const;
    // True when the decoding thread has nothing left to do until the clock moves: not running, at the
    // end of the media, or waiting for room in its queues. Tests wait for it (RunLoop::waitFor) before
    // advancing the manual clock, so frames are chosen the same way on every run.
    bool isDecoderSettled() const;

    // --- Internal --------------------------------------------------------------------------------
    void attachLayer(const std::shared_ptr<AVPlayerLayer>& layer);
    void detachLayer(const AVPlayerLayer* layer);
    // Re-checks whether decoding is needed now (a layer moved, the item seeked).
    void updateDecoding();
    void itemDidSeek();

protected:
    // The end of the current item was reached; the queue player advances here.
    virtual void itemDidReachEnd();

private:
    bool itemReady() const;
    bool advancing() const;
    void applyState();
    void tick();
    void scheduleTick(double at);
    void present(const CGImageRef& image);
    bool anyLayerVisible() const;
    void stopDecoder();
    void observeItem();
    void rateChangedForTimeObservers();
    void armTimeObserver(const TimeObserverToken& observer);
    void deliverTime(const TimeObserverToken& observer);

    AVPlayerItemPtr item_;
    ObservationToken itemStatusToken_;
    std::vector<std::weak_ptr<AVPlayerLayer>> layers_;
    std::unique_ptr<PlayerDecoder> decoder_;
    AudioSourcePtr audio_;
    CGImageRef frame_;
    float volume_ = 1;
    bool muted_ = false;
    bool ended_ = false;
    RunLoop::TimerId tick_ = 0;
    double tickAt_ = 0;
    std::uint64_t decodedBefore_ = 0;
    std::vector<TimeObserverToken> timeObservers_;
};
