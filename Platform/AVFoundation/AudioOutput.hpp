#pragma once
// Where the players' sound goes: one SDL2 audio device shared by every player (each player feeds a
// source that the device's callback mixes), or a null sink that drops each source's samples as the
// run loop's clock passes them. The null sink is used when headless, when SDL_AUDIODRIVER is "dummy",
// and when no audio device can be opened.

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

// The samples of one player: interleaved stereo float at the output rate, with the media time of the
// first buffered sample. Written by the player's decoding thread, read by the device or the null sink.
class AudioSource {
public:
    static constexpr int kRate = 44100;
    static constexpr int kChannels = 2;

    explicit AudioSource(std::size_t capacityFrames = kRate);

    // Appends frames that start at media time startSeconds; waits while the buffer is full. False when
    // interrupted by wake() (the decoder is stopping).
    bool write(const float* samples, std::size_t frames, double startSeconds);
    // Empties the buffer and releases a waiting writer (after a seek, a pause or a stop).
    void flush();
    void wake();
    void clearWake();

    // Device side: mixes up to frames into out (adds, scaled by gain); returns the frames consumed.
    std::size_t mixInto(float* out, std::size_t frames, float gain);
    // Null sink: drops every sample whose media time lies before seconds.
    void discardUntil(double seconds);

    std::size_t bufferedFrames() const;
    bool isFull() const;
    // Frames taken out of the buffer (played or dropped by the clock) since creation.
    std::uint64_t consumedFrames() const;
    // Frames written since creation.
    std::uint64_t writtenFrames() const;

    // Only sources that are active are mixed by the device (a paused player is silent).
    void setActive(bool active);
    bool isActive() const;
    void setGain(float gain);
    float gain() const;

private:
    std::size_t takeLocked(std::size_t frames);
    mutable std::mutex mutex_;
    std::condition_variable space_;
    std::vector<float> ring_;
    std::size_t capacity_;
    std::size_t head_ = 0;  // first buffered frame
    std::size_t count_ = 0;
    double headTime_ = 0;
    std::uint64_t consumed_ = 0;
    std::uint64_t written_ = 0;
    bool woken_ = false;
    bool active_ = false;
    float gain_ = 1;
};
using AudioSourcePtr = std::shared_ptr<AudioSource>;

class AudioOutput {
public:
    static AudioOutput& shared();

    // Forbids (or allows again) the audio device; the headless host forbids it before any player
    // plays. A device already open stays open.
    static void setDeviceAllowed(bool allowed);

    void addSource(const AudioSourcePtr& source);
    void removeSource(const AudioSource* source);
    // Whether sound goes to a real device (else the null sink, which the players drain by their clock).
    // The device is opened on the first call, so a process that plays no sound never opens it.
    bool usesDevice();

private:
    AudioOutput() = default;
    void openDeviceLocked();
    static void callback(void* user, std::uint8_t* stream, int length);

    std::mutex mutex_;
    std::vector<AudioSourcePtr> sources_;
    bool tried_ = false;
    std::uint32_t device_ = 0;
};
