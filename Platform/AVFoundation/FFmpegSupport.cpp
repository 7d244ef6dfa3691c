#include "AVFoundation/FFmpegSupport.hpp"

#include <cairo.h>

#include "AVFoundation/AVError.hpp"

#include <cstdlib>
#include <cstring>
#include <thread>

namespace {

// FFmpeg's own messages go to standard error only for real errors (WP_FFMPEG_LOG=verbose for more).
struct LogLevel {
    LogLevel() {
        const char* v = std::getenv("WP_FFMPEG_LOG");
        av_log_set_level(v && std::string(v) == "verbose" ? AV_LOG_VERBOSE : AV_LOG_ERROR);
    }
} logLevel;

}  // namespace

namespace avf {

std::string errorText(int averror) {
    char buf[AV_ERROR_MAX_STRING_SIZE] = {0};
    av_strerror(averror, buf, sizeof buf);
    return buf;
}

NSError makeError(long code, const std::string& description) {
    return NSError(AVFoundationErrorDomain, code, description);
}

CMTime timeFromAV(std::int64_t ts, AVRational timeBase) {
    if (ts == AV_NOPTS_VALUE || timeBase.den <= 0 || timeBase.num <= 0) return kCMTimeInvalid;
    // Keep the stream's own timescale when the time base is 1/N, as the platform keeps track scales.
    if (timeBase.num == 1) return CMTimeMake(ts, timeBase.den);
    return CMTimeMake(av_rescale_q(ts, timeBase, AVRational{1, 90000}), 90000);
}

std::int64_t timeToAV(CMTime time, AVRational timeBase) {
    if (!CMTIME_IS_NUMERIC(time)) return AV_NOPTS_VALUE;
    return av_rescale_q_rnd(time.value, AVRational{1, time.timescale}, timeBase,
                            static_cast<AVRounding>(AV_ROUND_NEAR_INF | AV_ROUND_PASS_MINMAX));
}

CGAffineTransform transformFromDisplayMatrix(const std::int32_t* m) {
    return {m[0] / 65536.0, m[1] / 65536.0, m[3] / 65536.0, m[4] / 65536.0, m[6] / 65536.0, m[7] / 65536.0};
}

void displayMatrixFromTransform(const CGAffineTransform& t, std::int32_t m[9]) {
    auto fx = [](double v) { return static_cast<std::int32_t>(std::lround(v * 65536.0)); };
    m[0] = fx(t.a), m[1] = fx(t.b), m[2] = 0;
    m[3] = fx(t.c), m[4] = fx(t.d), m[5] = 0;
    m[6] = fx(t.tx), m[7] = fx(t.ty), m[8] = 1 << 30;
}

CVPixelBufferRef pixelBufferFromFrame(FramePtr frame, OSType format) {
    const int width = frame->width, height = frame->height;
    auto impl = std::make_unique<CVPixelBuffer::Impl>();
    impl->frame = std::move(frame);
    return std::make_shared<CVPixelBuffer>(std::move(impl), width, height, format);
}

FramePtr FrameConverter::convert(const CVPixelBufferRef& buffer, AVPixelFormat format, int width, int height,
                                 bool padToEven) {
    if (!buffer || width <= 0 || height <= 0) return nullptr;
    const int w2 = padToEven ? (width + 1) & ~1 : width;
    const int h2 = padToEven ? (height + 1) & ~1 : height;
    auto& impl = buffer->impl();
    if (impl.frame && !impl.image && impl.bytes.empty() && impl.frame->format == format &&
        impl.frame->width == width && impl.frame->height == height && w2 == width && h2 == height) {
        return FramePtr(av_frame_clone(impl.frame.get()));
    }
    const std::uint8_t* srcData[4] = {nullptr, nullptr, nullptr, nullptr};
    int srcLines[4] = {0, 0, 0, 0};
    AVPixelFormat srcFormat;
    const int sw = buffer->width(), sh = buffer->height();
    // swscale's vector code reads whole blocks past the end of a line: packed pixels are copied into
    // a padded frame first.
    FramePtr padded;
    if (impl.image || !impl.bytes.empty()) {
        srcFormat = impl.image ? AV_PIX_FMT_BGRA : AV_PIX_FMT_ARGB;
        padded.reset(av_frame_alloc());
        padded->format = srcFormat;
        padded->width = sw;
        padded->height = sh;
        if (av_frame_get_buffer(padded.get(), 64) < 0) return nullptr;
        const std::uint8_t* from = impl.image ? impl.image->data() : impl.bytes.data();
        const std::size_t fromStride =
            impl.image ? static_cast<std::size_t>(impl.image->stride()) : std::size_t(sw) * 4;
        for (int row = 0; row < sh; ++row)
            std::memcpy(padded->data[0] + static_cast<std::size_t>(row) * padded->linesize[0],
                        from + row * fromStride, static_cast<std::size_t>(sw) * 4);
        srcData[0] = padded->data[0];
        srcLines[0] = padded->linesize[0];
    } else if (impl.frame) {
        for (int i = 0; i < 4; ++i) srcData[i] = impl.frame->data[i], srcLines[i] = impl.frame->linesize[i];
        srcFormat = static_cast<AVPixelFormat>(impl.frame->format);
    } else {
        return nullptr;
    }
    FramePtr dst(av_frame_alloc());
    dst->format = format;
    dst->width = w2;
    dst->height = h2;
    if (av_frame_get_buffer(dst.get(), 64) < 0) return nullptr;
    const int flags = (sw == width && sh == height) ? SWS_POINT : SWS_BICUBIC;
    // The cached context is handed over: it comes back, or is freed when it no longer fits.
    sws_.reset(sws_getCachedContext(sws_.release(), sw, sh, srcFormat, width, height, format, flags, nullptr,
                                    nullptr, nullptr));
    if (!sws_) return nullptr;
    sws_scale(sws_.get(), srcData, srcLines, 0, sh, dst->data, dst->linesize);
    if (format == AV_PIX_FMT_YUV420P) {
        // Chroma already covers the even size (its planes round up); repeat the luma edge.
        std::uint8_t* y = dst->data[0];
        const int ls = dst->linesize[0];
        if (w2 > width)
            for (int row = 0; row < height; ++row) y[row * ls + width] = y[row * ls + width - 1];
        if (h2 > height) std::memcpy(y + height * ls, y + (height - 1) * ls, static_cast<std::size_t>(w2));
    }
    return dst;
}

CGImageRef imageFromFrame(const AVFrame* frame) {
    if (!frame || frame->width <= 0 || frame->height <= 0) return nullptr;
    CGImageRef image = CGImage::create(frame->width, frame->height);
    if (!image) return nullptr;
    // swscale's vector code writes whole blocks past the end of a line, so it converts into a padded
    // frame and the rows are copied into the image.
    FramePtr bgra(av_frame_alloc());
    bgra->format = AV_PIX_FMT_BGRA;
    bgra->width = frame->width;
    bgra->height = frame->height;
    SwsContextPtr sws;
    if (av_frame_get_buffer(bgra.get(), 64) >= 0)
        sws.reset(sws_getContext(frame->width, frame->height, static_cast<AVPixelFormat>(frame->format),
                                 frame->width, frame->height, AV_PIX_FMT_BGRA, SWS_POINT, nullptr, nullptr,
                                 nullptr));
    if (!sws) return nullptr;
    sws_scale(sws.get(), frame->data, frame->linesize, 0, frame->height, bgra->data, bgra->linesize);
    const bool opaque =
        !(av_pix_fmt_desc_get(static_cast<AVPixelFormat>(frame->format))->flags & AV_PIX_FMT_FLAG_ALPHA);
    const std::size_t rowBytes = static_cast<std::size_t>(frame->width) * 4;
    for (int row = 0; row < frame->height; ++row) {
        std::uint8_t* d = image->data() + static_cast<std::size_t>(row) * image->stride();
        std::memcpy(d, bgra->data[0] + static_cast<std::size_t>(row) * bgra->linesize[0], rowBytes);
        // Video has no alpha: every pixel is opaque.
        if (opaque)
            for (int x = 0; x < frame->width; ++x) d[4 * x + 3] = 255;
    }
    image->markDirty();
    return image;
}

CGImageRef transformImage(const CGImageRef& source, const CGAffineTransform& t, int width, int height) {
    if (!source) return nullptr;
    CGImageRef out = CGImage::create(width, height);
    if (!out) return nullptr;
    cairo_t* cr = cairo_create(out->surface());
    cairo_matrix_t m;
    cairo_matrix_init(&m, t.a, t.b, t.c, t.d, t.tx, t.ty);
    cairo_transform(cr, &m);
    cairo_set_source_surface(cr, source->surface(), 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(out->surface());
    return out;
}

CMFormatDescriptionRef formatDescriptionFromParameters(const AVCodecParameters* par, AVRational timeBase,
                                                       const std::string& mediaType) {
    auto desc = std::make_shared<CMFormatDescription>();
    desc->mediaType = mediaType;
    auto codec = std::make_shared<CMFormatDescription::Codec>();
    codec->parameters.reset(avcodec_parameters_alloc());
    avcodec_parameters_copy(codec->parameters.get(), par);
    codec->timeBase = timeBase;
    std::uint32_t tag = par->codec_tag;
    if (!tag) {
        switch (par->codec_id) {
            case AV_CODEC_ID_H264:
                tag = MKTAG('a', 'v', 'c', '1');
                break;
            case AV_CODEC_ID_HEVC:
                tag = MKTAG('h', 'v', 'c', '1');
                break;
            case AV_CODEC_ID_AAC:
                tag = MKTAG('m', 'p', '4', 'a');
                break;
            default:
                break;
        }
    }
    desc->codecType = tag ? fourccText(tag) : avcodec_get_name(par->codec_id);
    desc->codec = codec;
    return desc;
}

std::string fourccText(std::uint32_t tag) {
    std::string s(4, ' ');
    for (int i = 0; i < 4; ++i) s[i] = static_cast<char>((tag >> (8 * i)) & 0xFF);
    return s;
}

int openInput(const std::string& path, InputFormatPtr& context) {
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    AVFormatContext* opened = nullptr;  // freed by the library on failure
    const int r = avformat_open_input(&opened, ("file:" + path).c_str(), nullptr, &options);
    av_dict_free(&options);
    context.reset(opened);
    return r;
}

int openOutput(const std::string& path, AVIOContext** io) {
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    const int r = avio_open2(io, ("file:" + path).c_str(), AVIO_FLAG_WRITE, nullptr, &options);
    av_dict_free(&options);
    return r;
}

int workerThreads() {
    const unsigned n = std::thread::hardware_concurrency();
    return n == 0 ? 4 : static_cast<int>(n);
}

}  // namespace avf
