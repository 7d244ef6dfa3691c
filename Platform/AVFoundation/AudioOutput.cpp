/*
 * Carries decoded sound from the writing threads to the SDL callback, or drops it as a clock
 * passes. Each AudioSource is a ring buffer under its own mutex: write blocks while the ring is
 * full, and mixInto, discardUntil and flush make room and notify it. AudioOutput keeps the list of
 * sources under a separate mutex and opens the one device lazily.
 */
#include "AVFoundation/AudioOutput.hpp"

#include <SDL2/SDL.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>

namespace {
std::atomic<bool> gDeviceAllowed{true};
}

// A capacity of at least one frame keeps the modulo by capacity_ valid and lets a writer make
// progress.
AudioSource::AudioSource(std::size_t capacityFrames)
    : ring_(std::max<std::size_t>(capacityFrames, 1) * kChannels),
      capacity_(std::max<std::size_t>(capacityFrames, 1)) {}

// Copies in pieces as large as the free space: 100 frames with room for 30 store 30, then wait. On
// false, the pieces already stored stay in the ring.
bool AudioSource::write(const float* samples, std::size_t frames, double startSeconds) {
    std::unique_lock lock(mutex_);
    std::size_t done = 0;
    while (done < frames) {
        space_.wait(lock, [&] { return woken_ || count_ < capacity_; });
        if (woken_) return false;
        // Only an empty ring takes its time from the writer; otherwise takeLocked moves headTime_
        // on, so successive writes must be contiguous in time. With 22050 frames already done, the
        // head lies 0.5 s after startSeconds.
        if (count_ == 0) headTime_ = startSeconds + static_cast<double>(done) / kRate;
        const std::size_t n = std::min(frames - done, capacity_ - count_);
        for (std::size_t i = 0; i < n; ++i) {
            const std::size_t slot = (head_ + count_ + i) % capacity_;
            ring_[slot * kChannels] = samples[(done + i) * kChannels];
            ring_[slot * kChannels + 1] = samples[(done + i) * kChannels + 1];
        }
        count_ += n;
        written_ += n;
        done += n;
    }
    return true;
}

void AudioSource::flush() {
    {
        std::lock_guard lock(mutex_);
        // headTime_ may stay stale, because the next write into the empty ring sets it. A writer
        // released here carries on with its remaining samples; stopping it takes wake().
        head_ = 0;
        count_ = 0;
    }
    space_.notify_all();
}

void AudioSource::wake() {
    {
        std::lock_guard lock(mutex_);
        // Set under the lock so that a writer between testing the condition and sleeping cannot
        // miss it. The flag sticks: later writes fail at once until clearWake().
        woken_ = true;
    }
    space_.notify_all();
}

void AudioSource::clearWake() {
    std::lock_guard lock(mutex_);
    woken_ = false;
}

// The caller must hold mutex_. Head position, count, head time and the consumed total move
// together here, which keeps headTime_ true to the first buffered frame.
std::size_t AudioSource::takeLocked(std::size_t frames) {
    const std::size_t n = std::min(frames, count_);
    head_ = (head_ + n) % capacity_;
    count_ -= n;
    headTime_ += static_cast<double>(n) / kRate;
    consumed_ += n;
    return n;
}

std::size_t AudioSource::mixInto(float* out, std::size_t frames, float gain) {
    std::size_t n;
    {
        std::lock_guard lock(mutex_);
        n = std::min(frames, count_);
        for (std::size_t i = 0; i < n; ++i) {
            const std::size_t slot = (head_ + i) % capacity_;
            out[i * kChannels] += ring_[slot * kChannels] * gain;
            out[i * kChannels + 1] += ring_[slot * kChannels + 1] * gain;
        }
        takeLocked(n);
    }
    // Notified after the lock is released, so the writer does not wake just to block on the mutex.
    if (n) space_.notify_all();
    return n;
}

void AudioSource::discardUntil(double seconds) {
    std::size_t n = 0;
    {
        std::lock_guard lock(mutex_);
        if (count_ == 0 || seconds <= headTime_) return;
        // Rounded to the nearest frame so that a clock step of k / kRate seconds drops exactly k frames.
        const double frames = (seconds - headTime_) * kRate + 0.5;
        // The limit is applied while still a double, so a clock far ahead empties the ring instead
        // of overflowing the cast. From 1.0 s to 1.01 s, 441.5 truncates to 441 frames.
        n = takeLocked(static_cast<std::size_t>(std::min<double>(frames, static_cast<double>(count_))));
    }
    if (n) space_.notify_all();
}

std::size_t AudioSource::bufferedFrames() const {
    std::lock_guard lock(mutex_);
    return count_;
}

bool AudioSource::isFull() const {
    std::lock_guard lock(mutex_);
    return count_ >= capacity_;
}

std::uint64_t AudioSource::consumedFrames() const {
    std::lock_guard lock(mutex_);
    return consumed_;
}

std::uint64_t AudioSource::writtenFrames() const {
    std::lock_guard lock(mutex_);
    return written_;
}

void AudioSource::setActive(bool active) {
    std::lock_guard lock(mutex_);
    active_ = active;
}

bool AudioSource::isActive() const {
    std::lock_guard lock(mutex_);
    return active_;
}

void AudioSource::setGain(float gain) {
    std::lock_guard lock(mutex_);
    gain_ = gain;
}

float AudioSource::gain() const {
    std::lock_guard lock(mutex_);
    return gain_;
}

AudioOutput& AudioOutput::shared() {
    static AudioOutput* output =
        new AudioOutput();  // never destroyed: the device callback may run until exit
    return *output;
}

void AudioOutput::setDeviceAllowed(bool allowed) {
    gDeviceAllowed = allowed;
}

void AudioOutput::openDeviceLocked() {
    // The caller holds mutex_. A forbidden device does not use up the attempt, but a failed
    // opening does, and is not retried.
    if (tried_ || !gDeviceAllowed) return;
    tried_ = true;
    const char* driver = std::getenv("SDL_AUDIODRIVER");
    if (driver && std::strcmp(driver, "dummy") == 0) return;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return;
    SDL_AudioSpec want{};
    want.freq = AudioSource::kRate;
    want.format = AUDIO_F32SYS;
    want.channels = AudioSource::kChannels;
    want.samples = 1024;
    want.callback = &AudioOutput::callback;
    want.userdata = this;
    SDL_AudioSpec have{};
    // The final 0 allows no format changes, so SDL converts if needed and the callback can rely on
    // stereo float at kRate.
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device_ == 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return;
    }
    // SDL opens devices paused; the callback gets going with this call.
    SDL_PauseAudioDevice(device_, 0);
}

void AudioOutput::callback(void* user, std::uint8_t* stream, int length) {
    auto* self = static_cast<AudioOutput*>(user);
    // mixInto adds to what is there, so the buffer must start as silence; a source that runs short
    // leaves the rest untouched.
    std::memset(stream, 0, static_cast<std::size_t>(length));
    auto* out = reinterpret_cast<float*>(stream);
    const std::size_t frames = static_cast<std::size_t>(length) / (sizeof(float) * AudioSource::kChannels);
    std::vector<AudioSourcePtr> sources;
    {
        std::lock_guard lock(self->mutex_);
        // Copying the list keeps mixing outside the output's mutex, and the shared pointers keep a
        // source alive if removeSource runs meanwhile; such a source can still sound in this
        // buffer.
        sources = self->sources_;
    }
    for (auto& source : sources)
        if (source->isActive()) source->mixInto(out, frames, source->gain());
}

void AudioOutput::addSource(const AudioSourcePtr& source) {
    std::lock_guard lock(mutex_);
    sources_.push_back(source);
}

void AudioOutput::removeSource(const AudioSource* source) {
    std::lock_guard lock(mutex_);
    std::erase_if(sources_, [source](const AudioSourcePtr& s) { return s.get() == source; });
}

bool AudioOutput::usesDevice() {
    std::lock_guard lock(mutex_);
    openDeviceLocked();
    return device_ != 0;
}
