/*
 * Drives one item along the run loop's clock and hands its decoded pictures to the attached
 * layers. Changes of rate, item, item status or position lead to applyState, which re-anchors the
 * item's position, publishes the control status and starts or stops the decoder and the tick
 * timer. While the player advances, a tick shows the frame that is due, checks for the end and
 * books the next tick. The position itself lives in the item, so it must be re-anchored whenever
 * the rate in force changes. Timer callbacks hold weak pointers, so a pending one does not keep
 * the player alive.
 */
#include "AVFoundation/AVPlayer.hpp"

#include <algorithm>
#include <cmath>

#include "AVFoundation/AVPlayerLayer.hpp"
#include "AVFoundation/PlayerDecoder.hpp"
#include "Foundation/DispatchQueue.hpp"
#include "Foundation/NSNotificationCenter.hpp"

namespace {
// How often a playing player looks again at its layers' visibility and its decoder's queue when no
// frame is due sooner.
constexpr double kPollInterval = 0.1;
constexpr double kWaitInterval = 1.0 / 60;
constexpr double kShortestObserverInterval = 0.001;
}  // namespace

// Shared between the player's list and the token its caller holds. A nextAt of 0 means that no due
// time is chosen yet. removed is atomic because the block's wrapper reads it on the observer's own
// queue, which may run on another thread.
struct AVPlayer::TimeObserver {
    double interval = 1;
    DispatchQueuePtr queue;
    std::function<void(CMTime)> block;
    RunLoop::TimerId timer = 0;
    double nextAt = 0;  // item time of the next periodic call
    std::atomic<bool> removed{false};
};

AVPlayerPtr AVPlayer::playerWithPlayerItem(const AVPlayerItemPtr& item) {
    auto player = std::make_shared<AVPlayer>();
    player->replaceCurrentItemWithPlayerItem(item);
    return player;
}

AVPlayerPtr AVPlayer::playerWithURL(const std::string& url) {
    return playerWithPlayerItem(AVPlayerItem::playerItemWithURL(url));
}

AVPlayer::AVPlayer() : audio_(std::make_shared<AudioSource>()) {
    AudioOutput::shared().addSource(audio_);
}

// The item can outlive the player, so it is left frozen at its present position. Observers are
// marked removed because a caller may still hold a token, which would otherwise let a queued block
// run.
AVPlayer::~AVPlayer() {
    if (tick_) RunLoop::main().cancel(tick_);
    for (const auto& observer : timeObservers_) {
        observer->removed = true;
        if (observer->timer) RunLoop::main().cancel(observer->timer);
    }
    decoder_.reset();
    if (item_) item_->setPlayback(item_->currentSeconds(), RunLoop::main().now(), 0);
    AudioOutput::shared().removeSource(audio_.get());
}

void AVPlayer::replaceCurrentItemWithPlayerItem(const AVPlayerItemPtr& item) {
    if (item == item_) return;
    // An item plays in one player at a time: its media has one reader.
    if (item) {
        // owner is a weak pointer, so a destroyed player no longer holds the item. With a living
        // other owner the call changes nothing, and the current item stays.
        auto owner = item->owner.lock();
        if (owner && owner.get() != this) return;
    }
    // The old item is wound up while item_ still points to it: decoding ends, its status is no
    // longer watched, its position is frozen, and clearing owner frees it for another player.
    stopDecoder();
    decoder_.reset();
    itemStatusToken_.invalidate();
    if (item_) {
        item_->setPlayback(item_->currentSeconds(), RunLoop::main().now(), 0);
        item_->owner.reset();
    }
    item_ = item;
    ended_ = false;
    present(nullptr);
    if (item_) {
        item_->owner = weak_from_this();
        decoder_ = std::make_unique<PlayerDecoder>(item_->media(), audio_);
        observeItem();
    }
    applyState();
}

void AVPlayer::observeItem() {
    // An item that becomes ready turns a waiting player into a playing one without another call to
    // play, as applyState then starts the decoder and the ticks.
    itemStatusToken_ = item_->status.observe(
        [weak = weak_from_this()](const AVPlayerItemStatus&, const AVPlayerItemStatus&) {
            if (auto self = weak.lock()) self->applyState();
        });
}

void AVPlayer::play() {
    setRate(1);
}
void AVPlayer::pause() {
    setRate(0);
}

void AVPlayer::setRate(float newRate) {
    newRate = std::max(newRate, 0.0f);  // no reverse play
    // Freezes the position reached under the old rate before observers of rate hear of the new
    // one; applyState then anchors it again with the rate that applies.
    if (item_) item_->setPlayback(item_->currentSeconds(), RunLoop::main().now(), 0);
    const bool changed = newRate != rate.get();
    if (changed) rate.set(newRate);
    applyState();
    if (changed) rateChangedForTimeObservers();
}

AVPlayer::TimeObserverToken AVPlayer::addPeriodicTimeObserverForInterval(CMTime interval, DispatchQueuePtr queue,
                                                                          std::function<void(CMTime)> block) {
    const double seconds = CMTimeGetSeconds(interval);
    if (!block || !queue || !(seconds > 0)) return nullptr;
    auto observer = std::make_shared<TimeObserver>();
    observer->interval = std::max(seconds, kShortestObserverInterval);
    observer->queue = std::move(queue);
    observer->block = std::move(block);
    timeObservers_.push_back(observer);
    if (rate.get() > 0) armTimeObserver(observer);
    return observer;
}

void AVPlayer::removeTimeObserver(const TimeObserverToken& observer) {
    const auto found = std::find(timeObservers_.begin(), timeObservers_.end(), observer);
    if (found == timeObservers_.end()) return;
    observer->removed = true;
    if (observer->timer) RunLoop::main().cancel(observer->timer);
    observer->timer = 0;
    timeObservers_.erase(found);
}

void AVPlayer::rateChangedForTimeObservers() {
    const auto observers = timeObservers_;
    for (const auto& observer : observers) {
        if (observer->timer) RunLoop::main().cancel(observer->timer);
        observer->timer = 0;
        // The old due time and delay were worked out for the previous rate and position, so
        // armTimeObserver is made to choose afresh.
        observer->nextAt = 0;
        deliverTime(observer);
        if (rate.get() > 0) armTimeObserver(observer);
    }
}

void AVPlayer::armTimeObserver(const TimeObserverToken& observer) {
    // Due at the next multiple of the interval on the item's timeline; while the item does not move
    // (waiting for its media) the timer only looks again.
    const double now = item_ ? item_->currentSeconds() : 0;
    // A due time still ahead is kept; otherwise the next multiple strictly after now is taken.
    // With an interval of 0.5 at 1.2 s, floor(2.4) + 1 = 3 gives 1.5 s. The 1e-9 keeps a position
    // a hair below a multiple from choosing that same multiple again.
    if (!(observer->nextAt > now))
        observer->nextAt = (std::floor(now / observer->interval + 1e-9) + 1) * observer->interval;
    // Item time divided by the rate is clock time: 0.3 s ahead at rate 2 is a delay of 0.15 s. The
    // bounds prevent a division by zero and a timer that fires again at once.
    const double delay = std::max((observer->nextAt - now) / std::max(rate.get(), 1e-3f), kShortestObserverInterval);
    std::weak_ptr<TimeObserver> weakObserver = observer;
    observer->timer = RunLoop::main().scheduleAfter(delay, [weak = weak_from_this(), weakObserver] {
        auto self = weak.lock();
        auto observer = weakObserver.lock();
        if (!self || !observer || observer->removed) return;
        observer->timer = 0;
        const double t = self->item_ ? self->item_->currentSeconds() : 0;
        // The timer can fire before the position gets there, as the item stands still while it
        // waits for media. Then nextAt stays and only the timer is armed again.
        if (t + 1e-6 >= observer->nextAt) {
            observer->nextAt = 0;
            self->deliverTime(observer);
        }
        if (self->rate.get() > 0 && !observer->removed && !observer->timer) self->armTimeObserver(observer);
    });
}

void AVPlayer::deliverTime(const TimeObserverToken& observer) {
    std::weak_ptr<TimeObserver> weakObserver = observer;
    // The time is read here, when the call is queued, not when the block runs. The removed flag is
    // tested on the queue, since removal can come in between.
    observer->queue->async([weakObserver, time = currentTime()] {
        auto observer = weakObserver.lock();
        if (observer && !observer->removed) observer->block(time);
    });
}

void AVPlayer::setVolume(float volume) {
    // The volume is stored even while muted, with the gain held at 0, so unmuting brings back the
    // last volume set.
    volume_ = std::clamp(volume, 0.0f, 1.0f);
    audio_->setGain(muted_ ? 0 : volume_);
}

void AVPlayer::setMuted(bool muted) {
    muted_ = muted;
    audio_->setGain(muted_ ? 0 : volume_);
}

CMTime AVPlayer::currentTime() const {
    return item_ ? item_->currentTime() : kCMTimeZero;
}

void AVPlayer::seekToTime(CMTime time, std::function<void(bool finished)> completion) {
    if (item_) {
        item_->seekToTime(time, std::move(completion));
    } else if (completion) {
        DispatchQueue::main()->async([completion = std::move(completion)] { completion(false); });
    }
}

void AVPlayer::itemDidSeek() {
    // Clearing ended_ lets a finished item play again. The decoder must be stopped here:
    // updateDecoding would leave a running one alone if the same streams are wanted, and it would
    // go on from the old position.
    ended_ = false;
    stopDecoder();
    applyState();
}

bool AVPlayer::itemReady() const {
    return item_ && item_->status.get() == AVPlayerItemStatus::ReadyToPlay;
}

bool AVPlayer::advancing() const {
    return rate.get() > 0 && itemReady() && !ended_;
}

// Brings everything that depends on the rate, the item's readiness and ended_ into line, and can
// be called at any change of these. A rate above 0 with an item that is not ready counts as
// waiting; once the item has ended it counts as paused, whatever the rate.
void AVPlayer::applyState() {
    const double now = RunLoop::main().now();
    if (item_) item_->setPlayback(item_->currentSeconds(), now, advancing() ? rate.get() : 0);
    AVPlayerTimeControlStatus control = AVPlayerTimeControlStatus::Paused;
    if (advancing())
        control = AVPlayerTimeControlStatus::Playing;
    else if (rate.get() > 0 && !ended_ && item_)
        control = AVPlayerTimeControlStatus::WaitingToPlayAtSpecifiedRate;
    if (control != timeControlStatus.get()) timeControlStatus.set(control);
    audio_->setActive(advancing());
    audio_->setGain(muted_ ? 0 : volume_);
    updateDecoding();
    if (advancing()) {
        scheduleTick(now);
    } else if (tick_) {
        RunLoop::main().cancel(tick_);
        tick_ = 0;
    }
}

bool AVPlayer::anyLayerVisible() const {
    for (const auto& weak : layers_)
        if (auto layer = weak.lock(); layer && layer->isInVisibleWindowTree()) return true;
    return false;
}

void AVPlayer::updateDecoding() {
    if (!decoder_) return;
    const bool playing = advancing();
    const bool visible = anyLayerVisible();
    // Expired layers must go before layers_.empty() is tested below: a destroyed layer left in the
    // list would keep a player without layers silent.
    std::erase_if(layers_, [](const auto& weak) { return weak.expired(); });
    const bool video = playing && item_->hasVideo() && visible;
    const bool sound = playing && item_->hasAudio() && (visible || layers_.empty());
    if (!video && !sound) {
        stopDecoder();
        return;
    }
    // A decoder already producing the wanted streams goes on undisturbed; a restart would flush
    // queued sound and begin again at the current position.
    if (decoder_->isStarted() && decoder_->decodesVideo() == video && decoder_->decodesAudio() == sound)
        return;
    stopDecoder();
    decoder_->start(item_->currentSeconds(), video, sound);
}

void AVPlayer::stopDecoder() {
    if (decoder_ && decoder_->isStarted()) {
        decoder_->stop();
        audio_->flush();
    }
}

void AVPlayer::scheduleTick(double at) {
    // One timer is kept, the earliest: with a tick due at 5.00 a request for 5.05 is dropped,
    // while one for 4.98 replaces it. The tick that runs books its own successor.
    if (tick_ && tickAt_ <= at) return;
    if (tick_) RunLoop::main().cancel(tick_);
    tickAt_ = at;
    tick_ = RunLoop::main().schedule(at, [weak = weak_from_this()] {
        if (auto self = weak.lock()) {
            self->tick_ = 0;
            self->tick();
        }
    });
}

void AVPlayer::tick() {
    if (!advancing()) return;
    const double now = RunLoop::main().now();
    const double t = item_->currentSeconds();
    const double end = item_->durationSeconds();
    if (decoder_) {
        // No picture comes back when no new frame is due, and the layers then keep the one they
        // show.
        if (CGImageRef image = decoder_->takeFrameAt(t)) present(image);
    }
    // Without a device nothing else takes the sound out of the source, so what the clock has
    // passed is dropped here.
    if (item_->hasAudio() && !AudioOutput::shared().usesDevice()) audio_->discardUntil(t);
    if (t >= end - PlayerDecoder::kTimeTolerance) {
        // Set before applyState so that advancing() is already false there, which stops decoding
        // and sound and books no further tick. The position is pinned to exactly the duration.
        ended_ = true;
        item_->setPlayback(end, now, 0);
        applyState();
        // Taken before itemDidReachEnd, which may replace item_. The notification is queued, so it
        // goes out after the end action, and not at all if the item is gone by then.
        std::weak_ptr<AVPlayerItem> weakItem = item_;
        DispatchQueue::main()->async([weakItem] {
            if (auto item = weakItem.lock())
                NSNotificationCenter::defaultCenter().postNotificationName(
                    AVPlayerItemDidPlayToEndTimeNotification, item.get());
        });
        itemDidReachEnd();
        return;
    }
    updateDecoding();
    const float r = rate.get();
    double next = now + kPollInterval;
    if (decoder_ && decoder_->isStarted()) {
        // A frame at 1.04 s with the position at 1.00 s and rate 2 is due in 0.02 s, sooner than
        // the poll. NaN means that no frame is queued; unless the media has ended, the player
        // looks again after the short wait.
        const double frameTime = decoder_->nextFrameTime();
        if (!std::isnan(frameTime))
            next = std::min(next, now + std::max(frameTime - t, 0.0) / r);
        else if (!decoder_->reachedEnd())
            next = std::min(next, now + kWaitInterval);
    }
    // Wakes in time for the end even when no frame is due then. For media of unknown length end is
    // infinite, so this never wins.
    next = std::min(next, now + (end - t) / r);
    // A little early, so that rounding of the clock never leaves a frame due at the end of an
    // advance for the next one; a frame counts as due within the tolerance.
    scheduleTick(std::max(next - PlayerDecoder::kTimeTolerance / 2, now));
}

void AVPlayer::itemDidReachEnd() {
    switch (actionAtItemEnd) {
        case AVPlayerActionAtItemEnd::Pause:
            setRate(0);
            break;
        case AVPlayerActionAtItemEnd::Advance:
            replaceCurrentItemWithPlayerItem(nullptr);
            break;
        // The rate stays as it is, but ended_ keeps the player from advancing until a seek or
        // another item clears it.
        case AVPlayerActionAtItemEnd::None:
            break;
    }
}

void AVPlayer::present(const CGImageRef& image) {
    frame_ = image;
    for (const auto& weak : layers_)
        if (auto layer = weak.lock()) layer->showFrame(image);
}

void AVPlayer::attachLayer(const std::shared_ptr<AVPlayerLayer>& layer) {
    layers_.push_back(layer);
    // Shows the present picture at once, as a paused player would send the new layer no other.
    layer->showFrame(frame_);
    updateDecoding();
}

void AVPlayer::detachLayer(const AVPlayerLayer* layer) {
    std::erase_if(layers_, [layer](const auto& weak) {
        auto locked = weak.lock();
        return !locked || locked.get() == layer;
    });
    // Removing the last layer can switch a playing item with sound to sound only, and removing the
    // last visible one of several stops decoding.
    updateDecoding();
}

std::uint64_t AVPlayer::decodedVideoFrameCount() const {
    return decoder_ ? decoder_->videoFrames() : 0;
}
std::uint64_t AVPlayer::decodedAudioFrameCount() const {
    return decoder_ ? decoder_->audioFrames() : 0;
}
std::uint64_t AVPlayer::consumedAudioFrameCount() const {
    return audio_->consumedFrames();
}
bool AVPlayer::isDecoding() const {
    return decoder_ && decoder_->isStarted() && !decoder_->reachedEnd();
}
bool AVPlayer::isDecoderSettled() const {
    // A player without a decoder counts as settled, so waiting on one that has no item ends at
    // once.
    return !decoder_ || decoder_->isSettled();
}
