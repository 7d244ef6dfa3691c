/*
 * Reads the tracks of a movie file as a stream of sample buffers, either decoded or as the stored
 * packets. startReading opens a separate demuxer for each output and starts a worker thread for
 * those that decode; the worker fills a bounded queue that copyNextSampleBuffer empties. Outputs
 * without settings have no thread: the caller's own thread reads their packets, one ahead. Each
 * output tells the reader once that it has ended, and the reader becomes Completed after the last
 * of them or Failed at the first failure. Outputs have to be added before startReading, since
 * later ones are refused.
 */
#include "AVFoundation/AVAssetReader.hpp"

#include <condition_variable>
#include <deque>
#include <thread>

#include "AVFoundation/FFmpegSupport.hpp"

// While a worker runs, the demuxer, decoder and resampler are used by it alone; the mutex covers
// the queue and the flags that both threads touch. A passthrough output has no worker, so its
// look-ahead fields need no lock.
struct AVAssetReaderTrackOutput::Impl {
    std::weak_ptr<AVAssetReader> reader;
    avf::InputFormatPtr fmt;
    avf::CodecContextPtr dec;
    avf::SwrContextPtr swr;
    int stream = -1;
    AVRational timeBase{1, 1};
    std::int64_t start = AV_NOPTS_VALUE;  // range in the stream's time base
    std::int64_t end = AV_NOPTS_VALUE;
    int outRate = 0, outChannels = 0;
    bool decoding = false;
    // passthrough: the packet read ahead, which tells the current one's duration
    avf::PacketPtr ahead;
    // True with a null packet in ahead means that the end was already seen.
    bool aheadRead = false;
    bool aheadFailed = false;                // the look-ahead read failed: the next call reports it
    std::int64_t trackEnd = AV_NOPTS_VALUE;  // presentation end, in the stream's time base
    // Highest presentation time handed out so far; it tells whether the last packet in decode
    // order is also the last one shown.
    std::int64_t maxPts = AV_NOPTS_VALUE;
    // The latest positive duration, reused for a final sample whose own length cannot be worked
    // out.
    std::int64_t lastInterval = 0;
    std::int64_t stopDts = AV_NOPTS_VALUE;  // decode time of the sample that ended the range

    std::thread worker;
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<CMSampleBufferRef> queue;
    // The worker reads no further packet while this many samples wait, which bounds the memory
    // held by decoded pictures.
    std::size_t capacity = 3;
    bool stop = false;
    bool finished = false;  // producer reached the end (or failed)
    bool failed = false;
    bool reported = false;  // the end was reported to the reader
    std::string failure;

    ~Impl() { close(); }

    // The worker must be joined before anything is freed, since it uses these objects without the
    // lock. The lock is released before the join because the worker needs it to finish. Closing
    // twice is harmless: the second call finds nothing to join or free.
    void close() {
        {
            std::lock_guard<std::mutex> lock(mutex);
            stop = true;
        }
        changed.notify_all();
        if (worker.joinable()) worker.join();
        swr.reset();
        ahead.reset();
        dec.reset();
        fmt.reset();
        queue.clear();
    }

    bool open(const AVAssetTrack& track, const std::optional<AVOutputSettings>& settings, CMTimeRange range,
              std::string* error) {
        if (avf::openInput(track.sourcePath, fmt) < 0) {
            *error = "cannot open " + track.sourcePath;
            return false;
        }
        if (track.streamIndex < 0 || track.streamIndex >= static_cast<int>(fmt->nb_streams)) {
            *error = "no such track";
            return false;
        }
        stream = track.streamIndex;
        for (unsigned i = 0; i < fmt->nb_streams; ++i)
            fmt->streams[i]->discard = static_cast<int>(i) == stream ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
        AVStream* st = fmt->streams[stream];
        // A track whose samples lie past the end of the file was cut short: the demuxer would end it
        // early and cleanly at the end of the file, so it is refused here.
        if (const std::int64_t size = avio_size(fmt->pb); size > 0) {
            // In a file of 1,000,000 bytes, a sample at 999,000 with 4,000 bytes would end at
            // 1,003,000, so the track is refused. When the size is unknown, avio_size gives a
            // negative value and the check is skipped.
            for (int i = 0, n = avformat_index_get_entries_count(st); i < n; ++i) {
                const AVIndexEntry* entry = avformat_index_get_entry(st, i);
                if (entry && entry->pos + entry->size > size) {
                    *error = "the track's data ends past the end of " + track.sourcePath;
                    return false;
                }
            }
        }
        timeBase = st->time_base;
        // A missing start time counts as zero. The end stays unset when the duration is unknown,
        // and nextPacket then falls back to the last interval.
        if (st->duration != AV_NOPTS_VALUE && st->duration > 0)
            trackEnd = (st->start_time != AV_NOPTS_VALUE ? st->start_time : 0) + st->duration;
        if (CMTIME_IS_NUMERIC(range.start) && CMTimeCompare(range.start, kCMTimeZero) > 0) {
            start = avf::timeToAV(range.start, timeBase);
            // The seek lands on a key frame that may lie before the range. Decoded output from
            // before the start is dropped in emitFrame and audioSample; passthrough hands those
            // packets out, because the later ones depend on them.
            av_seek_frame(fmt.get(), stream, start, AVSEEK_FLAG_BACKWARD);
        }
        if (CMTIME_IS_NUMERIC(range.duration)) end = avf::timeToAV(CMTimeRangeGetEnd(range), timeBase);
        decoding = settings.has_value();
        // Passthrough needs neither a codec nor output settings, so a track without a decoder can
        // still be read this way.
        if (!decoding) return true;
        const AVCodec* codec = avcodec_find_decoder(st->codecpar->codec_id);
        if (!codec) {
            *error = "no decoder";
            return false;
        }
        dec.reset(avcodec_alloc_context3(codec));
        avcodec_parameters_to_context(dec.get(), st->codecpar);
        dec->pkt_timebase = timeBase;
        // Two frame threads for a picture: each one more holds frames of its own (some 7 MiB at 1080x1920),
        // and two keep the reader ahead of the encoder it feeds at no cost in speed.
        dec->thread_count = st->codecpar->codec_type == AVMEDIA_TYPE_VIDEO ? 2 : 0;
        dec->thread_type = FF_THREAD_FRAME | FF_THREAD_SLICE;
        avf::limitDecoderPixels(dec.get());
        if (avcodec_open2(dec.get(), codec, nullptr) < 0) {
            *error = "cannot open the decoder";
            return false;
        }
        if (st->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) {
            // Audio samples are short, so more of them may wait: 16 frames of 1024 samples at 48
            // kHz are about a third of a second.
            capacity = 16;
            // A rate or channel count of zero in the settings means that of the source.
            outRate = settings->sampleRate > 0 ? settings->sampleRate : dec->sample_rate;
            outChannels =
                settings->numberOfChannels > 0 ? settings->numberOfChannels : dec->ch_layout.nb_channels;
            if (outRate <= 0 || outChannels <= 0 || outChannels > 8) {
                *error = "unsupported audio";
                return false;
            }
        }
        return true;
    }

    // Does not wait for room: the worker checks that once before each packet, so a packet that
    // releases several frames may take the queue past its capacity. Everyone is notified because
    // producer and consumer share one condition variable.
    void push(CMSampleBufferRef s) {
        std::unique_lock<std::mutex> lock(mutex);
        queue.push_back(std::move(s));
        changed.notify_all();
    }

    // False means that the output was stopped and the worker should leave its loop.
    bool waitForRoom() {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [&] { return stop || queue.size() < capacity; });
        return !stop;
    }

    // Samples still queued are delivered before the end is noticed, as copyNextSampleBuffer looks
    // at the queue first.
    void finish(bool withFailure, const std::string& message) {
        std::lock_guard<std::mutex> lock(mutex);
        finished = true;
        failed = withFailure;
        failure = message;
        changed.notify_all();
    }

    // Converts decoded audio to interleaved float at the output rate and channel count.
    CMSampleBufferRef audioSample(AVFrame* frame) {
        AVChannelLayout outLayout;
        av_channel_layout_default(&outLayout, outChannels);
        // Made from the first frame's format and kept for the rest, because the resampler carries
        // samples over from one frame to the next.
        if (!swr) {
            SwrContext* made = nullptr;
            const int r = swr_alloc_set_opts2(&made, &outLayout, AV_SAMPLE_FMT_FLT, outRate,
                                              &frame->ch_layout, static_cast<AVSampleFormat>(frame->format),
                                              frame->sample_rate, 0, nullptr);
            swr.reset(made);
            if (r < 0 || swr_init(swr.get()) < 0) {
                av_channel_layout_uninit(&outLayout);
                return nullptr;
            }
        }
        av_channel_layout_uninit(&outLayout);
        // An upper bound that includes samples held back earlier; the vector is cut to the real
        // count after the conversion.
        const int maxOut = swr_get_out_samples(swr.get(), frame->nb_samples);
        std::vector<float> samples(static_cast<std::size_t>(std::max(0, maxOut)) * outChannels);
        std::uint8_t* out[1] = {reinterpret_cast<std::uint8_t*>(samples.data())};
        const int n = swr_convert(swr.get(), out, maxOut,
                                  const_cast<const std::uint8_t**>(frame->extended_data), frame->nb_samples);
        if (n < 0) return nullptr;
        samples.resize(static_cast<std::size_t>(n) * outChannels);
        std::int64_t pts = frame->best_effort_timestamp;
        // Time is counted in output samples, so trimming is plain integer arithmetic. A timestamp
        // of 1024 at 44100 Hz becomes 1115 at 48000 Hz.
        CMTime time = pts == AV_NOPTS_VALUE
                          ? kCMTimeInvalid
                          : CMTimeMake(av_rescale_q(pts, timeBase, AVRational{1, outRate}), outRate);
        // Trim to the range.
        if (CMTIME_IS_NUMERIC(time)) {
            // With a range starting at 1 s and 48000 Hz, a frame of 1024 samples beginning at
            // 47104 gives from = 896: the last 128 samples are kept and the time moves to 48000.
            // Samples are interleaved, so the positions are multiplied by the channel count when
            // cutting.
            const std::int64_t first = time.value;
            std::int64_t from = 0, to = n;
            if (start != AV_NOPTS_VALUE)
                from = std::max<std::int64_t>(0, av_rescale_q(start, timeBase, {1, outRate}) - first);
            if (end != AV_NOPTS_VALUE)
                to = std::min<std::int64_t>(n, av_rescale_q(end, timeBase, {1, outRate}) - first);
            if (to <= from) return std::make_shared<CMSampleBuffer>();  // empty: outside the range
            if (from > 0 || to < n) {
                samples = std::vector<float>(samples.begin() + from * outChannels,
                                             samples.begin() + to * outChannels);
                time.value += from;
            }
        }
        return CMSampleBuffer::withAudio(std::move(samples), outRate, outChannels, time);
    }

    // Returns false once frames pass the end of the range.
    bool emitFrame(AVFrame* frame, OSType pixelFormat) {
        AVStream* st = fmt->streams[stream];
        if (st->codecpar->codec_type == AVMEDIA_TYPE_VIDEO) {
            const std::int64_t pts = frame->best_effort_timestamp;
            // Frames arrive in presentation order, so once one starts at or after the end, all
            // that follow do too and the worker can stop.
            if (end != AV_NOPTS_VALUE && pts != AV_NOPTS_VALUE && pts >= end) return false;
            if (start != AV_NOPTS_VALUE && pts != AV_NOPTS_VALUE) {
                // A frame still on screen at the start is kept. With a start of 100 and a duration
                // of 33, the frame at 90 lasts to 123 and stays, while the one at 60 ends at 93
                // and is dropped.
                const std::int64_t dur = frame->pkt_duration > 0 ? frame->pkt_duration : 0;
                if (pts + dur <= start) return true;  // before the range
            }
            // The caller releases its frame right after this call, so the pixel buffer gets a
            // reference of its own.
            avf::FramePtr owned(av_frame_clone(frame));
            CMTime duration =
                frame->pkt_duration > 0 ? avf::timeFromAV(frame->pkt_duration, timeBase) : kCMTimeInvalid;
            push(CMSampleBuffer::withImageBuffer(avf::pixelBufferFromFrame(std::move(owned), pixelFormat),
                                                 avf::timeFromAV(pts, timeBase), duration));
            return true;
        }
        auto s = audioSample(frame);
        // A frame that cannot be converted is left out and reading goes on.
        if (!s) return true;
        // Empty means before the start or past the end; only the second ends the worker.
        if (s->audioSamples.empty()) {
            const std::int64_t pts = frame->best_effort_timestamp;
            return !(end != AV_NOPTS_VALUE && pts != AV_NOPTS_VALUE && pts >= end);
        }
        push(std::move(s));
        return true;
    }

    // The worker's whole life: wait for room, read a packet, decode it, queue what comes out.
    // Every way out of the loop passes through finish, so a consumer waiting for a sample is
    // always woken.
    void run(OSType pixelFormat) {
        avf::PacketPtr pkt(av_packet_alloc());
        avf::FramePtr frame(av_frame_alloc());
        bool ok = true, done = false;
        std::string message;
        // One packet may yield no frame or several, so the decoder is emptied each time, which
        // also leaves it room for the next packet. The result is false only when the range has
        // ended.
        auto drain = [&]() {
            while (true) {
                const int r = avcodec_receive_frame(dec.get(), frame.get());
                if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return true;
                if (r < 0) return true;  // a damaged frame is skipped
                const bool more = emitFrame(frame.get(), pixelFormat);
                av_frame_unref(frame.get());
                if (!more) return false;
            }
        };
        while (!done && waitForRoom()) {
            const int r = av_read_frame(fmt.get(), pkt.get());
            if (r == AVERROR_EOF) {
                // The null packet releases the frames the decoder still holds; without it the last
                // pictures of the track would be lost.
                avcodec_send_packet(dec.get(), nullptr);
                drain();
                break;
            }
            if (r < 0) {
                ok = false;
                message = avf::errorText(r);
                break;
            }
            if (pkt->stream_index == stream) {
                avcodec_send_packet(dec.get(), pkt.get());
                if (!drain()) done = true;
            }
            av_packet_unref(pkt.get());
        }
        pkt.reset();
        frame.reset();
        finish(!ok, message);
    }

    // The next packet of the stream within the range, nullptr at the end (failed set on a read error).
    avf::PacketPtr readPacket(bool* failedOut) {
        avf::PacketPtr pkt(av_packet_alloc());
        while (true) {
            const int r = av_read_frame(fmt.get(), pkt.get());
            if (r < 0) {
                *failedOut = r != AVERROR_EOF;
                return nullptr;
            }
            if (pkt->stream_index != stream) {
                av_packet_unref(pkt.get());
                continue;
            }
            // Only a key frame ends the range. With reordered frames and an end at 100, the
            // packets may come as 120 and then 80; stopping at 120 would lose the frame at 80.
            // Packets past the end can therefore be handed out until the next key frame arrives.
            if (end != AV_NOPTS_VALUE && pkt->pts != AV_NOPTS_VALUE && pkt->pts >= end &&
                (pkt->flags & AV_PKT_FLAG_KEY)) {
                // Lets nextPacket give the last sample in the range its true length, although its
                // successor is not handed out.
                stopDts = pkt->dts;
                return nullptr;
            }
            return pkt;
        }
    }

    // Passthrough: the next packet of the stream, or nullptr at the end. A sample lasts until the
    // next one's decode time, as the movie's sample table stores it: the demuxer's own packet
    // durations are guesses from the frame rate where samples carry composition offsets, and the
    // muxer writes the last sample's duration as given, so a wrong one shortens the track.
    CMSampleBufferRef nextPacket(const CMFormatDescriptionRef& format, bool* failedOut) {
        if (aheadFailed) {
            // Reading again would skip the damaged sample and could end cleanly.
            *failedOut = true;
            return nullptr;
        }
        avf::PacketPtr pkt = aheadRead ? std::move(ahead) : readPacket(failedOut);
        ahead.reset();
        aheadRead = false;
        if (!pkt) return nullptr;
        // A failure here does not hold back the current packet: it is returned now, and the next
        // call reports the error.
        ahead = readPacket(&aheadFailed);
        aheadRead = !aheadFailed;
        // Normally the gap between decode times: 0 followed by 512 gives 512. For the last packet
        // of the track, a presentation time of 3000 with a track end of 3512 also gives 512. If an
        // earlier packet was already shown at 3000 and this one at 2000, the track end says
        // nothing about it, and the last interval is used.
        std::int64_t duration = 0;
        if (ahead && ahead->dts != AV_NOPTS_VALUE && pkt->dts != AV_NOPTS_VALUE && ahead->dts > pkt->dts) {
            duration = ahead->dts - pkt->dts;
        } else if (!ahead && stopDts != AV_NOPTS_VALUE && pkt->dts != AV_NOPTS_VALUE && stopDts > pkt->dts) {
            duration = stopDts - pkt->dts;  // the range ended before the track did
        } else if (!ahead) {
            // The last sample: it lasts to the track's end when nothing is shown after it.
            if (trackEnd != AV_NOPTS_VALUE && pkt->pts != AV_NOPTS_VALUE &&
                (maxPts == AV_NOPTS_VALUE || pkt->pts >= maxPts) && trackEnd > pkt->pts)
                duration = trackEnd - pkt->pts;
            else
                duration = lastInterval;
        }
        // The demuxer's guess is the last resort, used when the timestamps gave nothing positive.
        if (duration <= 0) duration = pkt->duration;
        if (duration > 0) lastInterval = duration;
        // Stored in the packet as well as in the sample below, so whoever takes the packet sees
        // the corrected length.
        pkt->duration = duration;
        // Updated after the duration is chosen, so the test for the last sample compares it with
        // earlier packets only.
        if (pkt->pts != AV_NOPTS_VALUE && (maxPts == AV_NOPTS_VALUE || pkt->pts > maxPts)) maxPts = pkt->pts;
        auto s = std::make_shared<CMSampleBuffer>();
        s->presentationTimeStamp = avf::timeFromAV(pkt->pts, timeBase);
        s->decodeTimeStamp = avf::timeFromAV(pkt->dts, timeBase);
        s->duration = pkt->duration > 0 ? avf::timeFromAV(pkt->duration, timeBase) : kCMTimeInvalid;
        s->formatDescription = format;
        // Moved last, since the fields above are read from the packet.
        s->impl().packet = std::move(pkt);
        return s;
    }
};

AVAssetReaderTrackOutput::AVAssetReaderTrackOutput(AVAssetTrackPtr track,
                                                   std::optional<AVOutputSettings> settings)
    : track_(std::move(track)), settings_(std::move(settings)), impl_(std::make_unique<Impl>()) {}

// Defined here, where Impl is complete; destroying it stops and joins the worker.
AVAssetReaderTrackOutput::~AVAssetReaderTrackOutput() = default;

AVAssetReaderTrackOutputPtr AVAssetReaderTrackOutput::assetReaderTrackOutputWithTrack(
    const AVAssetTrackPtr& track, std::optional<AVOutputSettings> settings) {
    if (!track) return nullptr;
    return std::make_shared<AVAssetReaderTrackOutput>(track, std::move(settings));
}

CMSampleBufferRef AVAssetReaderTrackOutput::copyNextSampleBuffer() {
    // Holding the reader for the whole call keeps it from being destroyed while this thread waits
    // for a sample.
    auto reader = impl_->reader.lock();
    // After a cancel, or a failure of another output, this returns nullptr even if samples are
    // still queued.
    if (!reader || reader->status() != AVAssetReaderStatus::Reading) return nullptr;
    Impl& im = *impl_;
    if (!im.decoding) {
        if (im.reported) return nullptr;
        bool failed = false;
        auto s = im.nextPacket(
            track_->formatDescriptions.empty() ? nullptr : track_->formatDescriptions.front(), &failed);
        if (!s) {
            im.reported = true;
            NSError e = avf::makeError(AVErrorFileFailedToParse, "the file could not be read");
            reader->outputEnded(failed, failed ? &e : nullptr);
        }
        return s;
    }
    std::unique_lock<std::mutex> lock(im.mutex);
    // Wakes for a sample, for the end, or for a stop from cancelReading or close.
    im.changed.wait(lock, [&] { return im.stop || !im.queue.empty() || im.finished; });
    if (!im.queue.empty()) {
        auto s = std::move(im.queue.front());
        im.queue.pop_front();
        im.changed.notify_all();
        return s;
    }
    // A stopped output reports nothing, and one that has reported its end does not do so again,
    // which would count it twice in outputEnded.
    if (im.stop || im.reported) return nullptr;
    im.reported = true;
    const bool failed = im.failed;
    const std::string message = im.failure;
    // Released before outputEnded takes the reader's mutex, so the two locks are never held
    // together and cannot deadlock.
    lock.unlock();
    NSError e = avf::makeError(AVErrorDecodeFailed, message.empty() ? "decoding failed" : message);
    reader->outputEnded(failed, failed ? &e : nullptr);
    return nullptr;
}

AVAssetReader::AVAssetReader(AVAssetPtr asset) : asset_(std::move(asset)) {
    timeRange = CMTimeRangeMake(kCMTimeZero, kCMTimePositiveInfinity);
}

AVAssetReader::~AVAssetReader() {
    // Callers may keep an output longer than the reader; closing it here ends its thread all the
    // same.
    for (auto& o : outputs_) o->impl_->close();
}

AVAssetReaderPtr AVAssetReader::assetReaderWithAsset(const AVAssetPtr& asset, NSError* error) {
    // A track without a source path, such as one not backed by a file, cannot be opened by the
    // demuxer.
    if (!asset || !asset->isReadable() || asset->tracks().empty() ||
        asset->tracks().front()->sourcePath.empty()) {
        if (error) *error = avf::makeError(AVErrorFileFailedToParse, "the asset cannot be read");
        return nullptr;
    }
    return std::make_shared<AVAssetReader>(asset);
}

bool AVAssetReader::canAddOutput(const AVAssetReaderTrackOutputPtr& output) const {
    std::lock_guard<std::mutex> lock(mutex_);
    // An output belongs to one reader for as long as that reader lives.
    if (!output || status_ != AVAssetReaderStatus::Unknown || output->impl_->reader.lock()) return false;
    const auto& t = output->track();
    if (!t || t->sourcePath.empty() || t->streamIndex < 0) return false;
    // Decoding is offered for video as BGRA or ARGB and for audio as linear PCM. Other media can
    // only be read without settings.
    if (output->outputSettings()) {
        const auto& s = *output->outputSettings();
        if (t->mediaType == AVMediaTypeVideo)
            return s.pixelFormatType == kCVPixelFormatType_32BGRA ||
                   s.pixelFormatType == kCVPixelFormatType_32ARGB;
        if (t->mediaType == AVMediaTypeAudio) return s.audioFormat == kAudioFormatLinearPCM;
        return false;
    }
    return true;
}

void AVAssetReader::addOutput(const AVAssetReaderTrackOutputPtr& output) {
    // A refused output is ignored silently, so callers should ask canAddOutput first. That call
    // takes the mutex itself, so it must not be held here.
    if (!canAddOutput(output)) return;
    // A weak link, because the reader already owns the output; a strong one would keep both alive
    // forever. It works only for a reader held by a shared_ptr.
    output->impl_->reader = weak_from_this();
    outputs_.push_back(output);
}

bool AVAssetReader::startReading() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (status_ != AVAssetReaderStatus::Unknown) return false;
    }
    CMTimeRange range = timeRange;
    // An infinite duration becomes invalid, which open takes as no end.
    if (!CMTIME_IS_NUMERIC(range.duration)) range.duration = kCMTimeInvalid;
    // All outputs are opened before any thread starts, so a failure only has to close files,
    // including those opened earlier in the loop.
    for (auto& o : outputs_) {
        std::string message;
        if (!o->impl_->open(*o->track(), o->outputSettings(), range, &message)) {
            for (auto& p : outputs_) p->impl_->close();
            std::lock_guard<std::mutex> lock(mutex_);
            status_ = AVAssetReaderStatus::Failed;
            error_ = avf::makeError(AVErrorFileFailedToParse, message);
            return false;
        }
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        status_ = AVAssetReaderStatus::Reading;
    }
    for (auto& o : outputs_) {
        if (!o->impl_->decoding) continue;
        const OSType format = o->outputSettings()->pixelFormatType;
        // A plain pointer is enough: Impl joins the thread before it goes away.
        auto* im = o->impl_.get();
        im->worker = std::thread([im, format] { im->run(format); });
    }
    // Without outputs nothing would ever call outputEnded, so the reader completes at once.
    if (outputs_.empty()) {
        std::lock_guard<std::mutex> lock(mutex_);
        status_ = AVAssetReaderStatus::Completed;
    }
    return true;
}

// Only signals and does not wait: a worker leaves at its next check for room and is joined later
// by close. A reader that has already completed or failed keeps its status.
void AVAssetReader::cancelReading() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (status_ == AVAssetReaderStatus::Reading || status_ == AVAssetReaderStatus::Unknown)
            status_ = AVAssetReaderStatus::Cancelled;
    }
    for (auto& o : outputs_) {
        std::lock_guard<std::mutex> lock(o->impl_->mutex);
        o->impl_->stop = true;
        o->impl_->changed.notify_all();
    }
}

AVAssetReaderStatus AVAssetReader::status() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return status_;
}

std::optional<NSError> AVAssetReader::error() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return error_;
}

void AVAssetReader::outputEnded(bool failed, const NSError* error) {
    std::lock_guard<std::mutex> lock(mutex_);
    // The first final status stands; an end reported after a failure or a cancel changes nothing.
    if (status_ != AVAssetReaderStatus::Reading) return;
    if (failed) {
        status_ = AVAssetReaderStatus::Failed;
        if (error) error_ = *error;
        return;
    }
    // With two outputs, the first end leaves the reader Reading and the second makes it Completed.
    if (++endedOutputs_ >= outputs_.size()) status_ = AVAssetReaderStatus::Completed;
}
