/*
 * Turns moments of a movie file into upright, size-limited images. copyCGImageAtTime opens a
 * demuxer and decoder of its own on every call, seeks back to a key frame, decodes forward until a
 * frame qualifies, and hands the converted picture to finishImage for cropping, rotation and
 * scaling. imageFromPixelBuffer joins that path at the conversion step, for a frame decoded
 * elsewhere. The asynchronous variant repeats the synchronous call for each time on a background
 * queue; its only link with cancelAllCGImageGeneration is a shared flag.
 */
#include "AVFoundation/AVAssetImageGenerator.hpp"

#include <cmath>

#include "AVFoundation/AVError.hpp"
#include "AVFoundation/FFmpegSupport.hpp"
#include "Foundation/DispatchQueue.hpp"

namespace {

// Local to one copyCGImageAtTime call, so each early return frees whatever was opened so far.
struct Decoder {
    avf::InputFormatPtr fmt;
    avf::CodecContextPtr dec;  // freed before the input
};

// The image upright (the transform applied, moved back to the origin) and fitted into maximumSize.
CGImageRef finishImage(CGImageRef image, const AVAssetTrack& track, bool applyTransform, CGSize maximumSize) {
    // A picture encoded at an even size shows only its natural size.
    const int naturalW = static_cast<int>(std::lround(track.naturalSize.width));
    const int naturalH = static_cast<int>(std::lround(track.naturalSize.height));
    int w = image->width(), h = image->height();
    // Runs before the track's transform, because the natural size is measured in unrotated pixels.
    // A 406x720 picture with a natural size of 405x720 loses one column; the identity transform
    // keeps the rest unscaled. A natural size larger than the picture on either side changes
    // nothing.
    if (naturalW > 0 && naturalH > 0 && naturalW <= w && naturalH <= h && (naturalW < w || naturalH < h)) {
        image = avf::transformImage(image, CGAffineTransformIdentity, naturalW, naturalH);
        w = naturalW, h = naturalH;
    }
    CGAffineTransform t = CGAffineTransformIdentity;
    if (applyTransform) t = track.preferredTransform;
    // A quarter turn of 1920x1080 can put the bounds at x = -1080 with a size of 1080x1920; the
    // translation by +1080 then brings the picture back to the origin. Without it the result would
    // be drawn outside the output.
    const CGRect bounds = CGRectApplyAffineTransform(CGRectMake(0, 0, w, h), t);
    t = CGAffineTransformConcat(t, CGAffineTransformMakeTranslation(-bounds.origin.x, -bounds.origin.y));
    double outW = bounds.size.width, outH = bounds.size.height;
    if (maximumSize.width > 0 || maximumSize.height > 0) {
        // Starting from 1 means the picture is only ever shrunk, and the tighter side decides.
        // 1080x1920 in a 540x540 box gives min(0.5, 0.28125), so 303.75x540, rounded below to
        // 304x540. A side of zero sets no limit.
        double s = 1;
        if (maximumSize.width > 0) s = std::min(s, maximumSize.width / outW);
        if (maximumSize.height > 0) s = std::min(s, maximumSize.height / outH);
        if (s < 1) {
            t = CGAffineTransformConcat(t, CGAffineTransformMakeScale(s, s));
            outW *= s, outH *= s;
        }
    }
    // A very thin picture could round to zero pixels once scaled, so one pixel is the least.
    const int ow = std::max(1, static_cast<int>(std::lround(outW)));
    const int oh = std::max(1, static_cast<int>(std::lround(outH)));
    if (CGAffineTransformIsIdentity(t) && ow == w && oh == h) return image;
    return avf::transformImage(image, t, ow, oh);
}

}  // namespace

AVAssetImageGeneratorPtr AVAssetImageGenerator::assetImageGeneratorWithAsset(const AVAssetPtr& asset) {
    return std::make_shared<AVAssetImageGenerator>(asset);
}

CGImageRef AVAssetImageGenerator::copyCGImageAtTime(CMTime requestedTime, CMTime* actualTime,
                                                    NSError* error) {
    auto fail = [&](long code, const std::string& text) -> CGImageRef {
        if (error) *error = avf::makeError(code, text);
        return nullptr;
    };
    if (!asset_) return fail(AVErrorInvalidSourceMedia, "no asset");
    auto videos = asset_->tracksWithMediaType(AVMediaTypeVideo);
    if (videos.empty() || videos.front()->sourcePath.empty())
        return fail(AVErrorNoDataCaptured, "the asset has no video");
    const auto& track = *videos.front();
    // A time equal to the duration is accepted: no frame starts after it, so an exact request
    // decodes to the end and returns the last frame.
    if (!CMTIME_IS_NUMERIC(requestedTime) || CMTimeCompare(requestedTime, kCMTimeZero) < 0 ||
        CMTimeCompare(requestedTime, asset_->duration()) > 0)
        return fail(AVErrorInvalidSourceMedia, "the time lies outside the asset");

    Decoder d;
    if (avf::openInput(track.sourcePath, d.fmt) < 0 ||
        track.streamIndex >= static_cast<int>(d.fmt->nb_streams))
        return fail(AVErrorFileFailedToParse, "the file cannot be read");
    AVStream* st = d.fmt->streams[track.streamIndex];
    // Packets of the other streams are dropped in the demuxer, which saves reading sound that
    // nobody decodes.
    for (unsigned i = 0; i < d.fmt->nb_streams; ++i)
        d.fmt->streams[i]->discard =
            static_cast<int>(i) == track.streamIndex ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
    const AVCodec* codec = avcodec_find_decoder(st->codecpar->codec_id);
    if (!codec) return fail(AVErrorDecodeFailed, "no decoder");
    d.dec.reset(avcodec_alloc_context3(codec));
    avcodec_parameters_to_context(d.dec.get(), st->codecpar);
    d.dec->pkt_timebase = st->time_base;
    d.dec->thread_count = 0;
    d.dec->thread_type = FF_THREAD_FRAME | FF_THREAD_SLICE;
    avf::limitDecoderPixels(d.dec.get());
    if (avcodec_open2(d.dec.get(), codec, nullptr) < 0)
        return fail(AVErrorDecodeFailed, "cannot open the decoder");

    const std::int64_t target = avf::timeToAV(requestedTime, st->time_base);
    // Both tolerances must be zero for an exact request; one nonzero side is enough to accept a
    // window.
    const bool exact = CMTimeCompare(requestedTimeToleranceBefore, kCMTimeZero) == 0 &&
                       CMTimeCompare(requestedTimeToleranceAfter, kCMTimeZero) == 0;
    // An infinite tolerance becomes a quarter of the integer range, which leaves room to add it to
    // the target, or subtract it, without overflow.
    const std::int64_t before = CMTIME_IS_NUMERIC(requestedTimeToleranceBefore)
                                    ? avf::timeToAV(requestedTimeToleranceBefore, st->time_base)
                                    : INT64_MAX / 4;
    const std::int64_t after = CMTIME_IS_NUMERIC(requestedTimeToleranceAfter)
                                   ? avf::timeToAV(requestedTimeToleranceAfter, st->time_base)
                                   : INT64_MAX / 4;
    // Decoding has to begin at a key frame, so the seek goes to one at or before the target. With
    // infinite tolerances the first timestamped frame that comes out is accepted; an exact request
    // decodes on from there up to the target.
    av_seek_frame(d.fmt.get(), track.streamIndex, target, AVSEEK_FLAG_BACKWARD);

    avf::PacketPtr pkt(av_packet_alloc());
    avf::FramePtr frame(av_frame_alloc());
    avf::FramePtr best;  // the last frame at or before the target
    bool done = false;
    // Frames come out in presentation order, so the first one past the target ends an exact
    // search. With a target of 100 and frames at 66, 99 and 132, best becomes 66, then 99, and 132
    // stops the loop with 99 kept. With tolerances, the first frame inside the window is taken at
    // once.
    auto consider = [&]() {
        while (!done && avcodec_receive_frame(d.dec.get(), frame.get()) == 0) {
            const std::int64_t pts = frame->best_effort_timestamp;
            if (!exact && pts != AV_NOPTS_VALUE && pts >= target - before && pts <= target + after) {
                // The clone holds its own reference to the pixels, which therefore outlive the
                // unref below.
                best.reset(av_frame_clone(frame.get()));
                done = true;
            } else if (pts != AV_NOPTS_VALUE && pts > target) {
                if (!best) best.reset(av_frame_clone(frame.get()));  // nothing starts before: the first frame
                done = true;
            } else {
                // Kept as a fallback: if no frame falls inside the window, the last earlier one is
                // still returned.
                best.reset(av_frame_clone(frame.get()));
            }
            av_frame_unref(frame.get());
        }
    };
    while (!done) {
        const int r = av_read_frame(d.fmt.get(), pkt.get());
        if (r < 0) {
            // The decoder holds back frames for reordering and threading; the null packet makes it
            // release them. Without this, a target near the end would miss its frame.
            avcodec_send_packet(d.dec.get(), nullptr);
            consider();
            break;
        }
        if (pkt->stream_index == track.streamIndex) {
            avcodec_send_packet(d.dec.get(), pkt.get());
            consider();
        }
        av_packet_unref(pkt.get());
    }
    pkt.reset();
    frame.reset();
    if (!best) return fail(AVErrorDecodeFailed, "no frame could be decoded");
    // Written before the conversion, so a caller can find a time here even when the call then
    // returns nullptr.
    if (actualTime) *actualTime = avf::timeFromAV(best->best_effort_timestamp, st->time_base);
    CGImageRef image = avf::imageFromFrame(best.get());
    best.reset();
    if (!image) return fail(AVErrorDecodeFailed, "the frame could not be converted");
    return finishImage(image, track, appliesPreferredTrackTransform, maximumSize);
}

CGImageRef AVAssetImageGenerator::imageFromPixelBuffer(const CVPixelBufferRef& buffer) const {
    if (!buffer || !asset_) return nullptr;
    auto videos = asset_->tracksWithMediaType(AVMediaTypeVideo);
    if (videos.empty()) return nullptr;
    // Converted from the decoded planes as copyCGImageAtTime does, reading them only: the buffer may be
    // in a writer's hands at the same time.
    const auto& impl = buffer->impl();
    CGImageRef image = impl.frame ? avf::imageFromFrame(impl.frame.get()) : nullptr;
    // A buffer that holds no decoded frame, or one that fails to convert, falls back to a copy of
    // its image.
    if (!image && impl.image) image = impl.image->copy();
    if (!image) return nullptr;
    return finishImage(image, *videos.front(), appliesPreferredTrackTransform, maximumSize);
}

void AVAssetImageGenerator::generateCGImagesAsynchronouslyForTimes(std::vector<CMTime> requestedTimes,
                                                                   CompletionHandler handler) {
    auto self = shared_from_this();
    // The batch keeps the flag that was current when it was queued, whatever cancelled_ points to
    // later.
    auto cancelled = cancelled_;
    DispatchQueue::global()->async(
        [self, cancelled, times = std::move(requestedTimes), handler = std::move(handler)] {
            for (const CMTime& t : times) {
                // Checked between frames only: a decode under way runs to its end. The remaining
                // times still reach the handler, as Cancelled, so the number of calls matches the
                // number of times.
                if (cancelled->load()) {
                    if (handler)
                        handler(t, nullptr, kCMTimeInvalid, AVAssetImageGeneratorResult::Cancelled, nullptr);
                    continue;
                }
                NSError error;
                CMTime actual = kCMTimeInvalid;
                CGImageRef image = self->copyCGImageAtTime(t, &actual, &error);
                if (!handler) continue;
                if (image)
                    handler(t, image, actual, AVAssetImageGeneratorResult::Succeeded, nullptr);
                else
                    handler(t, nullptr, kCMTimeInvalid, AVAssetImageGeneratorResult::Failed, &error);
            }
        });
}

void AVAssetImageGenerator::cancelAllCGImageGeneration() {
    // Batches already queued hold the old flag and see it turn true; the fresh flag lets batches
    // requested afterwards run. Resetting the same flag to false instead could revive a batch that
    // had not looked at it yet.
    cancelled_->store(true);
    cancelled_ = std::make_shared<std::atomic<bool>>(false);
}
