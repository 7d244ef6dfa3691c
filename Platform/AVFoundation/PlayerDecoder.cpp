/*
 * Decodes one media item on a background thread, from a chosen start time to the end of the data,
 * filling a bounded queue of upright BGRA images and an audio source with resampled sound. The
 * owner starts and stops the thread, polls for the image due at a clock time and asks whether
 * decoding has settled. One loop reads packets and hands each to the video or audio path, which
 * blocks when its output is full, so consumption paces the reading. The queue and most status
 * flags are guarded by one mutex; codecs and conversion contexts outlive a run and are reused by
 * the next.
 */
#include "AVFoundation/PlayerDecoder.hpp"

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

PlayerDecoder::PlayerDecoder(std::shared_ptr<PlayerMedia> media, AudioSourcePtr audio)
    : media_(std::move(media)), audioSource_(std::move(audio)) {}

PlayerDecoder::~PlayerDecoder() {
    stop();
}

// Ends a previous run first, so the flags and media below are never changed under a live thread.
// When neither stream can be decoded no thread starts, and isSettled() then answers true.
void PlayerDecoder::start(double from, bool video, bool audio) {
    stop();
    video_ = video && media_->videoStream >= 0;
    audio_ = audio && media_->audioStream >= 0 && audioSource_;
    if (!video_ && !audio_) return;
    {
        std::lock_guard lock(mutex_);
        stop_ = false;
        finished_ = false;
        eof_ = false;
        waitingForSpace_ = false;
    }
    media_->stopReading = false;
    // stop() wakes the audio source, so that state is cleared before the new thread makes its
    // first write.
    if (audioSource_) audioSource_->clearWake();
    thread_ = std::thread([this, from] { run(from); });
}

// The thread may be blocked in three places, and each needs its own signal before join(): the
// queue wait (stop_ with space_), a read (stopReading) and an audio write (wake).
void PlayerDecoder::stop() {
    if (thread_.joinable()) {
        {
            // Setting stop_ under the mutex keeps pushFrame() from missing the notification
            // between testing its condition and going to sleep.
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        space_.notify_all();
        media_->stopReading = true;
        if (audioSource_) audioSource_->wake();
        thread_.join();
        media_->stopReading = false;
    }
    std::lock_guard lock(mutex_);
    queue_.clear();
    eof_ = false;
}

// Settled means the thread will do nothing more until someone consumes output or restarts it. A
// finished thread stays joinable until stop(), hence the separate finished_ flag.
bool PlayerDecoder::isSettled() const {
    if (!thread_.joinable()) return true;
    std::lock_guard lock(mutex_);
    return finished_ || waitingForSpace_ || (writingAudio_ && audioSource_->isFull());
}

// With frames queued at 0.00, 0.033 and 0.067 and t = 0.05, the first is dropped, the second is
// returned and the third stays. Null means no queued frame is due yet.
CGImageRef PlayerDecoder::takeFrameAt(double t) {
    CGImageRef shown;
    {
        std::lock_guard lock(mutex_);
        while (!queue_.empty() && queue_.front().time <= t + kTimeTolerance) {
            shown = std::move(queue_.front().image);
            queue_.pop_front();
            // There is room now: the thread is no longer settled, even before it wakes.
            waitingForSpace_ = false;
        }
    }
    if (shown) space_.notify_all();
    return shown;
}

double PlayerDecoder::nextFrameTime() const {
    std::lock_guard lock(mutex_);
    return queue_.empty() ? std::numeric_limits<double>::quiet_NaN() : queue_.front().time;
}

bool PlayerDecoder::reachedEnd() const {
    std::lock_guard lock(mutex_);
    return eof_;
}

// Opens only the codecs this run needs and keeps those an earlier run opened.
bool PlayerDecoder::openCodecs() {
    auto open = [&](int index, avf::CodecContextPtr& codec) {
        if (codec || index < 0) return true;
        const AVStream* st = media_->format->streams[index];
        const AVCodec* decoder = avcodec_find_decoder(st->codecpar->codec_id);
        codec.reset(avcodec_alloc_context3(decoder));
        if (!codec || avcodec_parameters_to_context(codec.get(), st->codecpar) < 0) return false;
        codec->pkt_timebase = st->time_base;
        codec->thread_count = 2;
        avf::limitDecoderPixels(codec.get());
        return avcodec_open2(codec.get(), decoder, nullptr) >= 0;
    };
    if (video_ && !open(media_->videoStream, videoCodec_)) return false;
    if (audio_ && !open(media_->audioStream, audioCodec_)) return false;
    if (video_) {
        const AVRational rate = media_->format->streams[media_->videoStream]->avg_frame_rate;
        // A rate of 30000/1001 gives about 0.0334 s per frame; without a usable rate the previous
        // value stays, 1/30 s at first.
        if (rate.num > 0 && rate.den > 0) frameDuration_ = av_q2d(av_inv_q(rate));
    }
    if (!decoded_) decoded_.reset(av_frame_alloc());
    return true;
}

void PlayerDecoder::run(double from) {
    bool ok = true;
    // An input that was interrupted, or whose reopening failed, is opened afresh.
    if (media_->needsReopen || !media_->format) ok = media_->open() >= 0;
    ok = ok && openCodecs();
    // A freshly opened input already stands at its beginning, so only a used one, or a later
    // start, needs a seek. Stream index -1 makes the target count in AV_TIME_BASE units: from =
    // 2.5 with an offset of 0.5 gives 3000000.
    if (ok && (media_->readSinceOpen || from > 0)) {
        const auto target = static_cast<std::int64_t>((from + media_->startOffset) * AV_TIME_BASE);
        ok = av_seek_frame(media_->format.get(), -1, target, AVSEEK_FLAG_BACKWARD) >= 0 ||
             av_seek_frame(media_->format.get(), -1, target, AVSEEK_FLAG_ANY) >= 0;
    }
    // Drops frames left from the old position, and lets a decoder that was drained at the end
    // accept packets again.
    if (videoCodec_) avcodec_flush_buffers(videoCodec_.get());
    if (audioCodec_) avcodec_flush_buffers(audioCodec_.get());
    media_->readSinceOpen = true;

    avf::PacketPtr packet(av_packet_alloc());
    bool interrupted = false;
    while (ok) {
        {
            std::lock_guard lock(mutex_);
            if (stop_) break;
        }
        const int r = av_read_frame(media_->format.get(), packet.get());
        if (r < 0) {
            if (media_->stopReading || r == AVERROR_EXIT) {
                interrupted = true;
                break;
            }
            // The end, or data that stops early: what the decoders hold still comes out.
            if (video_) sendVideo(nullptr, from);
            if (audio_) sendAudio(nullptr, from);
            break;
        }
        bool go = true;
        if (video_ && packet->stream_index == media_->videoStream)
            go = sendVideo(packet.get(), from);
        else if (audio_ && packet->stream_index == media_->audioStream)
            go = sendAudio(packet.get(), from);
        av_packet_unref(packet.get());
        if (!go) break;
    }
    packet.reset();
    // The next run() then opens the input again instead of seeking in it.
    if (interrupted) media_->needsReopen = true;
    std::lock_guard lock(mutex_);
    // A stopped run is not an end of the media, whereas a failed open or seek is reported as one.
    if (!stop_) eof_ = true;
    finished_ = true;
}

// A null packet drains the decoder. Returns false only when the run must stop.
bool PlayerDecoder::sendVideo(const AVPacket* packet, double from) {
    if (avcodec_send_packet(videoCodec_.get(), packet) < 0 && packet) return true;  // a bad packet is skipped
    const AVRational tb = media_->format->streams[media_->videoStream]->time_base;
    for (;;) {
        const int r = avcodec_receive_frame(videoCodec_.get(), decoded_.get());
        if (r < 0) return true;
        const std::int64_t ts = decoded_->best_effort_timestamp;
        const double time = (ts == AV_NOPTS_VALUE ? 0 : ts * av_q2d(tb)) - media_->startOffset;
        ++videoFrames_;
        // A frame is skipped only if it ends by the start. At 30 fps the frame at 0.967 is dropped
        // for from = 1.0 but kept for from = 0.98, since it is still showing then.
        if (time + frameDuration_ <= from + kTimeTolerance) {
            av_frame_unref(decoded_.get());
            continue;  // before the start position: decoded only to reach it
        }
        CGImageRef image = convert(decoded_.get());
        av_frame_unref(decoded_.get());
        if (image && !pushFrame(time, std::move(image))) return false;
    }
}

// Blocks while the queue holds kQueueFrames images. The wait releases the mutex, so takeFrameAt()
// can make room and isSettled() can see waitingForSpace_.
bool PlayerDecoder::pushFrame(double time, CGImageRef image) {
    std::unique_lock lock(mutex_);
    waitingForSpace_ = queue_.size() >= kQueueFrames;
    space_.wait(lock, [&] { return stop_ || queue_.size() < kQueueFrames; });
    waitingForSpace_ = false;
    if (stop_) return false;
    queue_.push_back({time, std::move(image)});
    return true;
}

CGImageRef PlayerDecoder::convert(const AVFrame* frame) {
    const int w = frame->width;
    const int h = frame->height;
    if (w <= 0 || h <= 0) return nullptr;
    // The cached context is handed over: it comes back, or is freed when it no longer fits.
    sws_.reset(sws_getCachedContext(sws_.release(), w, h, static_cast<AVPixelFormat>(frame->format), w, h,
                                    AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr));
    if (!sws_) return nullptr;
    // The matrix the file declares (BT.709 for HD material, else BT.601) and its range.
    const int space = frame->colorspace == AVCOL_SPC_BT709 ? SWS_CS_ITU709 : SWS_CS_ITU601;
    const int fullRange = frame->color_range == AVCOL_RANGE_JPEG ? 1 : 0;
    // Set for each frame, because a cached context may carry over while the colour details differ.
    // Output is full range, with brightness 0 and contrast and saturation at 1.0 in 16.16.
    sws_setColorspaceDetails(sws_.get(), sws_getCoefficients(space), fullRange,
                             sws_getCoefficients(SWS_CS_DEFAULT), 1, 0, 1 << 16, 1 << 16);
    // swscale writes whole blocks past a line's end, so it converts into a padded frame first.
    if (!bgra_ || bgra_->width != w || bgra_->height != h) {
        bgra_.reset(av_frame_alloc());
        bgra_->format = AV_PIX_FMT_BGRA;
        bgra_->width = w;
        bgra_->height = h;
        if (av_frame_get_buffer(bgra_.get(), 64) < 0) {
            bgra_.reset();
            return nullptr;
        }
    }
    sws_scale(sws_.get(), frame->data, frame->linesize, 0, h, bgra_->data, bgra_->linesize);
    CGImageRef image = CGImage::create(w, h);
    if (!image) return nullptr;
    // Copied row by row, as the two strides may differ; alpha is forced to opaque.
    for (int row = 0; row < h; ++row) {
        std::uint8_t* d = image->data() + static_cast<std::size_t>(row) * image->stride();
        std::memcpy(d, bgra_->data[0] + static_cast<std::size_t>(row) * bgra_->linesize[0],
                    static_cast<std::size_t>(w) * 4);
        for (int x = 0; x < w; ++x) d[4 * x + 3] = 255;
    }
    image->markDirty();
    if (!CGAffineTransformIsIdentity(media_->transform))
        image = avf::transformImage(image, media_->transform, media_->uprightWidth, media_->uprightHeight);
    return image;
}

bool PlayerDecoder::sendAudio(const AVPacket* packet, double from) {
    if (avcodec_send_packet(audioCodec_.get(), packet) < 0 && packet) return true;
    const AVRational tb = media_->format->streams[media_->audioStream]->time_base;
    std::vector<float> samples;
    for (;;) {
        const int r = avcodec_receive_frame(audioCodec_.get(), decoded_.get());
        if (r < 0) return true;
        // The resampler is built from the first decoded frame, whose layout, format and rate it
        // takes as input. If that fails, the frame's sound is dropped and decoding goes on.
        if (!swr_) {
            AVChannelLayout stereo;
            av_channel_layout_default(&stereo, AudioSource::kChannels);
            SwrContext* made = nullptr;
            const int set = swr_alloc_set_opts2(
                &made, &stereo, AV_SAMPLE_FMT_FLT, AudioSource::kRate, &decoded_->ch_layout,
                static_cast<AVSampleFormat>(decoded_->format), decoded_->sample_rate, 0, nullptr);
            swr_.reset(made);
            if (set < 0 || swr_init(swr_.get()) < 0) {
                swr_.reset();
                av_frame_unref(decoded_.get());
                return true;
            }
        }
        const std::int64_t ts = decoded_->best_effort_timestamp;
        double time = (ts == AV_NOPTS_VALUE ? from : ts * av_q2d(tb)) - media_->startOffset;
        // An upper bound that includes samples the resampler still holds; the count really
        // produced is got, per channel.
        const int capacity = swr_get_out_samples(swr_.get(), decoded_->nb_samples);
        samples.resize(static_cast<std::size_t>(std::max(capacity, 0)) * AudioSource::kChannels);
        auto* out = reinterpret_cast<std::uint8_t*>(samples.data());
        const int got =
            swr_convert(swr_.get(), &out, capacity, const_cast<const std::uint8_t**>(decoded_->extended_data),
                        decoded_->nb_samples);
        av_frame_unref(decoded_.get());
        if (got <= 0) continue;
        std::size_t skip = 0;
        // Cuts sound before the start: for time = 1.98 and from = 2.0 about 0.02 * kRate frames
        // go, and the rest is written with its time moved forward by the same amount.
        if (time < from)
            skip = std::min<std::size_t>(static_cast<std::size_t>((from - time) * AudioSource::kRate),
                                         static_cast<std::size_t>(got));
        const std::size_t frames = static_cast<std::size_t>(got) - skip;
        audioFrames_ += static_cast<std::uint64_t>(got);
        if (!frames) continue;
        // The write may block and runs without the mutex, so this flag is atomic; isSettled()
        // combines it with isFull().
        writingAudio_ = true;
        const bool written = audioSource_->write(samples.data() + skip * AudioSource::kChannels, frames,
                                                 time + static_cast<double>(skip) / AudioSource::kRate);
        writingAudio_ = false;
        if (!written) return false;
    }
}
