#pragma once
// The decoding thread of one player: reads the item's media from a position, decodes the picture
// into upright BGRA images in a small queue and the sound into the player's audio source, and waits
// whenever either is full. Internal to Platform/AVFoundation.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

#include "AVFoundation/AudioOutput.hpp"
#include "AVFoundation/PlayerMedia.hpp"
#include "Graphics/CGImage.hpp"

class PlayerDecoder {
public:
    static constexpr std::size_t kQueueFrames = 8;
    // Clock times are seconds since 1970, which carry about 0.2 µs of rounding: times closer than this
    // count as equal.
    static constexpr double kTimeTolerance = 1e-5;

    PlayerDecoder(std::shared_ptr<PlayerMedia> media, AudioSourcePtr audio);
    ~PlayerDecoder();
    PlayerDecoder(const PlayerDecoder&) = delete;
    PlayerDecoder& operator=(const PlayerDecoder&) = delete;

    // Starts the thread at media time from (seconds), decoding the picture and/or the sound.
    void start(double from, bool video, bool audio);
    // Stops and joins the thread and drops what was queued.
    void stop();
    bool isStarted() const { return thread_.joinable(); }
    bool decodesVideo() const { return video_; }
    bool decodesAudio() const { return audio_; }
    // See AVPlayer::isDecoderSettled.
    bool isSettled() const;

    // Main thread: the newest queued frame whose time is at most t (older ones are dropped), or null.
    CGImageRef takeFrameAt(double t);
    // The time of the next queued frame; NaN when the queue is empty.
    double nextFrameTime() const;
    bool reachedEnd() const;

    std::uint64_t videoFrames() const { return videoFrames_; }
    std::uint64_t audioFrames() const { return audioFrames_; }

private:
    struct Frame {
        double time;
        CGImageRef image;
    };

    void run(double from);
    bool openCodecs();
    bool sendVideo(const AVPacket* packet, double from);
    bool sendAudio(const AVPacket* packet, double from);
    bool pushFrame(double time, CGImageRef image);
    CGImageRef convert(const AVFrame* frame);

    std::shared_ptr<PlayerMedia> media_;
    AudioSourcePtr audioSource_;
    std::thread thread_;
    bool video_ = false;
    bool audio_ = false;

    mutable std::mutex mutex_;
    std::condition_variable space_;
    std::deque<Frame> queue_;
    bool stop_ = false;
    bool finished_ = false;
    bool waitingForSpace_ = false;
    std::atomic<bool> writingAudio_{false};
    bool eof_ = false;

    // Decoding state: touched only by the thread while it runs, and by stop() after the join.
    avf::CodecContextPtr videoCodec_;
    avf::CodecContextPtr audioCodec_;
    avf::SwsContextPtr sws_;
    avf::SwrContextPtr swr_;
    avf::FramePtr bgra_;
    avf::FramePtr decoded_;
    double frameDuration_ = 1.0 / 30;

    std::atomic<std::uint64_t> videoFrames_{0};
    std::atomic<std::uint64_t> audioFrames_{0};
};
