#include "Media/QorvAssetFrameDecoder.hpp"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "AVFoundation/FFmpegHolders.hpp"
#include "AVFoundation/FFmpegSupport.hpp"
#include "Foundation/SystemLog.hpp"

struct QorvAssetFrameDecoder::Impl {
    // Freed in reverse order of declaration: the input goes last.
    avf::InputFormatPtr format;
    avf::CodecContextPtr codec;
    int stream = -1;
    AVRational timeBase{1, 1};
    std::int64_t startTime = 0;
    avf::PacketPtr packet;
    avf::FramePtr frame;
    avf::FramePtr bgra;  // padded: swscale writes whole blocks past a row's end
    avf::SwsContextPtr sws;
    avf::SwsContextPtr graySws;  // luma of frames that have no plain 8-bit luma plane
    int swsMatrix = -1;
    int swsFullRange = -1;
    bool flushed = false;
    bool ended = false;
    float lastTime = 0;

    // The next decoded frame, nullptr once the track is exhausted or unreadable.
    AVFrame* next() {
        if (ended) return nullptr;
        while (true) {
            const int r = avcodec_receive_frame(codec.get(), frame.get());
            if (r == 0) return frame.get();
            if (r != AVERROR(EAGAIN) || flushed) {
                ended = true;
                return nullptr;
            }
            while (true) {
                if (av_read_frame(format.get(), packet.get()) < 0) {
                    avcodec_send_packet(codec.get(), nullptr);
                    flushed = true;
                    break;
                }
                const bool ours = packet->stream_index == stream;
                // A damaged packet is skipped; the frames around it still come.
                const int sent = ours ? avcodec_send_packet(codec.get(), packet.get()) : -1;
                av_packet_unref(packet.get());
                if (ours && sent >= 0) break;
            }
        }
    }
};

namespace {

// Matrix of a declared colour space; BT.601 when none is declared, as swscale and the command line do.
int matrixFor(AVColorSpace space) {
    switch (space) {
        case AVCOL_SPC_BT709:
            return SWS_CS_ITU709;
        case AVCOL_SPC_FCC:
            return SWS_CS_FCC;
        case AVCOL_SPC_SMPTE240M:
            return SWS_CS_SMPTE240M;
        case AVCOL_SPC_BT2020_NCL:
        case AVCOL_SPC_BT2020_CL:
            return SWS_CS_BT2020;
        default:
            return SWS_CS_ITU601;
    }
}

}  // namespace

QorvAssetFrameDecoderPtr QorvAssetFrameDecoder::qorvAssetFrameDecoder() {
    auto decoder = std::make_shared<QorvAssetFrameDecoder>();
    decoder->dropFrames = true;
    return decoder;
}

QorvAssetFrameDecoder::QorvAssetFrameDecoder() = default;

QorvAssetFrameDecoder::~QorvAssetFrameDecoder() = default;

bool QorvAssetFrameDecoder::openForReading(const std::string& path) {
    if (isOpen_) return false;
    assetURL_ = path;
    if (!setupAsset()) {
        impl_.reset();
        return false;
    }
    prevFrameDisplayTime_ = 0;
    numTrailingNopFrames_ = 0;
    isOpen_ = true;
    isReading_ = true;
    readingFinished_ = false;
    return true;
}

bool QorvAssetFrameDecoder::setupAsset() {
    if (assetURL_.empty()) return false;
    auto impl = std::make_unique<Impl>();
    // A path that is no regular file, or a movie beyond the pixel budget, is refused here.
    if (avf::openInput(assetURL_, impl->format) < 0) return false;
    const AVCodec* decoder = nullptr;
    impl->stream = av_find_best_stream(impl->format.get(), AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
    if (impl->stream < 0 || !decoder) return false;
    AVStream* st = impl->format->streams[impl->stream];
    impl->codec.reset(avcodec_alloc_context3(decoder));
    if (!impl->codec || avcodec_parameters_to_context(impl->codec.get(), st->codecpar) < 0) return false;
    // Two frame threads keep up with the encoder the frames go to; more only add frames in flight and
    // the CPU of handing them between threads.
    impl->codec->thread_count = 2;
    impl->codec->thread_type = FF_THREAD_FRAME | FF_THREAD_SLICE;
    avf::limitDecoderPixels(impl->codec.get());
    impl->packet.reset(av_packet_alloc());
    impl->frame.reset(av_frame_alloc());
    if (!impl->packet || !impl->frame || avcodec_open2(impl->codec.get(), decoder, nullptr) < 0) {
        // The reader's status (failed) and why.
        SystemLog::write("status = 3");
        SystemLog::write("error = cannot decode " + std::string(avcodec_get_name(st->codecpar->codec_id)));
        return false;
    }
    impl->timeBase = st->time_base;
    impl->startTime = st->start_time != AV_NOPTS_VALUE ? st->start_time : 0;
    for (int i = 0; i < static_cast<int>(impl->format->nb_streams); ++i)
        if (i != impl->stream) impl->format->streams[i]->discard = AVDISCARD_ALL;

    detectedMovieSize_ =
        CGSize{static_cast<CGFloat>(st->codecpar->width), static_cast<CGFloat>(st->codecpar->height)};

    // Duration: the track's, else the container's.
    if (st->duration != AV_NOPTS_VALUE && st->duration > 0) {
        frameTime_ = CMTimeMake(st->duration * st->time_base.num, st->time_base.den);
    } else if (impl->format->duration > 0) {
        frameTime_ = CMTimeMake(impl->format->duration, AV_TIME_BASE);
    } else {
        frameTime_ = kCMTimeZero;
    }
    const float d = static_cast<float>(CMTimeGetSeconds(frameTime_));

    // 1 ÷ the track's nominal frame rate, so that the frame count and the drop and repeat decisions
    // below measure the track against the rate it is meant to play at.
    AVRational rate = avf::nominalFrameRate(st);
    if (rate.num <= 0) rate = AVRational{30, 1};
    frameDurationTime_ = CMTimeMake(rate.den, rate.num);
    frameDuration_ = 1.0f / static_cast<float>(av_q2d(rate));
    // A decoder that keeps every sample steps by the track's shortest sample spacing where the track
    // gives one, so that no two samples fall on one frame.
    if (!dropFrames) {
        const AVRational shortest = avf::minimumFrameDuration(st);
        if (shortest.num > 0 && shortest.den > 0) {
            frameDurationTime_ = CMTimeMake(shortest.num, shortest.den);
            frameDuration_ = static_cast<float>(av_q2d(shortest));
        }
    }

    const float fd = frameDuration_;
    long n = std::lround(d / fd);
    if (d - static_cast<float>(n) * fd >= 0.1f * fd) {
        SystemLog::write("durationRemainder is larger than durationTenPercent");
        n += 1;
    }
    numFrames_ = n > 0 ? static_cast<std::uint64_t>(n) : 0;
    if (lumaOnly) {
        luma_.assign(
            static_cast<std::size_t>(st->codecpar->width) * static_cast<std::size_t>(st->codecpar->height),
            0);
        if (luma_.empty()) return false;
    }
    impl_ = std::move(impl);
    return true;
}

void QorvAssetFrameDecoder::stretchLimitedLuma(const std::uint8_t* in, std::uint8_t* out, std::size_t count) {
    // round((v − 16) × 255 ÷ 219) clamped, as the RGB conversion gives a grey pixel, computed as
    // ((v − 16) × 2385 + 986) ÷ 2048 (equal for every v).
    std::size_t i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i sixteen = _mm_set1_epi8(16);
    const __m128i ones = _mm_set1_epi16(1);
    const __m128i factors = _mm_setr_epi16(2385, 986, 2385, 986, 2385, 986, 2385, 986);
    auto four = [&](__m128i x16) { return _mm_srai_epi32(_mm_madd_epi16(x16, factors), 11); };
    for (; i + 16 <= count; i += 16) {
        const __m128i x = _mm_subs_epu8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i)), sixteen);
        const __m128i lo = _mm_unpacklo_epi8(x, zero), hi = _mm_unpackhi_epi8(x, zero);
        // (x, 1) pairs against (2385, 986): x × 2385 + 986 in each 32-bit lane.
        const __m128i a = _mm_packs_epi32(four(_mm_unpacklo_epi16(lo, ones)), four(_mm_unpackhi_epi16(lo, ones)));
        const __m128i b = _mm_packs_epi32(four(_mm_unpacklo_epi16(hi, ones)), four(_mm_unpackhi_epi16(hi, ones)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(a, b));
    }
#endif
    for (; i < count; ++i) {
        const int x = std::max(0, static_cast<int>(in[i]) - 16);
        out[i] = static_cast<std::uint8_t>(std::min(255, (x * 2385 + 986) >> 11));
    }
}

bool QorvAssetFrameDecoder::drawLuma() {
    Impl& im = *impl_;
    const AVFrame* f = im.frame.get();
    const int w = static_cast<int>(detectedMovieSize_.width), h = static_cast<int>(detectedMovieSize_.height);
    if (f->width <= 0 || f->height <= 0 || w <= 0 || h <= 0) return false;
    bool full = f->color_range == AVCOL_RANGE_JPEG;
    const AVPixelFormat source = avf::plainFormat(static_cast<AVPixelFormat>(f->format), &full);
    const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(source);
    // Planar or semi-planar 8-bit YUV and grey: the first plane is the luma, read as it is.
    const bool direct = desc && !(desc->flags & AV_PIX_FMT_FLAG_RGB) &&
                        !(desc->flags & AV_PIX_FMT_FLAG_PAL) && desc->comp[0].plane == 0 &&
                        desc->comp[0].depth == 8 && desc->comp[0].step == 1 && desc->comp[0].offset == 0 &&
                        desc->comp[0].shift == 0 && f->width == w && f->height == h;
    if (direct) {
        for (int y = 0; y < h; ++y) {
            const std::uint8_t* in = f->data[0] + static_cast<std::ptrdiff_t>(y) * f->linesize[0];
            std::uint8_t* out = luma_.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(w);
            if (full)
                std::memcpy(out, in, static_cast<std::size_t>(w));
            else
                stretchLimitedLuma(in, out, static_cast<std::size_t>(w));
        }
        return true;
    }
    // Anything else (RGB, deeper samples, another size) goes through swscale to full-range grey.
    im.graySws.reset(sws_getCachedContext(im.graySws.release(), f->width, f->height, source, w, h,
                                          AV_PIX_FMT_GRAY8, SWS_BICUBIC, nullptr, nullptr, nullptr));
    if (!im.graySws) return false;
    const int* coefficients = sws_getCoefficients(matrixFor(f->colorspace));
    sws_setColorspaceDetails(im.graySws.get(), coefficients, full ? 1 : 0, coefficients, 1, 0, 1 << 16,
                             1 << 16);
    std::uint8_t* planes[4] = {luma_.data(), nullptr, nullptr, nullptr};
    int strides[4] = {w, 0, 0, 0};
    sws_scale(im.graySws.get(), f->data, f->linesize, 0, f->height, planes, strides);
    return true;
}

CVPixelBufferRef QorvAssetFrameDecoder::pixelBufferOfFrame() const {
    const AVFrame* f = impl_->frame.get();
    if (produceYUV420Buffers) return avf::pixelBuffer420vFromFrame(f);
    avf::FramePtr copy(av_frame_clone(f));  // the decoder reuses its own frame
    if (!copy) return nullptr;
    return avf::pixelBufferFromFrame(std::move(copy), kCVPixelFormatType_32BGRA);
}

bool QorvAssetFrameDecoder::drawFrame(QorvCGFrameBufferPtr& frameBuffer, const AVFrame* f) {
    Impl& im = *impl_;
    if (f->width <= 0 || f->height <= 0) return false;
    if (!frameBuffer) {
        frameBuffer = QorvCGFrameBuffer::qorvCGFrameBufferWithBppDimensions(24, f->width, f->height);
        if (!frameBuffer) return false;
    }
    if (detectedMovieSize_.width == 0)
        detectedMovieSize_ =
            CGSize{static_cast<CGFloat>(frameBuffer->width()), static_cast<CGFloat>(frameBuffer->height())};
    const int bw = static_cast<int>(frameBuffer->width()), bh = static_cast<int>(frameBuffer->height());
    // A transposed frame is converted at its own size and turned into the buffer; any other size is
    // scaled to the buffer.
    const bool transposed = f->width != f->height && f->width == bh && f->height == bw;
    const int cw = transposed ? f->width : bw, ch = transposed ? f->height : bh;

    bool full = f->color_range == AVCOL_RANGE_JPEG;
    const AVPixelFormat source = avf::plainFormat(static_cast<AVPixelFormat>(f->format), &full);
    const int matrix = matrixFor(f->colorspace);
    if (!transposed && source == AV_PIX_FMT_YUV420P && cw == f->width && ch == f->height &&
        frameBuffer->bytesPerPixel() == 4) {
        // The common case, 4:2:0 at the buffer's size: converted straight into the buffer's rows.
        avf::yuv420pToBgra(f, sws_getCoefficients(matrix), full, frameBuffer->pixels(), frameBuffer->bytesPerRow());
        conversion_ = ColorConversion{matrix, full};
        return true;
    }
    if (!im.bgra || im.bgra->width != cw || im.bgra->height != ch) {
        im.bgra.reset(av_frame_alloc());
        im.bgra->format = AV_PIX_FMT_BGRA;
        im.bgra->width = cw;
        im.bgra->height = ch;
        if (av_frame_get_buffer(im.bgra.get(), 64) < 0) {
            im.bgra.reset();
            return false;
        }
    }
    const int flags = (cw == f->width && ch == f->height) ? SWS_POINT : SWS_BICUBIC;
    // The cached context is handed over: it comes back, or is freed when it no longer fits.
    const SwsContext* cached = im.sws.get();
    im.sws.reset(sws_getCachedContext(im.sws.release(), f->width, f->height, source, cw, ch, AV_PIX_FMT_BGRA,
                                      flags, nullptr, nullptr, nullptr));
    if (!im.sws) return false;
    SwsContext* sws = im.sws.get();
    if (sws != cached || matrix != im.swsMatrix || static_cast<int>(full) != im.swsFullRange) {
        sws_setColorspaceDetails(sws, sws_getCoefficients(matrix), full ? 1 : 0,
                                 sws_getCoefficients(SWS_CS_DEFAULT), 1, 0, 1 << 16, 1 << 16);
        im.swsMatrix = matrix;
        im.swsFullRange = full ? 1 : 0;
    }
    conversion_ = ColorConversion{matrix, full};
    sws_scale(sws, f->data, f->linesize, 0, f->height, im.bgra->data, im.bgra->linesize);

    const std::size_t rowBytes = static_cast<std::size_t>(cw) * 4;
    if (!transposed) {
        for (int y = 0; y < ch; ++y)
            std::memcpy(frameBuffer->pixels() + static_cast<std::size_t>(y) * frameBuffer->bytesPerRow(),
                        im.bgra->data[0] + static_cast<std::size_t>(y) * im.bgra->linesize[0], rowBytes);
        return true;
    }
    CGImageRef image = CGImage::create(cw, ch);
    if (!image) return false;
    for (int y = 0; y < ch; ++y)
        std::memcpy(image->data() + static_cast<std::size_t>(y) * image->stride(),
                    im.bgra->data[0] + static_cast<std::size_t>(y) * im.bgra->linesize[0], rowBytes);
    image->markDirty();
    return frameBuffer->renderCGImage(image);
}

QorvAssetFrameDecoder::ReadResult QorvAssetFrameDecoder::blockingDecodeReadFrame(
    QorvCGFrameBufferPtr& frameBuffer, CVPixelBufferRef* cvBufferRefPtr) {
    if (produceCoreVideoPixelBuffers && !cvBufferRefPtr) std::abort();
    if (numTrailingNopFrames_ > 0) {
        --numTrailingNopFrames_;
        return kReadDuplicate;
    }
    const float fd = frameDuration_;
    AVFrame* f = impl_ ? impl_->next() : nullptr;
    if (f) {
        Impl& im = *impl_;
        float t;
        const std::int64_t ts = f->best_effort_timestamp;
        if (ts != AV_NOPTS_VALUE)
            t = static_cast<float>(static_cast<double>(ts - im.startTime) * av_q2d(im.timeBase));
        else
            t = im.lastTime + fd;
        im.lastTime = t;
        // Every sample is drawn, a dropped one too: duplicates that follow it show its picture.
        // A frame that cannot be converted leaves the buffer as it was: the previous picture repeats.
        if (produceCoreVideoPixelBuffers) {
            *cvBufferRefPtr = pixelBufferOfFrame();
        } else if (lumaOnly) {
            drawLuma();
        } else if (produceYUV420Buffers) {
            // Taken as 4:2:0 video range, then drawn from those planes.
            if (CVPixelBufferRef planes = pixelBufferOfFrame()) drawFrame(frameBuffer, planes->impl().frame.get());
        } else {
            drawFrame(frameBuffer, f);
        }
        const float expected = fd * static_cast<float>(frameIndex_ + 1);
        const float early = t < expected ? expected - t : 0.0f;
        if (dropFrames && early > 0.9f * fd) {
            prevFrameDisplayTime_ = expected;
            return kReadDropped;
        }
        const long m = std::lround((t - prevFrameDisplayTime_) / fd);
        prevFrameDisplayTime_ = t;
        numTrailingNopFrames_ = m >= 2 ? m - 1 : 0;
        return kReadNewFrame;
    }
    const long m = std::lround((fd * static_cast<float>(numFrames_) - prevFrameDisplayTime_) / fd);
    numTrailingNopFrames_ = m >= 2 ? m - 1 : 0;
    return m >= 2 ? kReadDuplicate : kReadFinished;
}

QorvAVFramePtr QorvAssetFrameDecoder::advanceToFrame(long j) {
    if (frameIndex_ == -1 && readingFinished_) restart();
    if (lastFrame_) {
        lastFrame_->image = nullptr;
        lastFrame_->cgFrameBuffer = nullptr;
        lastFrame_->lumaPlane = nullptr;
        lastFrame_ = nullptr;
    }
    long remaining = j - frameIndex_ - 1;
    bool skipping = remaining > 0;
    bool decoded = false;
    bool duplicate = true;
    while (true) {
        if (!impl_ && numTrailingNopFrames_ == 0) {  // closed: nothing more to read
            readingFinished_ = true;
            break;
        }
        CVPixelBufferRef pixels;
        const ReadResult r = blockingDecodeReadFrame(currentFrameBuffer_, &pixels);
        if (r == kReadNewFrame || (r == kReadDuplicate && skipping)) {
            ++frameIndex_;
            if (r == kReadNewFrame) decoded = true;
            if (r == kReadNewFrame && produceCoreVideoPixelBuffers && pixels) lastPixelBuffer_ = pixels;
            if (!skipping) {
                duplicate = false;
                break;
            }
            skipping = --remaining > 0;
            continue;
        }
        if (r == kReadDuplicate) {
            ++frameIndex_;
            break;
        }
        if (r == kReadFinished) {
            readingFinished_ = true;
            isReading_ = false;
            duplicate = !decoded;
            break;
        }
    }
    if (!readingFinished_ && numFrames_ > 0 && j == static_cast<long>(numFrames_) - 1)
        readingFinished_ = true;
    auto frame = QorvAVFrame::qorvAVFrame();
    if (produceCoreVideoPixelBuffers) {
        // A new frame holds its own pixel buffer. A duplicate holds none: the caller shows again the
        // last new frame, which keeps its pixel buffer.
        frame->isDuplicate = duplicate;
        if (!duplicate) {
            frame->cvBufferRef = lastPixelBuffer_;
            lastFrame_ = frame;
        }
        return frame;
    }
    if (!lumaOnly && !currentFrameBuffer_ && detectedMovieSize_.width > 0 && detectedMovieSize_.height > 0)
        currentFrameBuffer_ = QorvCGFrameBuffer::qorvCGFrameBufferWithBppDimensions(
            24, static_cast<std::size_t>(detectedMovieSize_.width),
            static_cast<std::size_t>(detectedMovieSize_.height));
    frame->cgFrameBuffer = currentFrameBuffer_;
    frame->lumaPlane = lumaPlane();
    frame->isDuplicate = duplicate;
    if (!duplicate) lastFrame_ = frame;
    return frame;
}

bool QorvAssetFrameDecoder::restart() {
    const std::string path = assetURL_;
    close();
    return openForReading(path);
}

void QorvAssetFrameDecoder::close() {
    impl_.reset();
    luma_.clear();
    frameIndex_ = -1;
    currentFrameBuffer_ = nullptr;
    lastFrame_ = nullptr;
    lastPixelBuffer_ = nullptr;
    numTrailingNopFrames_ = 0;
    isOpen_ = false;
    isReading_ = false;
    readingFinished_ = true;
}

void QorvAssetFrameDecoder::rewind() {
    if (!isOpen_) return;
    restart();
}
