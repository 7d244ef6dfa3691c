/*
 * Exports an asset, or a time range of it, to a movie or sound file on a detached thread. The
 * preset chooses between two paths in run(): passthrough moves samples from a reader to the writer
 * unchanged, while the other presets decode, compose the picture with cairo, mix the sound and
 * encode both. The encoding path describes tracks as segments that place a piece of source time on
 * the output timeline, and reads them forward in step with the output. Status, error and handler
 * are shared with callers under a mutex, and run() hands its result over through finish().
 */
#include "AVFoundation/AVAssetExportSession.hpp"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <thread>

#include "AVFoundation/AVAssetReader.hpp"
#include "AVFoundation/AVAssetWriter.hpp"
#include "AVFoundation/AVError.hpp"
#include "AVFoundation/FFmpegSupport.hpp"

namespace {

// Sound is decoded to this rate and channel count, so mixing needs no conversion and positions are
// plain frame numbers: one second is 44100 frames, or 88200 floats.
constexpr int kMixRate = 44100;
constexpr int kMixChannels = 2;

// The defaults mean a full-size picture with sound, and presets override just what differs. The
// box is held as long and short side because fitSize() turns it to suit the picture. A lower crf
// means higher quality and a larger file.
struct PresetInfo {
    bool video = true;
    bool audioOnly = false;
    bool passthrough = false;
    int boxLong = 0, boxShort = 0;  // 0: no limit
    int crf = AVEncoderSettings::kX264CRF;
};

std::optional<PresetInfo> presetInfo(const std::string& name) {
    PresetInfo p;
    if (name == AVAssetExportPresetHighestQuality)
        p.crf = AVEncoderSettings::kX264CRFHighest;
    else if (name == AVAssetExportPresetMediumQuality)
        p.boxLong = 640, p.boxShort = 360, p.crf = AVEncoderSettings::kX264CRFMedium;
    else if (name == AVAssetExportPresetLowQuality)
        p.boxLong = 320, p.boxShort = 180, p.crf = AVEncoderSettings::kX264CRFLow;
    else if (name == AVAssetExportPreset640x480)
        p.boxLong = 640, p.boxShort = 480;
    else if (name == AVAssetExportPreset960x540)
        p.boxLong = 960, p.boxShort = 540;
    else if (name == AVAssetExportPreset1280x720)
        p.boxLong = 1280, p.boxShort = 720;
    else if (name == AVAssetExportPreset1920x1080)
        p.boxLong = 1920, p.boxShort = 1080;
    else if (name == AVAssetExportPresetAppleM4A)
        p.video = false, p.audioOnly = true;
    else if (name == AVAssetExportPresetPassthrough)
        p.passthrough = true;
    else
        return std::nullopt;
    return p;
}

// The size fitted into the preset's box (matched to the picture's orientation), never enlarged, even.
std::pair<int, int> fitSize(double w, double h, const PresetInfo& p) {
    // For a 640x360 box, 1440x1080 gives min(1, 0.444, 0.333), so 480x360. A portrait 1080x1920
    // turns the box to 360x640 and fills it. The 1.0 in the minimum is what prevents enlarging.
    double s = 1;
    if (p.boxLong > 0) {
        const bool landscape = w >= h;
        const double bw = landscape ? p.boxLong : p.boxShort, bh = landscape ? p.boxShort : p.boxLong;
        s = std::min({1.0, bw / w, bh / h});
    }
    int ow = static_cast<int>(std::lround(w * s)), oh = static_cast<int>(std::lround(h * s));
    // Just a reduced picture is brought to even sides, by clearing the lowest bit (427 becomes
    // 426). One that already fits keeps its size, odd or not.
    if (s < 1) ow &= ~1, oh &= ~1;
    return {std::max(2, ow), std::max(2, oh)};
}

// A piece of source time and where it sits on the output timeline. The strong asset pointer keeps
// the source alive while it is read, since a track refers to its asset weakly.
struct Segment {
    AVAssetPtr asset;
    AVAssetTrackPtr source;
    CMTimeRange sourceRange;
    CMTimeRange targetRange;
};

// Composition tracks give their non-empty segments, so gaps are times that no segment covers. A
// file track gives one segment moved to start at zero, even if its own time range starts later. A
// null track gives an empty list, which callers must check before building a source from it.
std::vector<Segment> segmentsOf(const AVAssetTrackPtr& track) {
    std::vector<Segment> out;
    if (auto comp = std::dynamic_pointer_cast<AVMutableCompositionTrack>(track)) {
        for (const auto& s : comp->segments())
            if (!s.isEmpty()) out.push_back({s.sourceAsset, s.sourceTrack, s.sourceRange, s.targetRange});
    } else if (track) {
        out.push_back(
            {track->asset.lock(), track, track->timeRange, {kCMTimeZero, track->timeRange.duration}});
    }
    return out;
}

// Frames of one track over the output timeline: the frame showing at a time, decoded in order.
class FrameSource {
public:
    explicit FrameSource(std::vector<Segment> segments) : segments_(std::move(segments)) {}

    // The picture shown at composition time t, or nullptr when the track shows nothing there.
    CGImageRef frameAt(CMTime t) {
        // The scan does not stop at the first match, so where segments overlap the last one in the
        // list wins.
        const Segment* seg = nullptr;
        std::size_t index = 0;
        for (std::size_t i = 0; i < segments_.size(); ++i)
            if (CMTimeRangeContainsTime(segments_[i].targetRange, t)) seg = &segments_[i], index = i;
        if (!seg) return nullptr;
        // A segment that takes source time from 10 s and sits at 4 s answers t = 5 s with source
        // time 11 s.
        const CMTime sourceTime =
            CMTimeAdd(seg->sourceRange.start, CMTimeSubtract(t, seg->targetRange.start));
        // A reader goes forward only, so a step back in time or a change of segment needs a new
        // one. Asking for the same time twice does not reopen, which lets several layers share one
        // source.
        if (!reader_ || index != segmentIndex_ || CMTimeCompare(sourceTime, lastAsked_) < 0) open(index);
        lastAsked_ = sourceTime;
        // Move on while the next frame starts at or before the time.
        while (true) {
            // next_ is a one-frame lookahead. With frames at 0, 0.04 and 0.08 s and a request for
            // 0.05 s, the loop takes 0, then 0.04, and leaves 0.08 waiting in next_ for a later
            // call.
            if (!next_) next_ = output_ ? output_->copyNextSampleBuffer() : nullptr;
            // At the end of the samples current_ is kept, so the last frame goes on showing until
            // the segment ends.
            if (!next_) break;
            // Without a current frame the next one is accepted even if it starts late, so a
            // segment whose first frame comes slightly after its start shows that frame instead of
            // nothing.
            if (current_ && CMTimeCompare(next_->presentationTimeStamp, sourceTime) > 0) break;
            current_ = std::move(next_);
            currentImage_ = nullptr;
            if (CMTimeCompare(current_->presentationTimeStamp, sourceTime) > 0)
                break;  // first frame after the time
        }
        if (!current_) return nullptr;
        // The conversion is done once per decoded frame and kept while the frame is repeated, for
        // example when the output rate is higher than the source's.
        if (!currentImage_) currentImage_ = current_->imageBuffer->asCGImage();
        return currentImage_;
    }

    const AVAssetTrackPtr& track() const { return segments_.front().source; }

private:
    void open(std::size_t index) {
        segmentIndex_ = index;
        // Frames of the previous segment must go first, or frameAt() could show one of them at the
        // new segment's start.
        current_ = next_ = nullptr;
        currentImage_ = nullptr;
        const Segment& seg = segments_[index];
        reader_ = seg.asset ? AVAssetReader::assetReaderWithAsset(seg.asset) : nullptr;
        output_ = nullptr;
        if (!reader_) return;
        reader_->timeRange = seg.sourceRange;
        output_ = AVAssetReaderTrackOutput::assetReaderTrackOutputWithTrack(
            seg.source, AVOutputSettings::pixelFormat(kCVPixelFormatType_32BGRA));
        reader_->addOutput(output_);
        // reader_ stays set when the start fails. frameAt() then sees this segment as open with no
        // output and returns nullptr, instead of trying to start it again for each output frame.
        if (!reader_->startReading()) output_ = nullptr;
    }

    std::vector<Segment> segments_;
    std::size_t segmentIndex_ = 0;
    AVAssetReaderPtr reader_;
    AVAssetReaderTrackOutputPtr output_;
    CMSampleBufferRef current_, next_;
    CGImageRef currentImage_;
    // Kept in source time, not composition time, so it is comparable only within the segment that
    // segmentIndex_ names.
    CMTime lastAsked_ = kCMTimeZero;
};

// Sound of one track over the output timeline at the mix rate, silence where it has none. Read in
// order: each call continues where the previous one ended.
class AudioSource {
public:
    AudioSource(std::vector<Segment> segments, float volume)
        : segments_(std::move(segments)), volume_(volume) {
        // fetch() walks the segments once and does not go back, so they must be in timeline order.
        std::sort(segments_.begin(), segments_.end(), [](const Segment& a, const Segment& b) {
            return CMTimeCompare(a.targetRange.start, b.targetRange.start) < 0;
        });
    }

    // Adds output frames [position, position + frames) into mix (interleaved stereo).
    void mixInto(std::vector<float>& mix, long position, long frames) {
        // Works through the block by adding what pending_ covers, jumping over silence, and
        // fetching when pending_ is used up. With pending sound at frames 1000 to 2024 and a block
        // from 0, p jumps to 1000, that run is added, and fetch(2024) follows. Silence needs no
        // writing because the caller's buffer starts at zero and may already hold other tracks.
        long p = position;
        const long end = position + frames;
        while (p < end) {
            const long pendingEnd = pendingStart_ + pendingFrames();
            if (!pending_.empty() && pendingEnd > p) {
                if (pendingStart_ > p) {  // silence until the next sound
                    // Stopping at the block's end leaves a later sound in pending_ for the next
                    // call.
                    p = std::min(end, pendingStart_);
                    continue;
                }
                const long to = std::min(end, pendingEnd);
                // The two buffers start at different frames, hence the two offsets. For f = 4100
                // with position 4096 and pendingStart_ 4000, sample 200 of pending_ is added to
                // mix element 8. The sum may pass 1.0; run() clamps it after the last track.
                for (long f = p; f < to; ++f)
                    for (int c = 0; c < kMixChannels; ++c)
                        mix[static_cast<std::size_t>((f - position) * kMixChannels + c)] +=
                            volume_ *
                            pending_[static_cast<std::size_t>((f - pendingStart_) * kMixChannels + c)];
                p = to;
                continue;
            }
            if (!fetch(p)) break;
        }
    }

private:
    static long toFrames(CMTime t) { return static_cast<long>(std::llround(CMTimeGetSeconds(t) * kMixRate)); }
    long pendingFrames() const { return static_cast<long>(pending_.size() / kMixChannels); }

    // Loads the next run of samples that ends after p; false when the track has no more sound.
    bool fetch(long p) {
        // A true result promises pending sound that reaches past p. mixInto() relies on this to
        // advance, as it would otherwise call again for the same p. Buffers that end at or before
        // p are dropped and the loop reads on.
        while (index_ < segments_.size()) {
            const Segment& seg = segments_[index_];
            const long segStart = toFrames(seg.targetRange.start);
            const long segEnd = segStart + toFrames(seg.targetRange.duration);
            // When the export starts late in the timeline, segments that ended earlier are passed
            // over without opening a reader.
            if (segEnd <= p) {
                next();
                continue;
            }
            // A segment that cannot be opened is left silent and does not fail the export.
            if (!output_ && !open()) {
                next();
                continue;
            }
            auto sample = output_->copyNextSampleBuffer();
            if (!sample) {
                next();
                continue;
            }
            // Buffer times are source times. In a segment placed at 2 s that takes sound from 10
            // s, a buffer at 10.5 s starts at 88200 + 22050 = 110250. A buffer without a time
            // follows the previous run, so this must be worked out before pending_ is replaced.
            long start = CMTIME_IS_NUMERIC(sample->presentationTimeStamp)
                             ? segStart + toFrames(CMTimeSubtract(sample->presentationTimeStamp,
                                                                  seg.sourceRange.start))
                             : pendingStart_ + pendingFrames();
            pending_ = std::move(sample->audioSamples);
            // Cuts sound from before the segment. With segStart 88200 and 1024 frames from 87900,
            // 300 frames go and 724 remain, starting at 88200. The minimum keeps the erase inside
            // a buffer that lies wholly before the segment.
            if (start < segStart) {
                const long cut = std::min(pendingFrames(), segStart - start);
                pending_.erase(pending_.begin(), pending_.begin() + cut * kMixChannels);
                start += cut;
            }
            pendingStart_ = start;
            // Cuts sound past the segment's end so that it does not run into the next one. With
            // segEnd 90000 and a start of 89500, 500 frames stay, which is 1000 floats.
            if (pendingStart_ + pendingFrames() > segEnd)
                pending_.resize(
                    static_cast<std::size_t>(std::max(0L, segEnd - pendingStart_) * kMixChannels));
            if (!pending_.empty() && pendingStart_ + pendingFrames() > p) return true;
        }
        return false;
    }

    bool open() {
        const Segment& seg = segments_[index_];
        reader_ = seg.asset ? AVAssetReader::assetReaderWithAsset(seg.asset) : nullptr;
        if (!reader_) return false;
        reader_->timeRange = seg.sourceRange;
        output_ = AVAssetReaderTrackOutput::assetReaderTrackOutputWithTrack(
            seg.source, AVOutputSettings::linearPCM(kMixRate, kMixChannels));
        reader_->addOutput(output_);
        if (!reader_->startReading()) {
            // fetch() takes a set output_ to mean that the segment is open, so a failed start must
            // clear it.
            output_ = nullptr;
            return false;
        }
        return true;
    }

    // Clearing output_ makes fetch() open the segment now at index_. pending_ is left alone,
    // because its end is where a buffer without a time would be placed.
    void next() {
        ++index_;
        reader_ = nullptr;
        output_ = nullptr;
    }

    std::vector<Segment> segments_;
    float volume_;
    std::size_t index_ = 0;
    AVAssetReaderPtr reader_;
    AVAssetReaderTrackOutputPtr output_;
    std::vector<float> pending_;
    // The output frame of the first sample in pending_, which covers frames up to pendingStart_ +
    // pendingFrames().
    long pendingStart_ = 0;
};

void fillRect(cairo_t* cr, const CGRect& r, const float rgba[4]) {
    if (rgba[3] <= 0) return;
    cairo_set_source_rgba(cr, rgba[0], rgba[1], rgba[2], rgba[3]);
    cairo_rectangle(cr, r.origin.x, r.origin.y, r.size.width, r.size.height);
    cairo_fill(cr);
}

// Draws a layer tree; video layers show `video`.
void drawLayer(cairo_t* cr, const AVCompositionLayer& layer, const CGImageRef& video) {
    cairo_save(cr);
    // Moves the origin to the layer's corner, so frames of sublayers are relative to their parent.
    cairo_translate(cr, layer.frame.origin.x, layer.frame.origin.y);
    const double w = layer.frame.size.width, h = layer.frame.size.height;
    // The clip has to be set before drawing and lasts until the final restore, so it also cuts
    // sublayers. Video layers need it because an aspect-filled picture overflows the frame.
    if (layer.masksToBounds || layer.isVideoLayer) {
        cairo_rectangle(cr, 0, 0, w, h);
        cairo_clip(cr);
    }
    fillRect(cr, {{0, 0}, {w, h}}, layer.backgroundColor);
    if (layer.isVideoLayer && video && w > 0 && h > 0) {
        const double vw = video->width(), vh = video->height();
        double sx = w / vw, sy = h / vh;
        double ox = 0, oy = 0;
        // Takes the larger scale and centres the overflow. A 1920x1080 picture in a 1080x1080
        // layer has scales 0.5625 and 1, so it is drawn at 1 with ox = -420. Without aspectFill
        // the picture is stretched to the frame.
        if (layer.aspectFill) {
            sx = sy = std::max(sx, sy);
            ox = (w - vw * sx) / 2, oy = (h - vh * sy) / 2;
        }
        cairo_save(cr);
        cairo_translate(cr, ox, oy);
        cairo_scale(cr, sx, sy);
        cairo_set_source_surface(cr, video->surface(), 0, 0);
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
        cairo_paint(cr);
        // Drops the picture's scale and offset before the sublayers, which are placed in the
        // layer's own coordinates and painted on top.
        cairo_restore(cr);
    }
    for (const auto& sub : layer.sublayers)
        if (sub) drawLayer(cr, *sub, video);
    cairo_restore(cr);
}

}  // namespace

AVAssetExportSession::AVAssetExportSession(AVAssetPtr asset, std::string preset)
    : asset_(std::move(asset)), preset_(std::move(preset)) {}

AVAssetExportSession::~AVAssetExportSession() = default;

AVAssetExportSessionPtr AVAssetExportSession::exportSessionWithAsset(const AVAssetPtr& asset,
                                                                     const std::string& presetName) {
    if (!asset || !presetInfo(presetName)) return nullptr;
    return std::make_shared<AVAssetExportSession>(asset, presetName);
}

std::vector<std::string> AVAssetExportSession::allExportPresets() {
    return {
        AVAssetExportPresetLowQuality, AVAssetExportPresetMediumQuality, AVAssetExportPresetHighestQuality,
        AVAssetExportPreset640x480,    AVAssetExportPreset960x540,       AVAssetExportPreset1280x720,
        AVAssetExportPreset1920x1080,  AVAssetExportPresetAppleM4A,      AVAssetExportPresetPassthrough};
}

std::vector<AVFileType> AVAssetExportSession::supportedFileTypes() const {
    auto p = presetInfo(preset_);
    if (!p) return {};
    if (p->audioOnly)
        return asset_->tracksWithMediaType(AVMediaTypeAudio).empty()
                   ? std::vector<AVFileType>{}
                   : std::vector<AVFileType>{AVFileTypeAppleM4A};
    return {AVFileTypeQuickTimeMovie, AVFileTypeMPEG4};
}

void AVAssetExportSession::exportAsynchronouslyWithCompletionHandler(std::function<void()> handler) {
    {
        // Checking and changing the status under one lock lets a session start once. A later call
        // returns here, and its handler is neither stored nor called.
        std::lock_guard<std::mutex> lock(mutex_);
        if (status_ != AVAssetExportSessionStatus::Unknown) return;
        status_ = AVAssetExportSessionStatus::Waiting;
        handler_ = std::move(handler);
    }
    // The captured pointer keeps the session alive until the detached thread ends, even if the
    // caller lets go of it. The session must therefore be owned by a shared_ptr.
    auto self = shared_from_this();
    std::thread([self] { self->run(); }).detach();
}

void AVAssetExportSession::cancelExport() {
    // Just raises a flag. run() checks it between samples, cancels the writer and sets the
    // Cancelled status, so the status changes some time after this returns.
    cancelled_ = true;
}

AVAssetExportSessionStatus AVAssetExportSession::status() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return status_;
}

std::optional<NSError> AVAssetExportSession::error() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return error_;
}

float AVAssetExportSession::progress() const {
    return progress_.load();
}

void AVAssetExportSession::finish(AVAssetExportSessionStatus status, std::optional<NSError> error) {
    // The handler is moved out under the lock and called after it is released. It runs on the
    // export thread and may ask for status() or error(), which take the same mutex and would
    // deadlock if it were still held.
    std::function<void()> handler;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        status_ = status;
        error_ = std::move(error);
        handler = std::move(handler_);
        handler_ = nullptr;
    }
    if (status == AVAssetExportSessionStatus::Completed) progress_ = 1.0f;
    if (handler) handler();
}

void AVAssetExportSession::run() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        status_ = AVAssetExportSessionStatus::Exporting;
    }
    auto failWith = [&](long code, const std::string& text) {
        finish(AVAssetExportSessionStatus::Failed, avf::makeError(code, text));
    };
    // exportSessionWithAsset() refuses names that presetInfo() does not know, so a session made
    // there has a value to dereference.
    const auto preset = *presetInfo(preset_);
    const std::string path = AVFilePathFromURL(outputURL);
    if (path.empty()) return failWith(AVErrorFileWriteFailed, "no output URL");
    const auto types = supportedFileTypes();
    if (std::find(types.begin(), types.end(), outputFileType) == types.end())
        return failWith(AVErrorFileFormatNotRecognized, "the output file type is not supported");
    if (!asset_->isReadable()) return failWith(AVErrorFileFailedToParse, "the asset cannot be read");

    // The exported range.
    CMTime rangeStart = CMTIME_IS_NUMERIC(timeRange.start) ? timeRange.start : kCMTimeZero;
    // The range is cut to the asset: for a 10 s asset, a range from 8 s lasting 5 s ends at 10 s
    // and exports 2 s. A duration that is not numeric means up to the asset's end.
    CMTime rangeEnd = asset_->duration();
    if (CMTIME_IS_NUMERIC(timeRange.duration))
        rangeEnd = CMTimeMinimum(rangeEnd, CMTimeAdd(rangeStart, timeRange.duration));
    const double duration = CMTimeGetSeconds(CMTimeSubtract(rangeEnd, rangeStart));
    // Written as a negated comparison so that NaN is refused too; duration <= 0 would let it
    // through.
    if (!(duration > 0)) return failWith(AVErrorNoDataCaptured, "nothing to export");

    auto writer = AVAssetWriter::assetWriterWithURL(path, outputFileType);
    if (!writer) return failWith(AVErrorFileWriteFailed, "cannot write the output");
    writer->shouldOptimizeForNetworkUse = shouldOptimizeForNetworkUse;
    writer->fileLengthLimit = fileLengthLimit;

    auto videoTracks = asset_->tracksWithMediaType(AVMediaTypeVideo);
    auto audioTracks = asset_->tracksWithMediaType(AVMediaTypeAudio);

    if (preset.passthrough) {
        // Samples copied unchanged, file assets only.
        if (std::dynamic_pointer_cast<AVMutableComposition>(asset_))
            return failWith(AVErrorOperationNotAllowed, "passthrough needs a file asset");
        auto reader = AVAssetReader::assetReaderWithAsset(asset_);
        if (!reader) return failWith(AVErrorFileFailedToParse, "the asset cannot be read");
        reader->timeRange = {rangeStart, CMTimeSubtract(rangeEnd, rangeStart)};
        std::vector<std::pair<AVAssetReaderTrackOutputPtr, AVAssetWriterInputPtr>> pairs;
        for (const auto& t : asset_->tracks()) {
            if (t->mediaType != AVMediaTypeVideo && t->mediaType != AVMediaTypeAudio) continue;
            auto out = AVAssetReaderTrackOutput::assetReaderTrackOutputWithTrack(t, std::nullopt);
            auto in = AVAssetWriterInput::assetWriterInputWithMediaType(
                t->mediaType, std::nullopt,
                t->formatDescriptions.empty() ? nullptr : t->formatDescriptions.front());
            // The copied samples hold the unrotated picture, so the rotation has to travel as the
            // track's transform.
            in->transform = t->preferredTransform;
            // Both sides are asked before either is changed, so reader outputs and writer inputs
            // stay in pairs. A track that one side refuses is left out of the file.
            if (!reader->canAddOutput(out) || !writer->canAddInput(in)) continue;
            reader->addOutput(out);
            writer->addInput(in);
            pairs.push_back({out, in});
        }
        if (pairs.empty()) return failWith(AVErrorNoDataCaptured, "nothing to export");
        if (!writer->startWriting() || !reader->startReading())
            return failWith(AVErrorExportFailed,
                            writer->error() ? writer->error()->localizedDescription : "cannot start");
        // Copied samples keep their source times, so the session starts at the range's start. The
        // encoding path stamps its samples from zero and starts its session there.
        writer->startSessionAtSourceTime(rangeStart);
        for (auto& [out, in] : pairs) {
            while (auto s = out->copyNextSampleBuffer()) {
                // This leaves the inner loop only. Remaining tracks still run, but stop after
                // reading at most one sample, and the flag is handled after the loop.
                if (cancelled_) break;
                if (!in->appendSampleBuffer(s)) break;
            }
            in->markAsFinished();
        }
        if (cancelled_) {
            writer->cancelWriting();
            return finish(AVAssetExportSessionStatus::Cancelled,
                          avf::makeError(AVErrorOperationInterrupted, "cancelled"));
        }
        if (!writer->finishWriting())
            return failWith(AVErrorExportFailed,
                            writer->error() ? writer->error()->localizedDescription : "export failed");
        return finish(AVAssetExportSessionStatus::Completed, std::nullopt);
    }

    // --- Picture ---
    const bool withVideo = preset.video && (!videoTracks.empty() || videoComposition);
    std::vector<std::shared_ptr<FrameSource>> sources;  // by composition track
    std::map<CMPersistentTrackID, std::shared_ptr<FrameSource>> byTrack;
    int outW = 0, outH = 0, renderW = 0, renderH = 0;
    CMTime frameStep = kCMTimeInvalid;
    CGAffineTransform outputTransform = CGAffineTransformIdentity;
    if (withVideo) {
        if (videoComposition) {
            // A composition that fails validation is still exported if its render size and frame
            // duration are usable, since the code below cannot work without those two.
            if (!videoComposition->isValidForAsset(asset_, {rangeStart, CMTimeSubtract(rangeEnd, rangeStart)},
                                                   nullptr) &&
                (videoComposition->renderSize.width < 1 || videoComposition->renderSize.height < 1 ||
                 !CMTIME_IS_NUMERIC(videoComposition->frameDuration)))
                return failWith(AVErrorInvalidVideoComposition, "the video composition is not valid");
            renderW = static_cast<int>(std::lround(videoComposition->renderSize.width));
            renderH = static_cast<int>(std::lround(videoComposition->renderSize.height));
            frameStep = videoComposition->frameDuration;
            // Tracks with the same edits share one decoder.
            std::map<std::string, std::shared_ptr<FrameSource>> shared;
            for (const auto& t : videoTracks) {
                auto segs = segmentsOf(t);
                if (segs.empty()) continue;
                std::string key;
                for (const auto& s : segs)
                    key += s.source->sourcePath + "#" + std::to_string(s.source->streamIndex) + "@" +
                           std::to_string(CMTimeGetSeconds(s.sourceRange.start)) + "+" +
                           std::to_string(CMTimeGetSeconds(s.sourceRange.duration)) + ">" +
                           std::to_string(CMTimeGetSeconds(s.targetRange.start)) + ";";
                auto& src = shared[key];
                if (!src) src = std::make_shared<FrameSource>(segs);
                byTrack[t->trackID] = src;
            }
        } else {
            if (segmentsOf(videoTracks.front()).empty())
                return failWith(AVErrorNoDataCaptured, "the video track is empty");
            byTrack[videoTracks.front()->trackID] =
                std::make_shared<FrameSource>(segmentsOf(videoTracks.front()));
            renderW = static_cast<int>(std::lround(videoTracks.front()->naturalSize.width));
            renderH = static_cast<int>(std::lround(videoTracks.front()->naturalSize.height));
            // Without a video composition the frames are encoded unrotated and the rotation is
            // stored with the track. With one, the layer transforms are drawn into the picture and
            // this stays identity.
            outputTransform = videoTracks.front()->preferredTransform;
            const float fps =
                videoTracks.front()->nominalFrameRate > 0 ? videoTracks.front()->nominalFrameRate : 30;
            // At 30 frames per second the step is 20000/600000 s; the fine scale also holds rates
            // such as 29.97 closely.
            frameStep = CMTimeMakeWithSeconds(1.0 / fps, 600000);
        }
        if (renderW < 1 || renderH < 1) return failWith(AVErrorInvalidVideoComposition, "zero render size");
        // Frames are drawn at the render size and appended at that size; the output size is given
        // to the encoder settings.
        std::tie(outW, outH) = fitSize(renderW, renderH, preset);
        AVOutputSettings settings = AVOutputSettings::videoH264(outW, outH);
        settings.crf = preset.crf;
        settings.expectedSourceFrameRate = 1.0 / CMTimeGetSeconds(frameStep);
        auto videoInput = AVAssetWriterInput::assetWriterInputWithMediaType(AVMediaTypeVideo, settings);
        videoInput->transform = outputTransform;
        if (!writer->canAddInput(videoInput))
            return failWith(AVErrorExportFailed, "cannot encode the picture");
        writer->addInput(videoInput);
    }

    // --- Sound ---
    std::vector<std::unique_ptr<AudioSource>> audioSources;
    for (const auto& t : audioTracks) {
        auto segs = segmentsOf(t);
        if (segs.empty()) continue;
        float volume = 1.0f;
        // The volume is read once, at the start of the range, and applies to the track's whole
        // export. If several parameters name the track, the last one wins.
        if (audioMix)
            for (const auto& p : audioMix->inputParameters)
                if (p && p->trackID == t->trackID) volume = p->volumeAtTime(rangeStart);
        audioSources.push_back(std::make_unique<AudioSource>(std::move(segs), volume));
    }
    AVAssetWriterInputPtr audioInput;
    if (!audioSources.empty()) {
        audioInput = AVAssetWriterInput::assetWriterInputWithMediaType(
            AVMediaTypeAudio, AVOutputSettings::audioAAC(kMixRate, kMixChannels));
        writer->addInput(audioInput);
    }
    if (writer->inputs().empty()) return failWith(AVErrorNoDataCaptured, "nothing to export");
    if (!writer->startWriting())
        return failWith(AVErrorExportFailed,
                        writer->error() ? writer->error()->localizedDescription : "cannot write");
    writer->startSessionAtSourceTime(kCMTimeZero);
    AVAssetWriterInputPtr videoInput;
    for (const auto& in : writer->inputs())
        if (in->mediaType() == AVMediaTypeVideo) videoInput = in;

    // Feed picture and sound in time order.
    const long totalAudio = static_cast<long>(std::llround(duration * kMixRate));
    long audioPos = 0;
    long frameIndex = 0;
    const double step = withVideo ? CMTimeGetSeconds(frameStep) : 0;
    bool videoDone = !withVideo, audioDone = !audioInput;
    CGImageRef canvas = withVideo ? CGImage::create(renderW, renderH) : nullptr;
    const auto animationTool = videoComposition ? videoComposition->animationTool : nullptr;
    CGImageRef post =
        animationTool && animationTool->parentLayer ? CGImage::create(renderW, renderH) : nullptr;
    bool failed = false;
    // Whether any frame of a source picture was had: a picture that yields none fails the export
    // rather than leaving a file of sound alone or of a background alone.
    bool anyPicture = false;
    // The stream that is behind goes next, and the picture goes first on a tie. At 30 frames per
    // second, frame 0 is followed by 4096 sound frames (0.093 s), then frames 1 and 2, then sound
    // again because frame 3 is due at 0.1 s.
    while (!(videoDone && audioDone) && !failed) {
        if (cancelled_) break;
        // Reaching the length limit is not an error: the loop ends and the shorter file is
        // finished as usual.
        if (writer->reachedFileLengthLimit()) break;
        // The huge value makes a finished stream lose the comparison, so the other one is fed
        // until it ends too.
        const double videoTime = videoDone ? 1e300 : frameIndex * step;
        const double audioTime = audioDone ? 1e300 : static_cast<double>(audioPos) / kMixRate;
        if (videoTime <= audioTime) {
            // The end of the range is excluded, with a small margin for rounding. Two seconds at
            // 30 frames per second write frames 0 to 59; frame 60, due at 2.0 s, ends the picture.
            if (videoTime >= duration - 1e-9) {
                videoDone = true;
                videoInput->markAsFinished();
                continue;
            }
            // Sources and instructions are asked in the asset's time, while the appended samples
            // are stamped with videoTime, which counts from zero.
            const CMTime t = CMTimeAdd(rangeStart, CMTimeMakeWithSeconds(videoTime, 600000));
            CGImageRef frame;
            if (videoComposition) {
                const AVMutableVideoCompositionInstruction* instruction = nullptr;
                for (const auto& in : videoComposition->instructions)
                    if (in && CMTimeRangeContainsTime(in->timeRange, t)) instruction = in.get();
                cairo_t* cr = cairo_create(canvas->surface());
                cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
                const float black[4] = {0, 0, 0, 1};
                fillRect(cr, {{0, 0}, {double(renderW), double(renderH)}},
                         instruction ? instruction->backgroundColor : black);
                cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
                if (instruction) {
                    // The first layer instruction is on top: draw from the last.
                    for (auto it = instruction->layerInstructions.rbegin();
                         it != instruction->layerInstructions.rend(); ++it) {
                        const auto& layer = *it;
                        if (!layer) continue;
                        auto src = byTrack.find(layer->trackID);
                        if (src == byTrack.end()) continue;
                        // The frame is fetched before the opacity is looked at, so a layer that is
                        // fully transparent still counts as a decoded picture and does not trip
                        // the check after the loop.
                        CGImageRef image = src->second->frameAt(t);
                        const float opacity = layer->opacityAtTime(t);
                        if (image) anyPicture = true;
                        if (!image || opacity <= 0) continue;
                        const CGAffineTransform m = layer->transformAtTime(t);
                        cairo_save(cr);
                        cairo_matrix_t cm;
                        // Both matrices use the same order, x' = a*x + c*y + tx and y' = b*x + d*y
                        // + ty, so the values pass straight across.
                        cairo_matrix_init(&cm, m.a, m.b, m.c, m.d, m.tx, m.ty);
                        cairo_transform(cr, &cm);
                        cairo_set_source_surface(cr, image->surface(), 0, 0);
                        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
                        cairo_paint_with_alpha(cr, opacity);
                        cairo_restore(cr);
                    }
                }
                cairo_destroy(cr);
                cairo_surface_flush(canvas->surface());
                frame = canvas;
                if (post) {
                    cairo_t* pc = cairo_create(post->surface());
                    // The post surface is reused, so SOURCE replaces the previous frame with
                    // opaque black before the layers are blended over it.
                    cairo_set_operator(pc, CAIRO_OPERATOR_SOURCE);
                    cairo_set_source_rgba(pc, 0, 0, 0, 1);
                    cairo_paint(pc);
                    cairo_set_operator(pc, CAIRO_OPERATOR_OVER);
                    drawLayer(pc, *animationTool->parentLayer, canvas);
                    cairo_destroy(pc);
                    cairo_surface_flush(post->surface());
                    frame = post;
                }
            } else {
                // Without a video composition the map holds one entry, the first video track.
                frame = byTrack.begin()->second->frameAt(t);
                if (frame) anyPicture = true;
            }
            // A time without a picture appends nothing, but frameIndex still advances, so later
            // frames keep their proper times. Canvas and post are copied because the next frame is
            // drawn into the same surfaces.
            if (frame) {
                // Each appended buffer must keep its pixels: the writer converts it later.
                auto pixels = CVPixelBuffer::wrap(frame == canvas || frame == post ? frame->copy() : frame);
                if (!videoInput->appendSampleBuffer(CMSampleBuffer::withImageBuffer(
                        pixels, CMTimeMakeWithSeconds(videoTime, 600000), frameStep)))
                    failed = !writer->reachedFileLengthLimit();
            }
            ++frameIndex;
            progress_ = static_cast<float>(std::min(1.0, videoTime / duration));
        } else {
            if (audioPos >= totalAudio) {
                audioDone = true;
                audioInput->markAsFinished();
                continue;
            }
            // The last block is shorter: 2.5 s is 110250 frames, which makes 26 blocks of 4096 and
            // one of 3754.
            const long n = std::min<long>(4096, totalAudio - audioPos);
            std::vector<float> mix(static_cast<std::size_t>(n * kMixChannels), 0.0f);
            // Output counts from zero but the sources count from the timeline's start. For a range
            // from 2 s, the first block is read at frame 88200.
            const long sourcePos =
                audioPos + static_cast<long>(std::llround(CMTimeGetSeconds(rangeStart) * kMixRate));
            for (auto& src : audioSources) src->mixInto(mix, sourcePos, n);
            // Tracks are summed, so two at 0.7 reach 1.4 and are limited to full scale here.
            for (float& v : mix) v = std::clamp(v, -1.0f, 1.0f);
            if (!audioInput->appendSampleBuffer(CMSampleBuffer::withAudio(
                    std::move(mix), kMixRate, kMixChannels, CMTimeMake(audioPos, kMixRate))))
                failed = !writer->reachedFileLengthLimit();
            audioPos += n;
            if (!withVideo) progress_ = static_cast<float>(static_cast<double>(audioPos) / totalAudio);
        }
    }
    if (cancelled_) {
        writer->cancelWriting();
        return finish(AVAssetExportSessionStatus::Cancelled,
                      avf::makeError(AVErrorOperationInterrupted, "cancelled"));
    }
    // With no source tracks at all, a composition may consist of backgrounds alone, so an empty
    // byTrack is let through. A file that hit its length limit is also exempt, as the loop may
    // have stopped before a frame was asked for.
    if (!failed && withVideo && !byTrack.empty() && !anyPicture && !writer->reachedFileLengthLimit()) {
        writer->cancelWriting();
        return failWith(AVErrorDecodeFailed, "no frame of the picture could be decoded");
    }
    // After a failed append the writer is not asked to finish; its own error text is reported if
    // it has one.
    if (failed || !writer->finishWriting())
        return failWith(AVErrorExportFailed,
                        writer->error() ? writer->error()->localizedDescription : "export failed");
    finish(AVAssetExportSessionStatus::Completed, std::nullopt);
}
