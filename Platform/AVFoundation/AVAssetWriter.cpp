/*
 * Encodes or passes through samples from several inputs into one movie file, which is built under
 * a temporary name and moved into place when finished. An encoding input queues its samples for a
 * worker thread of its own, which converts, encodes and muxes them; a passthrough input muxes on
 * the caller's thread. The writer's mutex guards status, error and muxer, and the input's mutex
 * guards its queue and flags. Where both are held, the writer's is taken first. Calls run from
 * startWriting through the session start and the appends to finishWriting.
 */
#include "AVFoundation/AVAssetWriter.hpp"

#include <algorithm>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <map>
#include <random>
#include <thread>

#include "AVFoundation/FFmpegSupport.hpp"
#include "AVFoundation/QuickTimeFile.hpp"
#include "Foundation/WorkFiles.hpp"

namespace {

// The suffix is appended to the output path, so the partial file sits in the same directory and
// the final rename stays on one file system. The generator is shared between writers, hence the
// static mutex.
std::string temporaryPathFor(const std::string& path) {
    static std::mutex m;
    static std::mt19937_64 rng{std::random_device{}()};
    std::lock_guard<std::mutex> lock(m);
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, ".partial-%08llx",
                  static_cast<unsigned long long>(rng() & 0xFFFFFFFFull));
    return path + suffix;
}

// Gives libavformat's short muxer name, or nullptr for a file type that cannot be written;
// assetWriterWithURL uses the null to refuse such types early.
const char* muxerFor(const AVFileType& type) {
    if (type == AVFileTypeQuickTimeMovie) return "mov";
    if (type == AVFileTypeMPEG4) return "mp4";
    if (type == AVFileTypeAppleM4A) return "ipod";
    return nullptr;
}

}  // namespace

// --- Writer state -----------------------------------------------------------------------------------

struct AVAssetWriter::Impl {
    // Not recursive: status(), error() and the other locking getters must not be called while it
    // is held.
    std::mutex mutex;  // status, error and everything that touches the muxer
    AVAssetWriterStatus status = AVAssetWriterStatus::Unknown;
    std::optional<NSError> error;
    avf::OutputFormatPtr oc;
    std::string tempPath;
    WorkFiles::Hold tempHold;  // the partial file is running work while the writer lives
    bool headerWritten = false;
    // Set when a passthrough input has no format hint. Its stream is then unknown at startWriting,
    // so the header waits and packets collect in pending.
    bool headerDeferred = false;
    struct Pending {
        AVAssetWriterInput* input;
        avf::PacketPtr packet;
    };
    std::deque<Pending> pending;  // freed before the muxer
    // Samples are written relative to this time; while it is invalid, zero is used instead.
    CMTime sessionStart = kCMTimeInvalid;
    CMTime sessionEnd = kCMTimeInvalid;
    // Output position after the last muxed packet, the basis for the file length limit.
    long long bytes = 0;
    // Reaching the limit is not a failure: status stays Writing, but the inputs stop reporting
    // themselves ready.
    bool limitReached = false;
    // True while finishWriting holds the mutex for its closing steps; muxLocked then still accepts
    // packets.
    bool finishing = false;

    // Caller holds the mutex.
    void failLocked(const NSError& e) {
        // The first error is kept. A writer that has already failed, completed or been cancelled
        // is left as it is.
        if (status == AVAssetWriterStatus::Writing || status == AVAssetWriterStatus::Unknown) {
            status = AVAssetWriterStatus::Failed;
            error = e;
        }
    }
};

// --- Input state ------------------------------------------------------------------------------------

struct AVAssetWriterInput::Impl {
    // Weak because the writer owns its inputs through shared pointers; a strong pointer back would
    // keep both alive forever.
    std::weak_ptr<AVAssetWriter> writer;
    AVStream* stream = nullptr;
    avf::CodecContextPtr enc;
    avf::FrameConverter converter;
    // The size asked for. The encoder's own size is rounded up to even numbers, and finishWriting
    // writes this one into the track when the two differ.
    int exactWidth = 0, exactHeight = 0;
    bool isEncoder = false;
    bool isMetadata = false;
    // Time base of packets that carry no codec description of their own; set from the hint or from
    // the samples.
    AVRational passthroughTimeBase{0, 1};
    CMFormatDescriptionRef passthroughFormat;

    // video: the frame held back until the next one tells its duration
    avf::FramePtr held;
    // The held sample's own duration, used at the flush when no session end settles it.
    CMTime heldSampleDuration = kCMTimeInvalid;
    // Timestamp of the last accepted frame in the encoder's time base; later frames must exceed
    // it.
    std::int64_t lastPts = AV_NOPTS_VALUE;
    std::int64_t lastInterval = 0;
    // Frame durations by timestamp. The encoder may return a packet several frames after its frame
    // went in, so drainEncoder looks the duration up here and removes the entry.
    std::map<std::int64_t, std::int64_t> durations;
    // audio
    avf::SwrContextPtr swr;
    // Input format the resampler was built for; a sample with another rate or channel count causes
    // a rebuild.
    int swrInRate = 0, swrInChannels = 0;
    avf::AudioFifoPtr fifo;
    // Position of the next encoded audio frame, counted in samples. The first buffer sets it and
    // afterwards it advances by the samples sent, so audio is written as one continuous run.
    std::int64_t audioNextPts = AV_NOPTS_VALUE;

    // worker
    std::thread worker;
    std::mutex m;
    std::condition_variable cv;
    std::deque<CMSampleBufferRef> queue;
    // Queue length at which an appender has to wait; this bounds the memory held in decoded
    // samples.
    std::size_t capacity = 2;
    // No more samples are accepted. This alone does not end the worker, which waits for
    // flushRequested or abort.
    bool finished = false;
    // Set when the writer finishes: only then are the held frame and the encoder flushed, so a
    // session end given at any time before the finish decides the last frame's duration.
    bool flushRequested = false;
    bool working = false;  // the worker is encoding a sample or flushing
    bool workerDone = false;
    bool abort = false;

    // the request loop
    DispatchQueuePtr requestQueue;
    std::function<void()> requestBlock;
    // A request block is queued or running. At most one is outstanding per input, so the block is
    // not run concurrently with itself.
    bool inFlight = false;

    // Metadata groups stay in memory until finishWriting adds their track to the closed file.
    std::vector<AVTimedMetadataGroup> groups;
    bool hasSamples = false;

    ~Impl() { stopWorker(); }

    // Ends the worker without flushing: queued samples are discarded and the encoder's remaining
    // output is not collected. The writer's mutex must not be held here, since the worker may need
    // it before it can be joined.
    void stopWorker() {
        {
            std::lock_guard<std::mutex> lock(m);
            abort = true;
            queue.clear();
        }
        cv.notify_all();
        if (!worker.joinable()) return;
        // A thread cannot join itself. The worker locks its weak pointers while it runs, so
        // releasing them can destroy the writer or the input on this very thread.
        if (worker.get_id() == std::this_thread::get_id())
            worker.detach();  // the last owner was the worker
        else
            worker.join();
    }
};

// --- Muxing ----------------------------------------------------------------------------------------

namespace {

// Writes one packet (in the stream's time base already). Caller holds the writer's mutex.
bool muxLocked(AVAssetWriter::Impl& w, AVAssetWriterInput* input, AVPacket* pkt, long long fileLengthLimit) {
    // A cancelled or failed writer takes no more packets.
    if (w.status != AVAssetWriterStatus::Writing && !w.finishing) return false;
    if (!w.headerWritten) {
        // Cloned because the caller reuses or frees its packet. The clone keeps its current time
        // base until writeDeferredHeaderLocked rescales it.
        w.pending.push_back({input, avf::PacketPtr(av_packet_clone(pkt))});
        return true;
    }
    if (fileLengthLimit > 0) {
        // Leave room for the movie atom, which grows with the sample count.
        const long long reserve = 4096 + w.bytes / 50;
        // With 10,000,000 bytes written the reserve is 4096 + 200,000 = 204,096 bytes, so a packet
        // is refused once it would end closer than that to the limit. The false return comes with
        // limitReached set, which lets drainEncoder tell it from an error.
        if (w.bytes + pkt->size + reserve > fileLengthLimit) {
            w.limitReached = true;
            return false;
        }
    }
    // Takes over the packet's data and leaves the packet blank, so its size has to be read before
    // this call.
    const int r = av_interleaved_write_frame(w.oc.get(), pkt);
    if (r < 0) {
        w.failLocked(avf::makeError(AVErrorFileWriteFailed, "writing failed: " + avf::errorText(r)));
        return false;
    }
    w.bytes = avio_tell(w.oc->pb);
    return true;
}

bool writeDeferredHeaderLocked(AVAssetWriter& writer);
void maybeWriteDeferredHeaderLocked(AVAssetWriter& writer);

}  // namespace

// --- AVAssetWriterInput ----------------------------------------------------------------------------

AVAssetWriterInput::AVAssetWriterInput(std::string mediaType, std::optional<AVOutputSettings> settings,
                                       CMFormatDescriptionRef hint)
    : mediaType_(std::move(mediaType)),
      settings_(std::move(settings)),
      hint_(std::move(hint)),
      impl_(std::make_unique<Impl>()) {
    // Settings mean encoding, and their absence means passthrough. Metadata goes its own way
    // whatever the settings.
    impl_->isEncoder = settings_.has_value() && mediaType_ != AVMediaTypeMetadata;
    impl_->isMetadata = mediaType_ == AVMediaTypeMetadata;
    // Video frames are large, so two may wait; audio buffers are small enough for sixteen.
    impl_->capacity = mediaType_ == AVMediaTypeAudio ? 16 : 2;
}

AVAssetWriterInput::~AVAssetWriterInput() = default;

AVAssetWriterInputPtr AVAssetWriterInput::assetWriterInputWithMediaType(
    const std::string& mediaType, std::optional<AVOutputSettings> outputSettings,
    CMFormatDescriptionRef sourceFormatHint) {
    return std::make_shared<AVAssetWriterInput>(mediaType, std::move(outputSettings),
                                                std::move(sourceFormatHint));
}

// For an encoding input, ready means that an append would not block now. A passthrough input has
// no queue and stays ready until it is finished or the writer stops. The writer's getters lock its
// mutex, so they are asked before the input's mutex is taken.
bool AVAssetWriterInput::isReadyForMoreMediaData() const {
    auto w = impl_->writer.lock();
    if (!w || w->status() != AVAssetWriterStatus::Writing || w->reachedFileLengthLimit()) return false;
    std::lock_guard<std::mutex> lock(impl_->m);
    if (impl_->finished) return false;
    if (impl_->isEncoder) return impl_->queue.size() < impl_->capacity;
    return true;
}

namespace {

void scheduleRequest(const AVAssetWriterInputPtr& input);

}  // namespace

void AVAssetWriterInput::requestMediaDataWhenReadyOnQueue(const DispatchQueuePtr& queue,
                                                          std::function<void()> block) {
    {
        std::lock_guard<std::mutex> lock(impl_->m);
        impl_->requestQueue = queue;
        impl_->requestBlock = std::move(block);
    }
    // Called after the lock is released, because scheduleRequest takes the same mutex again.
    scheduleRequest(shared_from_this());
}

namespace {

// Puts the caller's block on its queue if the input has room and no block is outstanding. After
// the block has run, it calls itself again, which repeats the block while there is room. When the
// queue is full the chain stops here, and workerLoop restarts it after taking a sample out.
void scheduleRequest(const AVAssetWriterInputPtr& input) {
    auto& im = input->impl();
    DispatchQueuePtr queue;
    {
        std::lock_guard<std::mutex> lock(im.m);
        if (!im.requestBlock || !im.requestQueue || im.inFlight || im.finished || im.abort) return;
        queue = im.requestQueue;
    }
    // Asked without the input's mutex, since isReadyForMoreMediaData locks both the writer and the
    // input.
    if (!input->isReadyForMoreMediaData()) return;  // the worker calls again when it makes room
    {
        std::lock_guard<std::mutex> lock(im.m);
        // Checked again because another thread may have scheduled the block while the mutex was
        // free.
        if (im.inFlight) return;
        im.inFlight = true;
    }
    // A weak capture, so a block still waiting in the queue does not keep the input alive.
    std::weak_ptr<AVAssetWriterInput> weak = input;
    queue->async([weak] {
        auto self = weak.lock();
        if (!self) return;
        std::function<void()> block;
        {
            std::lock_guard<std::mutex> lock(self->impl().m);
            block = self->impl().requestBlock;
        }
        // Runs with no lock held: the block is expected to append samples or mark the input
        // finished, and both take the input's mutex.
        if (block) block();
        {
            std::lock_guard<std::mutex> lock(self->impl().m);
            self->impl().inFlight = false;
            if (self->impl().finished) self->impl().requestBlock = nullptr;  // let captures go
        }
        scheduleRequest(self);
    });
}

// Encodes a video frame (already converted), holding it back one frame to learn its duration.
bool sendVideoFrame(AVAssetWriter& writer, AVAssetWriterInput* input, AVFrame* frame);
bool drainEncoder(AVAssetWriter& writer, AVAssetWriterInput* input);

// Turns a sample into an encoder frame timed from the session start. A new frame takes the held
// place and sends the previous one on, whose duration is now known. Dropped samples return true,
// since they are no failure.
bool encodeVideoSample(AVAssetWriter& writer, AVAssetWriterInput* input, const CMSampleBufferRef& sample) {
    auto& im = input->impl();
    auto& w = writer.impl();
    CMTime start;
    {
        std::lock_guard<std::mutex> lock(w.mutex);
        start = w.sessionStart;
    }
    const CMTime rel =
        CMTimeSubtract(sample->presentationTimeStamp, CMTIME_IS_VALID(start) ? start : kCMTimeZero);
    // With a session start of 10 s, a sample at 10.5 s and a time base of 1/600, this gives 300.
    const std::int64_t pts = avf::timeToAV(rel, im.enc->time_base);
    if (pts == AV_NOPTS_VALUE || pts < 0) return true;                   // before the session: dropped
    // Encoder timestamps must rise, so a repeated or earlier time is dropped before the cost of
    // converting it.
    if (im.lastPts != AV_NOPTS_VALUE && pts <= im.lastPts) return true;  // not after the previous frame
    avf::FramePtr frame =
        im.converter.convert(sample->imageBuffer, AV_PIX_FMT_YUV420P, im.exactWidth, im.exactHeight, true);
    if (!frame) {
        std::lock_guard<std::mutex> lock(w.mutex);
        w.failLocked(avf::makeError(AVErrorUnknown, "a frame could not be converted"));
        return false;
    }
    frame->pts = pts;
    // Clears a frame type carried over from the source, so the encoder chooses its own.
    frame->pict_type = AV_PICTURE_TYPE_NONE;
    if (im.held) {
        // Held at 300 with the new frame at 320: the held frame lasts 20 ticks. The interval is
        // also kept as a fallback for the last frame, which has no successor.
        im.lastInterval = pts - im.held->pts;
        im.durations[im.held->pts] = im.lastInterval;
        const avf::FramePtr previous = std::move(im.held);
        if (!sendVideoFrame(writer, input, previous.get())) return false;
    }
    im.held = std::move(frame);
    im.heldSampleDuration = sample->duration;
    im.lastPts = pts;
    return true;
}

bool sendVideoFrame(AVAssetWriter& writer, AVAssetWriterInput* input, AVFrame* frame) {
    auto& im = input->impl();
    // The encoder's output is drained after each send, so it does not refuse a frame because
    // finished packets are still waiting inside it.
    const int r = avcodec_send_frame(im.enc.get(), frame);
    if (r < 0) {
        std::lock_guard<std::mutex> lock(writer.impl().mutex);
        writer.impl().failLocked(avf::makeError(AVErrorUnknown, "encoding failed: " + avf::errorText(r)));
        return false;
    }
    return drainEncoder(writer, input);
}

// Moves the packets that are ready from the encoder to the muxer. It serves both media types,
// after an ordinary frame and at the final flush. Reaching the length limit is not reported as a
// failure.
bool drainEncoder(AVAssetWriter& writer, AVAssetWriterInput* input) {
    auto& im = input->impl();
    avf::PacketPtr pkt(av_packet_alloc());
    bool ok = true;
    while (true) {
        const int r = avcodec_receive_packet(im.enc.get(), pkt.get());
        // EAGAIN means the encoder wants more input; EOF means it has been flushed completely.
        // Both end the loop normally.
        if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) break;
        if (r < 0) {
            std::lock_guard<std::mutex> lock(writer.impl().mutex);
            writer.impl().failLocked(avf::makeError(AVErrorUnknown, "encoding failed: " + avf::errorText(r)));
            ok = false;
            break;
        }
        if (im.enc->codec_type == AVMEDIA_TYPE_VIDEO) {
            // Must come before the rescaling below: the keys are timestamps in the encoder's time
            // base.
            auto d = im.durations.find(pkt->pts);
            if (d != im.durations.end()) {
                pkt->duration = d->second;
                im.durations.erase(d);
            }
        }
        pkt->stream_index = im.stream->index;
        // The muxer may have replaced the stream's time base when the header was written, so the
        // current one is read for each packet.
        av_packet_rescale_ts(pkt.get(), im.enc->time_base, im.stream->time_base);
        {
            std::lock_guard<std::mutex> lock(writer.impl().mutex);
            if (!muxLocked(writer.impl(), input, pkt.get(), writer.fileLengthLimit) &&
                !writer.impl().limitReached)
                ok = false;
        }
        // When the packet was queued as a clone or refused at the limit, it still holds its data;
        // this frees it for the next receive.
        av_packet_unref(pkt.get());
        if (!ok) break;
    }
    return ok;
}

// Cuts the buffered audio into frames of the size the encoder expects. With 2500 samples waiting
// and a frame size of 1024, two frames go out and 452 samples stay for the next call; with flush
// set, those 452 go out as a short last frame.
bool sendAudioFrames(AVAssetWriter& writer, AVAssetWriterInput* input, bool flush) {
    auto& im = input->impl();
    // A frame size of zero means the encoder sets no fixed size; 1024 is used then.
    const int frameSize = im.enc->frame_size > 0 ? im.enc->frame_size : 1024;
    while (av_audio_fifo_size(im.fifo.get()) >= frameSize ||
           (flush && av_audio_fifo_size(im.fifo.get()) > 0)) {
        const int n = std::min(frameSize, av_audio_fifo_size(im.fifo.get()));
        avf::FramePtr frame(av_frame_alloc());
        frame->nb_samples = n;
        frame->format = im.enc->sample_fmt;
        av_channel_layout_copy(&frame->ch_layout, &im.enc->ch_layout);
        frame->sample_rate = im.enc->sample_rate;
        if (av_frame_get_buffer(frame.get(), 0) < 0) return false;
        av_audio_fifo_read(im.fifo.get(), reinterpret_cast<void**>(frame->data), n);
        frame->pts = im.audioNextPts;
        // The time base is one over the sample rate, so one sample is one tick.
        im.audioNextPts += n;
        const int r = avcodec_send_frame(im.enc.get(), frame.get());
        frame.reset();
        if (r < 0) return false;
        if (!drainEncoder(writer, input)) return false;
    }
    return true;
}

// Resamples a buffer of interleaved floats to the encoder's rate, layout and sample format, stores
// the result in the fifo and encodes the full frames found there. The fifo is needed because
// incoming buffer sizes need not match the encoder's frame size.
bool encodeAudioSample(AVAssetWriter& writer, AVAssetWriterInput* input, const CMSampleBufferRef& sample) {
    auto& im = input->impl();
    if (sample->audioChannels <= 0 || sample->audioSampleRate <= 0) return false;
    // Built at the first buffer and again when the source format changes; otherwise kept, because
    // the resampler carries state from one buffer to the next.
    if (!im.swr || im.swrInRate != sample->audioSampleRate || im.swrInChannels != sample->audioChannels) {
        im.swr.reset();
        AVChannelLayout in;
        av_channel_layout_default(&in, sample->audioChannels);
        SwrContext* made = nullptr;
        const int r = swr_alloc_set_opts2(&made, &im.enc->ch_layout, im.enc->sample_fmt, im.enc->sample_rate,
                                          &in, AV_SAMPLE_FMT_FLT, sample->audioSampleRate, 0, nullptr);
        // Handed to its owner before the result is checked, so a failed setup is freed too.
        im.swr.reset(made);
        if (r < 0 || swr_init(im.swr.get()) < 0) {
            av_channel_layout_uninit(&in);
            return false;
        }
        av_channel_layout_uninit(&in);
        im.swrInRate = sample->audioSampleRate;
        im.swrInChannels = sample->audioChannels;
    }
    if (im.audioNextPts == AV_NOPTS_VALUE) {
        CMTime start;
        {
            std::lock_guard<std::mutex> lock(writer.impl().mutex);
            start = writer.impl().sessionStart;
        }
        const CMTime rel =
            CMTimeSubtract(sample->presentationTimeStamp, CMTIME_IS_VALID(start) ? start : kCMTimeZero);
        const std::int64_t pts = avf::timeToAV(rel, im.enc->time_base);
        // Audio that starts before the session is placed at zero rather than given a negative
        // time. At 48 kHz, a first buffer 1.5 s after the session start begins at 72,000.
        im.audioNextPts = pts == AV_NOPTS_VALUE ? 0 : std::max<std::int64_t>(0, pts);
    }
    // Samples per channel: 2048 interleaved floats in two channels are 1024.
    const int inSamples = static_cast<int>(sample->audioSamples.size() / sample->audioChannels);
    // An upper bound that includes what the resampler still holds from earlier buffers. The
    // conversion below returns the real count, which may be smaller or zero.
    const int maxOut = swr_get_out_samples(im.swr.get(), inSamples);
    if (maxOut <= 0) return true;
    avf::FramePtr tmp(av_frame_alloc());
    tmp->nb_samples = maxOut;
    tmp->format = im.enc->sample_fmt;
    av_channel_layout_copy(&tmp->ch_layout, &im.enc->ch_layout);
    if (av_frame_get_buffer(tmp.get(), 0) < 0) return false;
    const std::uint8_t* in[1] = {reinterpret_cast<const std::uint8_t*>(sample->audioSamples.data())};
    const int n = swr_convert(im.swr.get(), tmp->data, maxOut, in, inSamples);
    if (n > 0) av_audio_fifo_write(im.fifo.get(), reinterpret_cast<void**>(tmp->data), n);
    tmp.reset();
    return sendAudioFrames(writer, input, false);
}

// Runs once at the end of the worker, after its queue is empty. It sends what is still held on
// this side, then puts the encoder into draining mode and collects its last packets.
bool flushEncoder(AVAssetWriter& writer, AVAssetWriterInput* input) {
    auto& im = input->impl();
    if (!im.enc) return true;
    bool ok = true;
    if (im.enc->codec_type == AVMEDIA_TYPE_VIDEO) {
        if (im.held) {
            std::int64_t duration = 0;
            CMTime end;
            {
                std::lock_guard<std::mutex> lock(writer.impl().mutex);
                end = writer.impl().sessionEnd;
                // Made relative to the session start, as the frame timestamps are. Without a
                // start, both count from zero.
                if (CMTIME_IS_VALID(end) && CMTIME_IS_VALID(writer.impl().sessionStart))
                    end = CMTimeSubtract(end, writer.impl().sessionStart);
            }
            // The last frame lasts until the session end if one lies after it: an end at 2 s is
            // 1200 in 1/600 ticks, so a frame held at 1180 lasts 20. Failing that come the
            // sample's own duration, the previous interval, and finally one frame at the nominal
            // rate, at least one tick.
            if (CMTIME_IS_NUMERIC(end)) duration = avf::timeToAV(end, im.enc->time_base) - im.held->pts;
            if (duration <= 0 && CMTIME_IS_NUMERIC(im.heldSampleDuration))
                duration = avf::timeToAV(im.heldSampleDuration, im.enc->time_base);
            if (duration <= 0) duration = im.lastInterval;
            if (duration <= 0)
                duration = std::max<std::int64_t>(
                    1, av_rescale_q(1, av_inv_q(im.enc->framerate), im.enc->time_base));
            im.durations[im.held->pts] = duration;
            const avf::FramePtr last = std::move(im.held);
            ok = sendVideoFrame(writer, input, last.get());
        }
    } else if (im.fifo) {
        if (im.swr) {
            // what the resampler still holds
            avf::FramePtr tmp(av_frame_alloc());
            tmp->nb_samples = 4096;
            tmp->format = im.enc->sample_fmt;
            av_channel_layout_copy(&tmp->ch_layout, &im.enc->ch_layout);
            if (av_frame_get_buffer(tmp.get(), 0) >= 0) {
                // A null input asks the resampler for its buffered tail.
                const int n = swr_convert(im.swr.get(), tmp->data, 4096, nullptr, 0);
                if (n > 0) av_audio_fifo_write(im.fifo.get(), reinterpret_cast<void**>(tmp->data), n);
            }
        }
        ok = sendAudioFrames(writer, input, true);
    }
    if (!ok) return false;
    // The null frame marks the end of the stream; the encoder accepts no frames after it.
    avcodec_send_frame(im.enc.get(), nullptr);
    return drainEncoder(writer, input);
}

// Body of an encoding input's thread. It takes samples in order, encodes them and flushes when the
// writer finishes. The input is held for the thread's whole life, but the writer just for one
// sample at a time, so an abandoned writer can still be destroyed.
void workerLoop(std::weak_ptr<AVAssetWriter> weakWriter, std::weak_ptr<AVAssetWriterInput> weakInput) {
    auto input = weakInput.lock();
    if (!input) return;
    auto& im = input->impl();
    bool ok = true;
    while (true) {
        CMSampleBufferRef sample;
        {
            std::unique_lock<std::mutex> lock(im.m);
            // Marks the previous sample as done and wakes waitUntilEncoderIdle.
            im.working = false;
            im.cv.notify_all();
            // A finished input keeps its last frame held until the writer finishes: the session end
            // may still be given until then, and it decides that frame's duration.
            im.cv.wait(lock, [&] { return im.abort || !im.queue.empty() || im.flushRequested; });
            // Set under the same lock that removes the sample; otherwise a waiter could see an
            // empty queue and an idle worker while the sample is yet to be encoded.
            im.working = true;
            if (im.abort) break;
            // Reached with an empty queue just when a flush is requested, so samples queued before
            // the finish are encoded first.
            if (im.queue.empty()) break;  // finishing and drained
            sample = std::move(im.queue.front());
            im.queue.pop_front();
        }
        // A place is free: wakes an appender blocked on the full queue.
        im.cv.notify_all();
        auto writer = weakWriter.lock();
        if (!writer) break;
        // Asks for more input before encoding, so the caller can prepare the next sample
        // meanwhile.
        scheduleRequest(input);
        // Keeps emptying the queue so that blocked appenders are released.
        if (!ok) continue;  // after a failure, only drain
        if (im.enc->codec_type == AVMEDIA_TYPE_VIDEO)
            ok = encodeVideoSample(*writer, input.get(), sample);
        else
            ok = encodeAudioSample(*writer, input.get(), sample);
        if (!ok) {
            std::lock_guard<std::mutex> lock(writer->impl().mutex);
            // Covers failures that set no error themselves, such as an audio buffer that cannot be
            // resampled. If a more exact error is already recorded, failLocked keeps it.
            writer->impl().failLocked(avf::makeError(AVErrorUnknown, "a sample could not be encoded"));
        }
    }
    bool aborted;
    {
        std::lock_guard<std::mutex> lock(im.m);
        // An aborted worker skips the flush: its output is being thrown away.
        aborted = im.abort;
    }
    if (auto writer = weakWriter.lock(); writer && ok && !aborted) flushEncoder(*writer, input.get());
    {
        std::lock_guard<std::mutex> lock(im.m);
        // Releases those waiting for idleness after a flush was requested, when an empty queue no
        // longer suffices.
        im.workerDone = true;
        im.working = false;
    }
    im.cv.notify_all();
}

}  // namespace

// Hands a sample to the worker, or muxes it at once for passthrough. An encoding input blocks here
// while its queue is full, which slows the producer to the encoder's speed. True means accepted,
// not written: an encoding error shows up later in the writer's status.
bool AVAssetWriterInput::appendSampleBuffer(const CMSampleBufferRef& sample) {
    auto w = impl_->writer.lock();
    if (!w || !sample || w->status() != AVAssetWriterStatus::Writing) return false;
    if (impl_->isMetadata) return false;  // through the metadata adaptor
    if (impl_->isEncoder) {
        const bool video = mediaType_ == AVMediaTypeVideo;
        // A video sample needs an image. An empty audio buffer with a valid channel count is
        // accepted and ignored.
        if (video ? !sample->imageBuffer : sample->audioSamples.empty())
            return !video && sample->audioChannels > 0;
        std::unique_lock<std::mutex> lock(impl_->m);
        // The worker keeps draining after a failure, so this wait always ends.
        impl_->cv.wait(
            lock, [&] { return impl_->abort || impl_->finished || impl_->queue.size() < impl_->capacity; });
        // The wait also ends when the input is finished or stopped meanwhile; the sample is then
        // refused.
        if (impl_->abort || impl_->finished) return false;
        impl_->queue.push_back(sample);
        impl_->hasSamples = true;
        lock.unlock();
        impl_->cv.notify_all();
        return true;
    }
    // Passthrough: straight to the muxer.
    if (!sample->impl().packet) return false;
    auto& wi = w->impl();
    // Held to the end of the call, because stream creation, timing and muxing all use the shared
    // muxer.
    std::lock_guard<std::mutex> lock(wi.mutex);
    if (!impl_->stream) {
        // An input without a format hint gets its stream from its first sample.
        const auto& fmt = sample->formatDescription;
        // Streams cannot be added once the header is written, and without a codec description
        // there is nothing to build one from.
        if (!fmt || !fmt->codec || wi.headerWritten) return false;
        impl_->stream = avformat_new_stream(wi.oc.get(), nullptr);
        avcodec_parameters_copy(impl_->stream->codecpar, fmt->codec->parameters.get());
        // The source container's tag may not suit this one; zero lets the muxer choose its own.
        impl_->stream->codecpar->codec_tag = 0;
        impl_->stream->time_base = fmt->codec->timeBase;
        impl_->passthroughTimeBase = fmt->codec->timeBase;
    }
    // The clone shares the compressed data but has its own timing fields, so the caller's sample
    // keeps its times.
    avf::PacketPtr pkt(av_packet_clone(sample->impl().packet.get()));
    const AVRational from = sample->formatDescription && sample->formatDescription->codec
                                ? sample->formatDescription->codec->timeBase
                                : impl_->passthroughTimeBase;
    // The sample's timing is what gets written: a caller may have retimed the sample, and the
    // muxer keeps the last sample's duration as given.
    if (CMTIME_IS_NUMERIC(sample->presentationTimeStamp))
        pkt->pts = avf::timeToAV(sample->presentationTimeStamp, from);
    if (CMTIME_IS_NUMERIC(sample->decodeTimeStamp)) pkt->dts = avf::timeToAV(sample->decodeTimeStamp, from);
    if (CMTIME_IS_NUMERIC(sample->duration) && CMTimeCompare(sample->duration, kCMTimeZero) > 0)
        pkt->duration = avf::timeToAV(sample->duration, from);
    // Session offset, in the source's time base.
    const CMTime start = CMTIME_IS_VALID(wi.sessionStart) ? wi.sessionStart : kCMTimeZero;
    // With a time base of 1/90000 and a session start of 5 s the offset is 450,000, so a packet at
    // 495,000 is written at 45,000. Decode times shift by the same amount, which keeps their
    // distance to the presentation times.
    const std::int64_t offset = avf::timeToAV(start, from);
    if (pkt->pts != AV_NOPTS_VALUE) pkt->pts -= offset;
    if (pkt->dts != AV_NOPTS_VALUE) pkt->dts -= offset;
    // The session end is exclusive: a sample at or after it is dropped but reported as accepted.
    if (CMTIME_IS_NUMERIC(wi.sessionEnd) && pkt->pts != AV_NOPTS_VALUE &&
        pkt->pts >= avf::timeToAV(CMTimeSubtract(wi.sessionEnd, start), from))
        return true;
    pkt->stream_index = impl_->stream->index;
    // The byte position belonged to the source file and means nothing in this one.
    pkt->pos = -1;
    // Before the header exists the stream's final time base is unknown, so the packet stays in its
    // source time base and is rescaled when the queue is written out.
    if (wi.headerWritten)
        av_packet_rescale_ts(pkt.get(), from, impl_->stream->time_base);
    else
        impl_->passthroughTimeBase = from;
    impl_->hasSamples = true;
    const bool ok = muxLocked(wi, this, pkt.get(), w->fileLengthLimit);
    pkt.reset();
    // This sample may have supplied the last missing stream. It is already in the pending queue,
    // so it goes out with the header.
    if (!wi.headerWritten && wi.headerDeferred) maybeWriteDeferredHeaderLocked(*w);
    return ok;
}

// Blocks until the queued samples are encoded. The last video frame may still be held back
// afterwards, as its duration is not known yet. Returns at once for inputs without a worker.
void AVAssetWriterInput::waitUntilEncoderIdle() {
    if (!impl_->isEncoder || !impl_->worker.joinable()) return;
    std::unique_lock<std::mutex> lock(impl_->m);
    impl_->cv.wait(lock, [&] {
        return impl_->abort || impl_->workerDone ||
               (impl_->queue.empty() && !impl_->working && !impl_->flushRequested);
    });
}

void AVAssetWriterInput::markAsFinished() {
    {
        std::lock_guard<std::mutex> lock(impl_->m);
        if (impl_->finished) return;
        impl_->finished = true;
        // Dropping the block frees what it captured. If a request is in flight, the block is left
        // for that request to clear.
        impl_->requestBlock = impl_->inFlight ? impl_->requestBlock : nullptr;
    }
    // Wakes appenders blocked on a full queue, which then return false.
    impl_->cv.notify_all();
    // A finished input no longer holds up a deferred header, even if it delivered no sample. The
    // input's mutex is released by now, because the header check takes it while holding the
    // writer's.
    if (auto w = impl_->writer.lock()) {
        std::lock_guard<std::mutex> lock(w->impl().mutex);
        if (!w->impl().headerWritten && w->impl().headerDeferred &&
            w->impl().status == AVAssetWriterStatus::Writing)
            maybeWriteDeferredHeaderLocked(*w);
    }
}

// --- Adaptors --------------------------------------------------------------------------------------

std::shared_ptr<AVAssetWriterInputPixelBufferAdaptor>
AVAssetWriterInputPixelBufferAdaptor::assetWriterInputPixelBufferAdaptorWithAssetWriterInput(
    const AVAssetWriterInputPtr& input, OSType sourcePixelFormatType) {
    if (!input || input->mediaType() != AVMediaTypeVideo) return nullptr;
    return std::make_shared<AVAssetWriterInputPixelBufferAdaptor>(input, sourcePixelFormatType);
}

bool AVAssetWriterInputPixelBufferAdaptor::appendPixelBuffer(const CVPixelBufferRef& pixelBuffer,
                                                             CMTime presentationTime) {
    if (!pixelBuffer || !CMTIME_IS_NUMERIC(presentationTime)) return false;
    // No duration is given: a frame lasts until the next one, and flushEncoder settles the last.
    return input_->appendSampleBuffer(
        CMSampleBuffer::withImageBuffer(pixelBuffer, presentationTime, kCMTimeInvalid));
}

std::shared_ptr<AVAssetWriterInputMetadataAdaptor>
AVAssetWriterInputMetadataAdaptor::assetWriterInputMetadataAdaptorWithAssetWriterInput(
    const AVAssetWriterInputPtr& input) {
    // The hint is required because its specifications describe the items that groups may contain.
    if (!input || input->mediaType() != AVMediaTypeMetadata || !input->sourceFormatHint()) return nullptr;
    return std::make_shared<AVAssetWriterInputMetadataAdaptor>(input);
}

// Checks and stores a group; nothing reaches the file until finishWriting. Groups must be appended
// with strictly rising start times.
bool AVAssetWriterInputMetadataAdaptor::appendTimedMetadataGroup(const AVTimedMetadataGroup& group) {
    auto w = input_->impl().writer.lock();
    if (!w || w->status() != AVAssetWriterStatus::Writing) return false;
    if (!CMTIME_IS_NUMERIC(group.timeRange.start) || !CMTIME_IS_NUMERIC(group.timeRange.duration))
        return false;
    qtfile::TimedMetadataTrack probe;
    probe.specifications = input_->sourceFormatHint()->metadataSpecifications;
    // A trial encoding against the track's specifications: a group that yields no bytes is refused
    // now, while the caller can still react, instead of at the finish.
    if (group.items.empty() || qtfile::encodeMetadataSample(probe, group).empty()) return false;
    std::lock_guard<std::mutex> lock(input_->impl().m);
    if (input_->impl().finished) return false;
    auto& groups = input_->impl().groups;
    if (!groups.empty() && CMTimeCompare(group.timeRange.start, groups.back().timeRange.start) <= 0)
        return false;
    groups.push_back(group);
    input_->impl().hasSamples = true;
    return true;
}

// --- AVAssetWriter ---------------------------------------------------------------------------------

AVAssetWriter::AVAssetWriter(std::string path, AVFileType fileType)
    : path_(std::move(path)), fileType_(std::move(fileType)), impl_(std::make_unique<Impl>()) {}

AVAssetWriter::~AVAssetWriter() {
    // The workers must be gone before the output is closed, since they write to it.
    for (auto& in : inputs_) in->impl_->stopWorker();
    std::string temp;
    {
        std::lock_guard<std::mutex> lock(impl_->mutex);
        // A writer abandoned before completion leaves no partial file behind. After completion the
        // temporary file has already been moved.
        if (impl_->status == AVAssetWriterStatus::Writing || impl_->status == AVAssetWriterStatus::Failed ||
            impl_->status == AVAssetWriterStatus::Cancelled)
            temp = impl_->tempPath;
        if (impl_->oc && impl_->oc->pb) avio_closep(&impl_->oc->pb);
    }
    if (!temp.empty()) {
        std::error_code ec;
        std::filesystem::remove(temp, ec);
    }
}

AVAssetWriterPtr AVAssetWriter::assetWriterWithURL(const std::string& path, const AVFileType& fileType,
                                                   NSError* error) {
    const std::string file = AVFilePathFromURL(path);
    if (file.empty() || !muxerFor(fileType)) {
        if (error) *error = avf::makeError(AVErrorFileFormatNotRecognized, "unsupported output");
        return nullptr;
    }
    return std::make_shared<AVAssetWriter>(file, fileType);
}

// Accepts inputs before writing starts, and just those that the file type can hold: metadata in
// QuickTime movies, audio alone in M4A. Encoding is limited to H.264 up to 8192 by 8192 and AAC.
bool AVAssetWriter::canAddInput(const AVAssetWriterInputPtr& input) const {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    // An input that belongs to a living writer cannot join another, because its worker and stream
    // are tied to one muxer.
    if (!input || impl_->status != AVAssetWriterStatus::Unknown || input->impl_->writer.lock()) return false;
    for (const auto& in : inputs_)
        if (in == input) return false;
    const auto& type = input->mediaType();
    if (type == AVMediaTypeMetadata) {
        const auto& hint = input->sourceFormatHint();
        return fileType_ == AVFileTypeQuickTimeMovie && hint && hint->codecType == "mebx" &&
               !hint->metadataSpecifications.empty() && !input->outputSettings();
    }
    if (fileType_ == AVFileTypeAppleM4A && type != AVMediaTypeAudio) return false;
    if (const auto& s = input->outputSettings()) {
        if (type == AVMediaTypeVideo)
            return s->videoCodec == AVVideoCodecTypeH264 && s->width > 0 && s->height > 0 &&
                   s->width <= 8192 && s->height <= 8192;
        if (type == AVMediaTypeAudio) return s->audioFormat == kAudioFormatMPEG4AAC;
        return false;
    }
    if (type != AVMediaTypeVideo && type != AVMediaTypeAudio) return false;
    const auto& hint = input->sourceFormatHint();
    // A missing hint is allowed for passthrough: the stream is then created from the first sample.
    return !hint || (hint->codec && hint->mediaType == type);
}

// An unsuitable input is ignored silently, so callers should ask canAddInput first. The writer
// must be owned by a shared pointer, or the link stored here stays empty.
void AVAssetWriter::addInput(const AVAssetWriterInputPtr& input) {
    if (!canAddInput(input)) return;
    input->impl_->writer = weak_from_this();
    inputs_.push_back(input);
}

// Sets up the muxer, a stream per input where its format is known, and the partial file, then
// starts the workers. It can be called once: success and failure both leave the Unknown state.
bool AVAssetWriter::startWriting() {
    auto& w = *impl_;
    std::unique_lock<std::mutex> lock(w.mutex);
    if (w.status != AVAssetWriterStatus::Unknown) return false;
    // Sets the state directly, as the mutex is held throughout the setup, and removes a partial
    // file if one was already named.
    auto fail = [&](long code, const std::string& message) {
        w.status = AVAssetWriterStatus::Failed;
        w.error = avf::makeError(code, message);
        w.oc.reset();
        if (!w.tempPath.empty()) {
            std::error_code ec;
            std::filesystem::remove(w.tempPath, ec);
        }
        return false;
    };
    std::error_code ec;
    // An existing file is refused, not overwritten.
    if (std::filesystem::exists(path_, ec))
        return fail(AVErrorFileAlreadyExists, "a file exists at the output path");
    if (inputs_.empty()) return fail(AVErrorOperationNotAllowed, "no inputs");
    AVFormatContext* made = nullptr;
    const int allocated = avformat_alloc_output_context2(&made, nullptr, muxerFor(fileType_), nullptr);
    w.oc.reset(made);
    if (allocated < 0 || !w.oc) return fail(AVErrorFileFormatNotRecognized, "no muxer");
    // Keeps library version strings and the like out of the file, so its content does not depend
    // on the build.
    w.oc->flags |= AVFMT_FLAG_BITEXACT;
    // Bounded interleaving: the muxer does not wait more than a second for a quiet track.
    w.oc->max_interleave_delta = 1000000;

    for (auto& input : inputs_) {
        auto& im = *input->impl_;
        // Metadata has no stream in the muxer; its track is added by rewriting the finished file.
        if (im.isMetadata) continue;
        const auto& s = input->outputSettings();
        if (im.isEncoder && input->mediaType() == AVMediaTypeVideo) {
            const AVCodec* codec = avcodec_find_encoder_by_name("libx264");
            if (!codec) return fail(AVErrorEncoderNotFound, "no H.264 encoder");
            im.enc.reset(avcodec_alloc_context3(codec));
            im.exactWidth = s->width;
            im.exactHeight = s->height;
            // The 4:2:0 format halves both dimensions for colour, so they must be even: 1081
            // becomes 1082, while 1080 stays.
            im.enc->width = (s->width + 1) & ~1;
            im.enc->height = (s->height + 1) & ~1;
            im.enc->pix_fmt = AV_PIX_FMT_YUV420P;
            // 600 ticks per second divide evenly into frames at 24, 25, 30 and 60 per second.
            const CMTimeScale scale = input->mediaTimeScale > 0 ? input->mediaTimeScale : 600;
            im.enc->time_base = AVRational{1, scale};
            // A nominal rate for the encoder; the actual frame times come from the samples.
            const double fps = s->expectedSourceFrameRate > 0 ? s->expectedSourceFrameRate : 30.0;
            im.enc->framerate = av_d2q(fps, 100000);
            im.enc->sample_aspect_ratio = AVRational{1, 1};
            // One frame thread per core: libx264's own default (1.5 x the cores) holds more frames in
            // flight, which costs memory at 1080p for no speed.
            im.enc->thread_count = avf::workerThreads();
            // libx264 gives its look-ahead one thread per six frame threads, which at 1080x1920 leaves
            // the frame threads waiting on it; one per 480 rows (at most half the frame threads) keeps
            // them fed, where more would only split a small picture's look-ahead into slivers.
            // No B-frames: frames are stored in the order they are shown, so every sample keeps its own
            // duration in the file and the track ends where the last frame shown ends. With frames
            // reordered, the last sample decoded is not the last one shown, and a QuickTime track
            // cannot give both its length and that frame's duration.
            char params[64];
            // A height of 1920 with 12 threads gives 1920 / 480 = 4, within the limit of 6. A
            // height of 360 gives 0 and is raised to 1. The inner max keeps the upper bound at 1
            // or more when there is a single thread.
            std::snprintf(params, sizeof params, "lookahead-threads=%d:bframes=0",
                          std::clamp(im.enc->height / 480, 1, std::max(1, im.enc->thread_count / 2)));
            av_opt_set(im.enc->priv_data, "x264-params", params, 0);
            // This container stores the codec parameters once in its header instead of in the
            // stream. The flag has to be set before the encoder is opened.
            if (w.oc->oformat->flags & AVFMT_GLOBALHEADER) im.enc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
            av_opt_set(im.enc->priv_data, "preset", AVEncoderSettings::kX264Preset, 0);
            av_opt_set(im.enc->priv_data, "profile", "high", 0);
            av_opt_set_double(im.enc->priv_data, "crf", s->crf > 0 ? s->crf : AVEncoderSettings::kX264CRF, 0);
            if (avcodec_open2(im.enc.get(), codec, nullptr) < 0)
                return fail(AVErrorEncoderNotFound, "cannot open the encoder");
            im.stream = avformat_new_stream(w.oc.get(), nullptr);
            // Copied after opening, because the encoder produces its header data only then.
            avcodec_parameters_from_context(im.stream->codecpar, im.enc.get());
            im.stream->time_base = im.enc->time_base;
            im.stream->avg_frame_rate = im.enc->framerate;
        } else if (im.isEncoder) {
            const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_AAC);
            if (!codec) return fail(AVErrorEncoderNotFound, "no AAC encoder");
            im.enc.reset(avcodec_alloc_context3(codec));
            im.enc->sample_rate = s->sampleRate > 0 ? s->sampleRate : 44100;
            av_channel_layout_default(&im.enc->ch_layout, s->numberOfChannels > 0 ? s->numberOfChannels : 2);
            // Planar floats, the format FFmpeg's AAC encoder takes; the resampler and the fifo are
            // set up to match.
            im.enc->sample_fmt = AV_SAMPLE_FMT_FLTP;
            im.enc->bit_rate = s->bitRate > 0 ? s->bitRate : AVEncoderSettings::kAACBitRate;
            im.enc->time_base = AVRational{1, im.enc->sample_rate};
            if (w.oc->oformat->flags & AVFMT_GLOBALHEADER) im.enc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
            if (avcodec_open2(im.enc.get(), codec, nullptr) < 0)
                return fail(AVErrorEncoderNotFound, "cannot open the encoder");
            // 4096 is a starting size: the fifo grows when more is written.
            im.fifo.reset(av_audio_fifo_alloc(im.enc->sample_fmt, im.enc->ch_layout.nb_channels, 4096));
            im.stream = avformat_new_stream(w.oc.get(), nullptr);
            avcodec_parameters_from_context(im.stream->codecpar, im.enc.get());
            im.stream->time_base = im.enc->time_base;
        } else if (const auto& hint = input->sourceFormatHint()) {
            im.stream = avformat_new_stream(w.oc.get(), nullptr);
            avcodec_parameters_copy(im.stream->codecpar, hint->codec->parameters.get());
            im.stream->codecpar->codec_tag = 0;
            im.stream->time_base = hint->codec->timeBase;
            im.passthroughTimeBase = hint->codec->timeBase;
        } else {
            // Neither settings nor a hint: the stream has to wait for the first sample, and the
            // header with it.
            w.headerDeferred = true;
        }
        if (im.stream && input->mediaType() == AVMediaTypeVideo &&
            !CGAffineTransformIsIdentity(input->transform)) {
            // Rotation or mirroring is stored as a display matrix of nine integers, so the pixels
            // themselves are not turned. It must be attached before the header is written.
            auto* m = reinterpret_cast<std::int32_t*>(
                av_stream_new_side_data(im.stream, AV_PKT_DATA_DISPLAYMATRIX, 9 * sizeof(std::int32_t)));
            if (m) avf::displayMatrixFromTransform(input->transform, m);
        }
    }
    w.tempPath = temporaryPathFor(path_);
    // Taken before the file is created, so the file is covered from its first moment.
    w.tempHold = WorkFiles::hold(w.tempPath);
    if (avf::openOutput(w.tempPath, &w.oc->pb) < 0)
        return fail(AVErrorFileWriteFailed, "cannot create the file");
    if (!w.headerDeferred) {
        const int r = avformat_write_header(w.oc.get(), nullptr);
        if (r < 0)
            return fail(AVErrorFileFormatNotRecognized,
                        "the file cannot hold these tracks: " + avf::errorText(r));
        // From here on muxLocked writes packets directly instead of queueing them.
        w.headerWritten = true;
    }
    // Set before the workers start, since muxLocked refuses packets in other states.
    w.status = AVAssetWriterStatus::Writing;
    lock.unlock();
    // Weak, so that the threads do not keep the writer alive.
    std::weak_ptr<AVAssetWriter> self = weak_from_this();
    for (auto& input : inputs_) {
        if (!input->impl_->isEncoder) continue;
        input->impl_->worker = std::thread(workerLoop, self, std::weak_ptr<AVAssetWriterInput>(input));
    }
    return true;
}

void AVAssetWriter::startSessionAtSourceTime(CMTime startTime) {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    // The first valid start stays. Changing it later would shift samples against those already
    // written.
    if (!CMTIME_IS_VALID(impl_->sessionStart)) impl_->sessionStart = startTime;
}

void AVAssetWriter::endSessionAtSourceTime(CMTime endTime) {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    // The last call wins. Video reads the end at the flush, so it may be given up to the finish;
    // passthrough compares samples with it as they are appended.
    impl_->sessionEnd = endTime;
}

namespace {

// Writes the header once every input without a hint has a stream or is finished; flushes what waited.
// Caller holds the mutex.
bool writeDeferredHeaderLocked(AVAssetWriter& writer) {
    auto& w = writer.impl();
    if (w.headerWritten) return true;
    // Reached when the inputs finished without delivering a sample.
    if (!w.oc || w.oc->nb_streams == 0) {
        w.failLocked(avf::makeError(AVErrorNoDataCaptured, "nothing to write"));
        return false;
    }
    // Waiting packets are in the time bases the streams had before the muxer saw them.
    std::vector<AVRational> before;
    // Saved first because writing the header may change the streams' time bases, and the queued
    // packets still count in the old ones.
    for (unsigned i = 0; i < w.oc->nb_streams; ++i) before.push_back(w.oc->streams[i]->time_base);
    const int r = avformat_write_header(w.oc.get(), nullptr);
    if (r < 0) {
        w.failLocked(avf::makeError(AVErrorFileFormatNotRecognized,
                                    "the file cannot hold these tracks: " + avf::errorText(r)));
        return false;
    }
    // Must be set before the loop: otherwise muxLocked would put each packet back into the queue
    // and the loop would not end.
    w.headerWritten = true;
    while (!w.pending.empty()) {
        const auto p = std::move(w.pending.front());
        w.pending.pop_front();
        auto& im = p.input->impl();
        // A packet at 45,000 in 1/90000 becomes 300 if the muxer chose 1/600; both are half a
        // second.
        av_packet_rescale_ts(p.packet.get(), before[static_cast<std::size_t>(p.packet->stream_index)],
                             im.stream->time_base);
        muxLocked(w, p.input, p.packet.get(), writer.fileLengthLimit);
    }
    return w.status == AVAssetWriterStatus::Writing || w.finishing;
}

void maybeWriteDeferredHeaderLocked(AVAssetWriter& writer) {
    for (const auto& in : writer.inputs()) {
        auto& im = in->impl();
        // An input that has its stream is no obstacle, and metadata does not need one.
        if (im.isMetadata || im.stream) continue;
        std::lock_guard<std::mutex> lock(im.m);
        // This input may still deliver a first sample, whose stream must be in the header.
        if (!im.finished) return;
    }
    writeDeferredHeaderLocked(writer);
}

}  // namespace

// Closes the movie in a fixed order: finish the inputs, let the workers flush, write the trailer,
// close the file, rewrite it where needed, and rename it. The output path receives a file just
// when the steps before have succeeded. Blocks until the encoders are done.
bool AVAssetWriter::finishWriting() {
    auto& w = *impl_;
    {
        std::lock_guard<std::mutex> lock(w.mutex);
        // A failed writer is let through so that its workers are joined and its partial file
        // removed; the result is still false.
        if (w.status != AVAssetWriterStatus::Writing && w.status != AVAssetWriterStatus::Failed) return false;
    }
    for (auto& in : inputs_) in->markAsFinished();
    for (auto& in : inputs_) {
        {
            std::lock_guard<std::mutex> lock(in->impl_->m);
            // Set for the inputs together before the first join, so that their encoders flush in
            // parallel.
            in->impl_->flushRequested = true;
        }
        in->impl_->cv.notify_all();
    }
    // Joined without the writer's mutex, which the workers need to mux their last packets.
    for (auto& in : inputs_)
        if (in->impl_->worker.joinable()) in->impl_->worker.join();

    std::unique_lock<std::mutex> lock(w.mutex);
    w.finishing = true;
    bool ok = w.status == AVAssetWriterStatus::Writing;
    // Inputs may have finished without completing the header; this is the last chance to write it
    // and the waiting packets.
    if (ok && !w.headerWritten) ok = writeDeferredHeaderLocked(*this);
    qtfile::MovieRewrite rewrite;
    if (ok) {
        const int r = av_write_trailer(w.oc.get());
        if (r < 0) {
            w.failLocked(
                avf::makeError(AVErrorFileWriteFailed, "cannot complete the file: " + avf::errorText(r)));
            ok = false;
        }
        bool anySamples = false;
        for (auto& in : inputs_) anySamples = anySamples || in->impl_->hasSamples;
        // A file without a single sample counts as a failure, even though the muxer could close
        // it.
        if (ok && !anySamples) {
            w.failLocked(avf::makeError(AVErrorNoDataCaptured, "no samples were written"));
            ok = false;
        }
    }
    // Closing writes out the buffered bytes; rewriteMovie and the rename below work on the file by
    // its path.
    if (w.oc && w.oc->pb) avio_closep(&w.oc->pb);
    if (ok) {
        for (auto& in : inputs_) {
            auto& im = *in->impl_;
            if (im.isMetadata && !im.groups.empty())
                rewrite.metadataTracks.push_back({in->sourceFormatHint()->metadataSpecifications, im.groups});
            // Restores an odd size: for a requested 1081 by 1920, encoded at 1082 by 1920, the
            // track is set to 1081 by 1920. Track numbers start at 1 and stream indexes at 0,
            // hence the added one.
            if (im.enc && im.enc->codec_type == AVMEDIA_TYPE_VIDEO &&
                (im.exactWidth != im.enc->width || im.exactHeight != im.enc->height))
                rewrite.trackSizes.push_back(
                    {static_cast<std::uint32_t>(im.stream->index + 1), {im.exactWidth, im.exactHeight}});
        }
        if (fileType_ == AVFileTypeQuickTimeMovie) rewrite.movieMetadata = metadata;
        rewrite.fastStart = shouldOptimizeForNetworkUse;
        // The rewrite is skipped when there is nothing to add or move.
        const bool needed = !rewrite.metadataTracks.empty() || !rewrite.trackSizes.empty() ||
                            !rewrite.movieMetadata.empty() || rewrite.fastStart;
        std::string message;
        if (needed && fileType_ != AVFileTypeAppleM4A &&
            !qtfile::rewriteMovie(w.tempPath, rewrite, &message)) {
            w.failLocked(avf::makeError(AVErrorFileWriteFailed, "cannot complete the movie: " + message));
            ok = false;
        }
    }
    std::error_code ec;
    if (ok) {
        // The finished movie appears at its final path in one step, so a reader there does not
        // find a half-written one.
        std::filesystem::rename(w.tempPath, path_, ec);
        if (ec) {
            w.failLocked(avf::makeError(AVErrorFileWriteFailed, "cannot move the file into place"));
            ok = false;
        }
    }
    if (!ok) std::filesystem::remove(w.tempPath, ec);
    // Completed is set after the rename, so whoever sees it can open the file.
    if (ok)
        w.status = AVAssetWriterStatus::Completed;
    else if (w.status == AVAssetWriterStatus::Writing)
        w.status = AVAssetWriterStatus::Failed;
    w.finishing = false;
    return ok;
}

// Finishes on a thread of its own and calls the handler there, after success and failure alike;
// the handler reads the result from status().
void AVAssetWriter::finishWritingWithCompletionHandler(std::function<void()> handler) {
    {
        std::lock_guard<std::mutex> lock(impl_->mutex);
        if (impl_->finishing) return;
    }
    // Done before returning, so that samples appended after this call are refused.
    for (auto& in : inputs_) in->markAsFinished();
    // Keeps the writer alive until the handler has returned, even if the caller lets go of it.
    auto self = shared_from_this();
    std::thread([self, handler = std::move(handler)] {
        self->finishWriting();
        if (handler) handler();
    }).detach();
}

void AVAssetWriter::cancelWriting() {
    {
        std::lock_guard<std::mutex> lock(impl_->mutex);
        if (impl_->status != AVAssetWriterStatus::Writing && impl_->status != AVAssetWriterStatus::Unknown)
            return;
        // Set before the workers are stopped, so that a packet still being encoded is refused by
        // muxLocked.
        impl_->status = AVAssetWriterStatus::Cancelled;
    }
    // Done with the writer's mutex free, because a worker may need it to end its current sample.
    for (auto& in : inputs_) in->impl_->stopWorker();
    std::lock_guard<std::mutex> lock(impl_->mutex);
    // Once the workers have been stopped, the output is closed and then the partial file is
    // deleted.
    if (impl_->oc && impl_->oc->pb) avio_closep(&impl_->oc->pb);
    if (!impl_->tempPath.empty()) {
        std::error_code ec;
        std::filesystem::remove(impl_->tempPath, ec);
    }
}

AVAssetWriterStatus AVAssetWriter::status() const {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    return impl_->status;
}

std::optional<NSError> AVAssetWriter::error() const {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    return impl_->error;
}

long long AVAssetWriter::bytesWritten() const {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    // Stays at zero while a deferred header keeps the packets waiting.
    return impl_->bytes;
}

bool AVAssetWriter::reachedFileLengthLimit() const {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    return impl_->limitReached;
}
