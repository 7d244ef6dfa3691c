#include "AVFoundation/FFmpegSupport.hpp"

#include <cairo.h>

#include "AVFoundation/AVError.hpp"
#include "Foundation/NSFileManager.hpp"
#include "Graphics/PixelBudget.hpp"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <climits>
#include <cstring>
#include <limits>
#include <map>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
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

AVPixelFormat plainFormat(AVPixelFormat format, bool* full) {
    switch (format) {
        case AV_PIX_FMT_YUVJ420P:
            *full = true;
            return AV_PIX_FMT_YUV420P;
        case AV_PIX_FMT_YUVJ422P:
            *full = true;
            return AV_PIX_FMT_YUV422P;
        case AV_PIX_FMT_YUVJ444P:
            *full = true;
            return AV_PIX_FMT_YUV444P;
        case AV_PIX_FMT_YUVJ440P:
            *full = true;
            return AV_PIX_FMT_YUV440P;
        case AV_PIX_FMT_YUVJ411P:
            *full = true;
            return AV_PIX_FMT_YUV411P;
        default:
            return format;
    }
}

CVPixelBufferRef pixelBuffer420vFromFrame(const AVFrame* frame) {
    if (!frame || frame->width <= 0 || frame->height <= 0) return nullptr;
    CVPixelBufferRef buffer =
        CVPixelBuffer::create(frame->width, frame->height, kCVPixelFormatType_420YpCbCr8BiPlanarVideoRange);
    if (!buffer) return nullptr;
    AVFrame* out = buffer->impl().frame.get();
    bool full = frame->color_range == AVCOL_RANGE_JPEG;
    const AVPixelFormat source = plainFormat(static_cast<AVPixelFormat>(frame->format), &full);
    SwsContextPtr sws(sws_getContext(frame->width, frame->height, source, frame->width, frame->height,
                                     AV_PIX_FMT_NV12, SWS_POINT, nullptr, nullptr, nullptr));
    if (!sws) return nullptr;
    // YUV to YUV: the matrix stays, only the range and the layout change.
    const bool bt709 = frame->colorspace == AVCOL_SPC_BT709;
    const int* matrix = sws_getCoefficients(bt709 ? SWS_CS_ITU709 : SWS_CS_ITU601);
    sws_setColorspaceDetails(sws.get(), matrix, full ? 1 : 0, matrix, 0, 0, 1 << 16, 1 << 16);
    // The planes are padded to 64 bytes a row, room for swscale's whole blocks.
    sws_scale(sws.get(), frame->data, frame->linesize, 0, frame->height, out->data, out->linesize);
    out->colorspace = bt709 ? AVCOL_SPC_BT709 : AVCOL_SPC_BT470BG;
    out->color_range = AVCOL_RANGE_MPEG;
    return buffer;
}

namespace {

// BT.601 limited-range coefficients in 15-bit fixed point.
constexpr int kYR = 8414, kYG = 16519, kYB = 3208;
constexpr int kUR = -4857, kUG = -9535, kUB = 14392;
constexpr int kVR = 14392, kVG = -12051, kVB = -2341;

inline std::uint8_t lumaOf(int b, int g, int r) {
    return static_cast<std::uint8_t>((kYR * r + kYG * g + kYB * b + (16 << 15) + (1 << 14)) >> 15);
}

// Chroma from the sums of four pixels' channels (0..1020 each).
inline std::uint8_t chromaOf(int cr, int cg, int cb, int b4, int g4, int r4) {
    return static_cast<std::uint8_t>((cr * r4 + cg * g4 + cb * b4 + (128 << 17) + (1 << 16)) >> 17);
}

#if defined(__SSE2__)
// Four pixels' luma from their BGRA bytes, as 32-bit lanes.
inline __m128i lumaOf4(__m128i pixels, __m128i zero, __m128i coefficients, __m128i offset) {
    const __m128i lo = _mm_madd_epi16(_mm_unpacklo_epi8(pixels, zero), coefficients);
    const __m128i hi = _mm_madd_epi16(_mm_unpackhi_epi8(pixels, zero), coefficients);
    // lo = {b0 kB + g0 kG, r0 kR, b1 kB + g1 kG, r1 kR}, hi the same for pixels 2 and 3.
    const __m128 l = _mm_castsi128_ps(lo), h = _mm_castsi128_ps(hi);
    const __m128i even = _mm_castps_si128(_mm_shuffle_ps(l, h, _MM_SHUFFLE(2, 0, 2, 0)));
    const __m128i odd = _mm_castps_si128(_mm_shuffle_ps(l, h, _MM_SHUFFLE(3, 1, 3, 1)));
    return _mm_srai_epi32(_mm_add_epi32(_mm_add_epi32(even, odd), offset), 15);
}

// The channel sums of two 2x2 blocks (four columns of two rows) as 16-bit {b, g, r, a, b, g, r, a}.
inline __m128i blockSums2(__m128i top, __m128i bottom, __m128i zero) {
    const __m128i lo = _mm_add_epi16(_mm_unpacklo_epi8(top, zero), _mm_unpacklo_epi8(bottom, zero));
    const __m128i hi = _mm_add_epi16(_mm_unpackhi_epi8(top, zero), _mm_unpackhi_epi8(bottom, zero));
    return _mm_unpacklo_epi64(_mm_add_epi16(lo, _mm_srli_si128(lo, 8)), _mm_add_epi16(hi, _mm_srli_si128(hi, 8)));
}

// Four blocks' chroma from their channel sums (two registers of two blocks each), as 32-bit lanes.
inline __m128i chromaOf4(__m128i sums01, __m128i sums23, __m128i coefficients, __m128i offset) {
    const __m128 l = _mm_castsi128_ps(_mm_madd_epi16(sums01, coefficients));
    const __m128 h = _mm_castsi128_ps(_mm_madd_epi16(sums23, coefficients));
    const __m128i even = _mm_castps_si128(_mm_shuffle_ps(l, h, _MM_SHUFFLE(2, 0, 2, 0)));
    const __m128i odd = _mm_castps_si128(_mm_shuffle_ps(l, h, _MM_SHUFFLE(3, 1, 3, 1)));
    return _mm_srai_epi32(_mm_add_epi32(_mm_add_epi32(even, odd), offset), 17);
}

// Eight 32-bit lanes (two registers, each 0..255) to eight bytes.
inline void store8(std::uint8_t* out, __m128i a, __m128i b) {
    const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(a, b), _mm_setzero_si128());
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out), bytes);
}

// Four 32-bit lanes (each 0..255) to four bytes.
inline void store4(std::uint8_t* out, __m128i a) {
    const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(a, a), _mm_setzero_si128());
    const int word = _mm_cvtsi128_si32(bytes);
    std::memcpy(out, &word, 4);
}

// Eight columns at a time; returns the column pairs done.
int convertRowPairSSE2(const std::uint8_t* top, const std::uint8_t* bottom, int pairs, std::uint8_t* yTop,
                       std::uint8_t* yBottom, std::uint8_t* u, std::uint8_t* v) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i cy = _mm_setr_epi16(kYB, kYG, kYR, 0, kYB, kYG, kYR, 0);
    const __m128i cu = _mm_setr_epi16(kUB, kUG, kUR, 0, kUB, kUG, kUR, 0);
    const __m128i cv = _mm_setr_epi16(kVB, kVG, kVR, 0, kVB, kVG, kVR, 0);
    const __m128i yOffset = _mm_set1_epi32((16 << 15) + (1 << 14));
    const __m128i cOffset = _mm_set1_epi32((128 << 17) + (1 << 16));
    int i = 0;
    for (; i + 4 <= pairs; i += 4) {
        const auto load = [](const std::uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); };
        const __m128i t0 = load(top + 8 * i), t1 = load(top + 8 * i + 16);
        const __m128i b0 = load(bottom + 8 * i), b1 = load(bottom + 8 * i + 16);
        store8(yTop + 2 * i, lumaOf4(t0, zero, cy, yOffset), lumaOf4(t1, zero, cy, yOffset));
        store8(yBottom + 2 * i, lumaOf4(b0, zero, cy, yOffset), lumaOf4(b1, zero, cy, yOffset));
        const __m128i s01 = blockSums2(t0, b0, zero), s23 = blockSums2(t1, b1, zero);
        store4(u + i, chromaOf4(s01, s23, cu, cOffset));
        store4(v + i, chromaOf4(s01, s23, cv, cOffset));
    }
    return i;
}
#endif

// One pair of rows (the same row twice for an odd last row), by pairs of columns.
void convertRowPair(const std::uint8_t* top, const std::uint8_t* bottom, int pairs, std::uint8_t* yTop,
                    std::uint8_t* yBottom, std::uint8_t* u, std::uint8_t* v) {
    int i = 0;
#if defined(__SSE2__)
    i = convertRowPairSSE2(top, bottom, pairs, yTop, yBottom, u, v);
#endif
    for (; i < pairs; ++i) {
        const std::uint8_t* a = top + 8 * i;
        const std::uint8_t* c = bottom + 8 * i;
        yTop[2 * i] = lumaOf(a[0], a[1], a[2]);
        yTop[2 * i + 1] = lumaOf(a[4], a[5], a[6]);
        yBottom[2 * i] = lumaOf(c[0], c[1], c[2]);
        yBottom[2 * i + 1] = lumaOf(c[4], c[5], c[6]);
        const int b4 = a[0] + a[4] + c[0] + c[4], g4 = a[1] + a[5] + c[1] + c[5], r4 = a[2] + a[6] + c[2] + c[6];
        u[i] = chromaOf(kUR, kUG, kUB, b4, g4, r4);
        v[i] = chromaOf(kVR, kVG, kVB, b4, g4, r4);
    }
}

}  // namespace

namespace {

// A 4:2:0 frame padded to even: chroma already covers the even size (its planes round up); the luma's
// last column and row repeat into the padding.
void padLumaEdge(AVFrame* dst, int width, int height) {
    std::uint8_t* y = dst->data[0];
    const int ls = dst->linesize[0];
    if (dst->width > width)
        for (int row = 0; row < height; ++row) y[row * ls + width] = y[row * ls + width - 1];
    if (dst->height > height)
        std::memcpy(y + height * ls, y + (height - 1) * ls, static_cast<std::size_t>(dst->width));
}

// Fixed-point (6 fractional bits) terms of a YUV to RGB conversion.
struct RgbTerms {
    int yg;    // luma gain: (Y × 257 × yg) >> 16 is Y × gain × 64
    int bias;  // luma offset (16 × gain × 64 for a limited range), less the rounding half
    int ub, ug, vg, vr;
};

RgbTerms rgbTerms(const int matrix[4], bool fullRange) {
    const double gain = fullRange ? 1.0 : 255.0 / 219.0;
    // The tables hold the chroma gains of a limited range; a full range has them at 224/255.
    const double chroma = (fullRange ? 224.0 / 255.0 : 1.0) * 64.0 / 65536.0;
    RgbTerms t;
    t.yg = static_cast<int>(std::lround(gain * 64.0 * 65536.0 / 257.0));
    t.bias = (fullRange ? 0 : static_cast<int>(std::lround(16.0 * gain * 64.0))) - 32;
    t.vr = static_cast<int>(std::lround(matrix[0] * chroma));
    t.ub = static_cast<int>(std::lround(matrix[1] * chroma));
    t.ug = static_cast<int>(std::lround(matrix[2] * chroma));
    t.vg = static_cast<int>(std::lround(matrix[3] * chroma));
    return t;
}

inline std::uint8_t clampByte(int v) { return static_cast<std::uint8_t>(std::clamp(v, 0, 255)); }

// One row, pixel by pixel from column x; the arithmetic of the vector form, lane for lane.
void yuvRowToBgraFrom(int x, int width, const std::uint8_t* y, const std::uint8_t* u, const std::uint8_t* v,
                      const RgbTerms& t, std::uint8_t* out) {
    for (; x < width; ++x) {
        const int luma = ((y[x] * 257) * t.yg >> 16) - t.bias;
        const int cu = u[x / 2] - 128, cv = v[x / 2] - 128;
        out[4 * x] = clampByte((luma + t.ub * cu) >> 6);
        out[4 * x + 1] = clampByte((luma - t.ug * cu - t.vg * cv) >> 6);
        out[4 * x + 2] = clampByte((luma + t.vr * cv) >> 6);
        out[4 * x + 3] = 255;
    }
}

#if defined(__SSE2__)
// Eight pixels at a time; returns the columns done. Sums saturate only far outside 0..255.
int yuvRowToBgraSSE2(int width, const std::uint8_t* y, const std::uint8_t* u, const std::uint8_t* v,
                     const RgbTerms& t, std::uint8_t* out) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i yg = _mm_set1_epi16(static_cast<short>(t.yg));
    const __m128i bias = _mm_set1_epi16(static_cast<short>(t.bias));
    const __m128i c128 = _mm_set1_epi16(128);
    const __m128i ub = _mm_set1_epi16(static_cast<short>(t.ub)), ug = _mm_set1_epi16(static_cast<short>(t.ug));
    const __m128i vg = _mm_set1_epi16(static_cast<short>(t.vg)), vr = _mm_set1_epi16(static_cast<short>(t.vr));
    const __m128i opaque = _mm_set1_epi8(static_cast<char>(0xFF));
    int x = 0;
    for (; x + 8 <= width; x += 8) {
        const __m128i y8 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(y + x));
        std::int32_t u4, v4;
        std::memcpy(&u4, u + x / 2, 4);
        std::memcpy(&v4, v + x / 2, 4);
        // Each chroma sample twice, as 16-bit values less 128.
        __m128i cu = _mm_cvtsi32_si128(u4), cv = _mm_cvtsi32_si128(v4);
        cu = _mm_sub_epi16(_mm_unpacklo_epi8(_mm_unpacklo_epi8(cu, cu), zero), c128);
        cv = _mm_sub_epi16(_mm_unpacklo_epi8(_mm_unpacklo_epi8(cv, cv), zero), c128);
        const __m128i luma = _mm_sub_epi16(_mm_mulhi_epu16(_mm_unpacklo_epi8(y8, y8), yg), bias);
        const __m128i b = _mm_srai_epi16(_mm_adds_epi16(luma, _mm_mullo_epi16(ub, cu)), 6);
        const __m128i g =
            _mm_srai_epi16(_mm_subs_epi16(_mm_subs_epi16(luma, _mm_mullo_epi16(ug, cu)), _mm_mullo_epi16(vg, cv)), 6);
        const __m128i r = _mm_srai_epi16(_mm_adds_epi16(luma, _mm_mullo_epi16(vr, cv)), 6);
        const __m128i bg = _mm_unpacklo_epi8(_mm_packus_epi16(b, zero), _mm_packus_epi16(g, zero));
        const __m128i ra = _mm_unpacklo_epi8(_mm_packus_epi16(r, zero), opaque);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * x), _mm_unpacklo_epi16(bg, ra));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * x + 16), _mm_unpackhi_epi16(bg, ra));
    }
    return x;
}
#endif

}  // namespace

void yuv420pToBgra(const AVFrame* frame, const int matrix[4], bool fullRange, std::uint8_t* bgra,
                   std::size_t stride) {
    if (!frame || !bgra || frame->width <= 0 || frame->height <= 0) return;
    const RgbTerms t = rgbTerms(matrix, fullRange);
    for (int row = 0; row < frame->height; ++row) {
        const std::uint8_t* y = frame->data[0] + static_cast<std::ptrdiff_t>(row) * frame->linesize[0];
        const std::uint8_t* u = frame->data[1] + static_cast<std::ptrdiff_t>(row / 2) * frame->linesize[1];
        const std::uint8_t* v = frame->data[2] + static_cast<std::ptrdiff_t>(row / 2) * frame->linesize[2];
        std::uint8_t* out = bgra + static_cast<std::size_t>(row) * stride;
        int x = 0;
#if defined(__SSE2__)
        x = yuvRowToBgraSSE2(frame->width, y, u, v, t, out);
#endif
        yuvRowToBgraFrom(x, frame->width, y, u, v, t, out);
    }
}

void bgraToYuv420p(const std::uint8_t* bgra, std::size_t stride, int width, int height, AVFrame* frame) {
    if (!bgra || !frame || width <= 0 || height <= 0) return;
    const int pairs = width / 2;
    // Scratch row for a row pair's lone last row (its luma goes nowhere).
    std::vector<std::uint8_t> spare(static_cast<std::size_t>(width) + 1);
    for (int y = 0; y < height; y += 2) {
        const bool lone = y + 1 >= height;
        const std::uint8_t* top = bgra + static_cast<std::size_t>(y) * stride;
        const std::uint8_t* bottom = lone ? top : top + stride;
        std::uint8_t* yTop = frame->data[0] + static_cast<std::ptrdiff_t>(y) * frame->linesize[0];
        std::uint8_t* yBottom = lone ? spare.data() : yTop + frame->linesize[0];
        std::uint8_t* u = frame->data[1] + static_cast<std::ptrdiff_t>(y / 2) * frame->linesize[1];
        std::uint8_t* v = frame->data[2] + static_cast<std::ptrdiff_t>(y / 2) * frame->linesize[2];
        convertRowPair(top, bottom, pairs, yTop, yBottom, u, v);
        if (width % 2) {
            // The last column counts twice in its block.
            const std::uint8_t* a = top + 4 * (width - 1);
            const std::uint8_t* c = bottom + 4 * (width - 1);
            yTop[width - 1] = lumaOf(a[0], a[1], a[2]);
            yBottom[width - 1] = lumaOf(c[0], c[1], c[2]);
            const int b4 = 2 * (a[0] + c[0]), g4 = 2 * (a[1] + c[1]), r4 = 2 * (a[2] + c[2]);
            u[pairs] = chromaOf(kUR, kUG, kUB, b4, g4, r4);
            v[pairs] = chromaOf(kVR, kVG, kVB, b4, g4, r4);
        }
    }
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
    const int sw = buffer->width(), sh = buffer->height();
    if (impl.image && format == AV_PIX_FMT_YUV420P && sw == width && sh == height) {
        // The writer's common case, a picture of the movie's size: converted straight from its rows.
        FramePtr dst(av_frame_alloc());
        dst->format = format;
        dst->width = w2;
        dst->height = h2;
        if (av_frame_get_buffer(dst.get(), 64) < 0) return nullptr;
        bgraToYuv420p(impl.image->data(), static_cast<std::size_t>(impl.image->stride()), width, height,
                      dst.get());
        padLumaEdge(dst.get(), width, height);
        return dst;
    }
    const std::uint8_t* srcData[4] = {nullptr, nullptr, nullptr, nullptr};
    int srcLines[4] = {0, 0, 0, 0};
    AVPixelFormat srcFormat;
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
    if (format == AV_PIX_FMT_YUV420P) padLumaEdge(dst.get(), width, height);
    return dst;
}

CGImageRef imageFromFrame(const AVFrame* frame, const int* matrix) {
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
    if (matrix)
        sws_setColorspaceDetails(sws.get(), matrix, 0, sws_getCoefficients(SWS_CS_DEFAULT), 1, 0, 1 << 16,
                                 1 << 16);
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

namespace {

// How often each spacing between consecutive samples occurs, in the stream's time base; empty unless
// the demuxer indexed every sample (decode times in order).
std::map<std::int64_t, int> sampleSpacings(AVStream* stream) {
    std::map<std::int64_t, int> spacings;
    const int entries = avformat_index_get_entries_count(stream);
    if (stream->nb_frames <= 1 || entries != stream->nb_frames) return spacings;
    const AVIndexEntry* previous = avformat_index_get_entry(stream, 0);
    for (int i = 1; previous && i < entries; ++i) {
        const AVIndexEntry* entry = avformat_index_get_entry(stream, i);
        if (!entry) break;
        const std::int64_t step = entry->timestamp - previous->timestamp;
        if (step > 0) ++spacings[step];
        previous = entry;
    }
    return spacings;
}

// step ticks of the stream's time base as a fraction of a second; {0, 1} when it does not fit.
AVRational ticksAsSeconds(AVStream* stream, std::int64_t step) {
    AVRational seconds{0, 1};
    if (step <= 0 || stream->time_base.num <= 0 || stream->time_base.den <= 0) return seconds;
    av_reduce(&seconds.num, &seconds.den, step * stream->time_base.num, stream->time_base.den, INT_MAX);
    return seconds.num > 0 && seconds.den > 0 ? seconds : AVRational{0, 1};
}

}  // namespace

AVRational nominalFrameRate(AVStream* stream) {
    const auto spacings = sampleSpacings(stream);
    // The commonest spacing; of equally common ones the shortest.
    std::int64_t best = 0;
    int count = 0;
    for (const auto& [step, n] : spacings)
        if (n > count) best = step, count = n;
    if (const AVRational step = ticksAsSeconds(stream, best); step.num > 0) return av_inv_q(step);
    for (const AVRational rate : {stream->avg_frame_rate, stream->r_frame_rate})
        if (rate.num > 0 && rate.den > 0) return rate;
    return AVRational{0, 1};
}

AVRational minimumFrameDuration(AVStream* stream) {
    const auto spacings = sampleSpacings(stream);
    return spacings.empty() ? AVRational{0, 1} : ticksAsSeconds(stream, spacings.begin()->first);
}

std::string fourccText(std::uint32_t tag) {
    std::string s(4, ' ');
    for (int i = 0; i < 4; ++i) s[i] = static_cast<char>((tag >> (8 * i)) & 0xFF);
    return s;
}

namespace {

// libavcodec checks each frame it allocates against max_pixels with the width rounded up to its stride
// alignment (a build-time constant of at most 64 pixels), not with the width itself: a limit of just
// the budget would refuse every frame of a 4000 x 4000 movie (4032 x 4000 as the decoder counts).
constexpr std::int64_t kDecoderStrideAlign = 64;

// The decoder's limit for a stream of the given size: the budget, and for a size within the budget,
// that size as the decoder counts it, so that every frame of a movie that passed the header check is
// decoded, while a frame that grows past it midway is still refused.
int decoderPixelLimit(int width, int height) {
    std::int64_t limit = maxDecodedPixels();
    if (width > 0 && height > 0 && fitsPixelBudget(width, height)) {
        const std::int64_t aligned = (width + kDecoderStrideAlign - 1) / kDecoderStrideAlign * kDecoderStrideAlign;
        limit = std::max(limit, aligned * height);
    }
    return static_cast<int>(std::min<std::int64_t>(limit, std::numeric_limits<int>::max()));
}

}  // namespace

int checkPixelBudget(const AVFormatContext* context) {
    for (unsigned i = 0; i < context->nb_streams; ++i) {
        const AVCodecParameters* par = context->streams[i]->codecpar;
        if (par->codec_type != AVMEDIA_TYPE_VIDEO || (par->width <= 0 && par->height <= 0)) continue;
        if (!fitsPixelBudget(std::max(par->width, 1), std::max(par->height, 1))) return kAVErrorPixelBudget;
    }
    return 0;
}

void limitDecoderPixels(AVCodecContext* codec) {
    if (codec) codec->max_pixels = decoderPixelLimit(codec->width, codec->height);
}

int findStreamInfo(AVFormatContext* context) {
    if (const int r = checkPixelBudget(context); r < 0) return r;
    // Probing decodes a frame or two of each stream: its decoder refuses a frame beyond the budget
    // instead of allocating it.
    std::vector<AVDictionary*> options(context->nb_streams, nullptr);
    for (unsigned i = 0; i < context->nb_streams; ++i) {
        const AVCodecParameters* par = context->streams[i]->codecpar;
        av_dict_set(&options[i], "max_pixels",
                    std::to_string(decoderPixelLimit(par->width, par->height)).c_str(), 0);
    }
    const int r = avformat_find_stream_info(context, options.empty() ? nullptr : options.data());
    for (auto& o : options) av_dict_free(&o);
    return r < 0 ? r : checkPixelBudget(context);
}

int openInput(const std::string& path, InputFormatPtr& context) {
    context.reset();
    // Opening a FIFO would wait for a writer and a device would be read without end: only a regular
    // file gets as far as the demuxer.
    if (const int fd = openRegularFileForReading(path); fd >= 0)
        ::close(fd);
    else
        return AVERROR(errno);
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    AVFormatContext* opened = nullptr;  // freed by the library on failure
    int r = avformat_open_input(&opened, ("file:" + path).c_str(), nullptr, &options);
    av_dict_free(&options);
    context.reset(opened);
    if (r >= 0) r = findStreamInfo(context.get());
    if (r < 0) context.reset();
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
