/*
 * Lays a photo under a template made of two movies, one with the colour and one whose grey is the
 * colour's opacity, and writes the result as a movie with the colour movie's sound. The loading
 * call freezes its arguments in a Request, saves the photo as a scratch PNG and starts a detached
 * thread. There the two movies are checked against each other, and executeForLoop blends them
 * frame by frame into a few reused buffers that go to the movie maker. Outcomes on that thread end
 * in one Finish closure, which removes scratch files, moves the movie into place and posts the
 * notification. Cancelling only sets a flag shared with the run.
 */
#include "Media/QorvAssetAlphaJoinBgImgExportVideo.hpp"

#include <cairo.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <thread>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "Foundation/AppContainer.hpp"
#include "Foundation/DispatchQueue.hpp"
#include "Foundation/NSFileManager.hpp"
#include "Foundation/NSNotificationCenter.hpp"
#include "Foundation/NSUUID.hpp"
#include "Foundation/SystemLog.hpp"
#include "Foundation/WorkFiles.hpp"
#include "Media/QorvAlphaImgMakeVideo.hpp"

namespace {

// Composed frames waiting in the writer keep their buffer; the loop writes into the next free one.
constexpr std::size_t kOutputBuffers = 4;

// Mixes colour c over photo p by the grey of mask m, cutting off fractions: 200 over 100 at alpha
// 128 gives 150.196, stored as 150. An opaque mask returns c untouched, top byte included;
// otherwise the top byte becomes 255.
inline std::uint32_t blendPixel(std::uint32_t c, std::uint32_t m, std::uint32_t p) {
    const int a = QorvAssetAlphaJoinBgImgExportVideo::alphaValue(m);
    if (a >= 255) return c;
    const float f = static_cast<float>(a) / 255.0f;
    const float g = 1.0f - f;
    auto channel = [&](int shift) {
        const float v =
            static_cast<float>((c >> shift) & 0xFF) * f + static_cast<float>((p >> shift) & 0xFF) * g;
        return static_cast<std::uint32_t>(static_cast<int>(v)) << shift;
    };
    return 0xFF000000u | channel(16) | channel(8) | channel(0);
}

// c × a + p × (255 − a), ÷ 255 truncated, for red and blue at once (one 16-bit lane each), then green;
// a = 255 keeps c whole. Branch-free so that the compiler can vectorise the row loop.
inline std::uint32_t blendLumaPixel(std::uint32_t c, std::uint32_t a, std::uint32_t p) {
    // Needs a ≤ 255, or the subtraction wraps. Each product sum is then at most 65025, so blue
    // cannot carry into the red lane above it.
    const std::uint32_t g = 255 - a;
    std::uint32_t rb = (c & 0x00FF00FFu) * a + (p & 0x00FF00FFu) * g;
    std::uint32_t gg = ((c >> 8) & 0xFFu) * a + ((p >> 8) & 0xFFu) * g;
    // x ÷ 255 = (x + 1 + x ÷ 256) ÷ 256 for x ≤ 255 × 255, lane by lane without carries.
    rb = ((rb + 0x00010001u + ((rb >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
    // With 200 over 100 at a = 128 the sum is 38300; 38300 ÷ 256 gives 149, and 38450 ÷ 256 gives
    // 150, the same as 38300 ÷ 255.
    gg = ((gg + 1 + (gg >> 8)) >> 8) & 0xFFu;
    const std::uint32_t mixed = 0xFF000000u | rb | (gg << 8);
    // At a = 255 the mixed colours already equal c's; the choice matters for the top byte, which
    // mixed sets to 255.
    return a >= 255 ? c : mixed;
}

#if defined(__SSE2__)
// blendLumaPixel for four pixels at once, in 16-bit lanes: c × a + p × (255 − a) ≤ 255 × 255 fits.
std::size_t blendLumaSpanSSE2(std::uint32_t* out, const std::uint32_t* colour, const std::uint8_t* alpha,
                              const std::uint32_t* photo, std::size_t count) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i full = _mm_set1_epi16(255);
    const __m128i one = _mm_set1_epi16(1);
    const __m128i opaque = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    const __m128i all = _mm_set1_epi8(static_cast<char>(0xFF));
    std::size_t i = 0;
    for (; i + 4 <= count; i += 4) {
        // The spans may start at any pixel, so the loads and the store are the unaligned kind.
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(colour + i));
        const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(photo + i));
        std::int32_t four;
        std::memcpy(&four, alpha + i, 4);
        // Each pixel's alpha in all four of its bytes.
        __m128i a = _mm_cvtsi32_si128(four);
        // Bytes a0 a1 a2 a3 become a0 a0 a1 a1 and so on, and the next step doubles the pairs,
        // giving four a0, four a1, four a2 and four a3.
        a = _mm_unpacklo_epi8(a, a);
        a = _mm_unpacklo_epi16(a, a);
        auto half = [&](__m128i c16, __m128i p16, __m128i a16) {
            const __m128i x =
                _mm_add_epi16(_mm_mullo_epi16(c16, a16), _mm_mullo_epi16(p16, _mm_sub_epi16(full, a16)));
            // x ÷ 255 = (x + 1 + x ÷ 256) ÷ 256 for x ≤ 255 × 255.
            return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(x, one), _mm_srli_epi16(x, 8)), 8);
        };
        const __m128i lo = half(_mm_unpacklo_epi8(c, zero), _mm_unpacklo_epi8(p, zero), _mm_unpacklo_epi8(a, zero));
        const __m128i hi = half(_mm_unpackhi_epi8(c, zero), _mm_unpackhi_epi8(p, zero), _mm_unpackhi_epi8(a, zero));
        // The lanes hold at most 255 here, so packing clips nothing. The OR replaces the blended
        // top byte with 255, as in the scalar version.
        const __m128i mixed = _mm_or_si128(_mm_packus_epi16(lo, hi), opaque);
        // a = 255 keeps the colour pixel whole.
        const __m128i keep = _mm_cmpeq_epi8(a, all);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i),
                         _mm_or_si128(_mm_and_si128(keep, c), _mm_andnot_si128(keep, mixed)));
    }
    // The count done, a multiple of 4; the caller blends the up to three pixels left.
    return i;
}
#endif

// Both paths give identical results, so the switch between them leaves no visible seam. For 10
// pixels SSE2 does 8 and the loop the last 2; without SSE2 the loop does all of them.
void blendLumaSpan(std::uint32_t* out, const std::uint32_t* colour, const std::uint8_t* alpha,
                   const std::uint32_t* photo, std::size_t count) {
    std::size_t i = 0;
#if defined(__SSE2__)
    i = blendLumaSpanSSE2(out, colour, alpha, photo, count);
#endif
    for (; i < count; ++i) out[i] = blendLumaPixel(colour[i], alpha[i], photo[i]);
}

// Pixels a worker blends at least; smaller spans stay on the calling thread (a frame up to about 1080 x
// 960 takes well under a millisecond on one).
constexpr std::size_t kBlendChunk = 1u << 20;

// Can be called from any thread, as the posting itself moves to the main queue. The block holds
// sender so that an owned object lives until its notification has been posted.
void postFinish(bool success, const std::string& outPath, std::shared_ptr<const void> sender) {
    DispatchQueue::main()->async([success, outPath, sender] {
        SystemLog::write("log-生成视频路径地址:" + outPath);
        NSNotificationCenter::defaultCenter().postNotificationName(
            AlphaVideoCombineImgFinishNotification, sender.get(),
            {{AlphaVideoCombineImgFinishSuccessKey, success ? 1 : 0},
             {AlphaVideoCombineImgFinishOutPathKey, outPath}});
    });
}

std::string formatted(const char* format, double a, double b) {
    char text[160];
    std::snprintf(text, sizeof text, format, a, b);
    return text;
}

}  // namespace

QorvAssetAlphaJoinBgImgExportVideoPtr
QorvAssetAlphaJoinBgImgExportVideo::qorvAssetAlphaJoinBgImgExportVideo() {
    return std::make_shared<QorvAssetAlphaJoinBgImgExportVideo>();
}

void QorvAssetAlphaJoinBgImgExportVideo::loadAVAnimationResourcesWithMovieRGBFilePath(
    const std::string& rgbPath, const std::string& alphaPath, const std::string& outPath,
    const UIImagePtr& bgCoverImg, CGPoint bgCoverImgPoint, CGSize needCoverImgSize) {
    movieRGBFilename = rgbPath;
    movieAlphaFilename = alphaPath;
    this->outPath = outPath;
    this->bgCoverImg = bgCoverImg;
    this->bgCoverImgPoint = bgCoverImgPoint;
    // A new flag for each run: cancel() reaches the run started last, and an earlier run keeps its
    // own flag unchanged.
    cancelled_ = std::make_shared<std::atomic<bool>>(false);
    // Without an owner (not made by the factory) the address still names the sender.
    std::shared_ptr<const void> sender = weak_from_this().lock();
    // The empty deleter keeps this pointer from freeing an object it does not own.
    if (!sender) sender = std::shared_ptr<const void>(this, [](const void*) {});

    // Names of this run, so that compositions never share a temporary file.
    const std::string run = NSUUID::UUIDString();
    const std::string tmp = NSTemporaryDirectory();
    const std::filesystem::path out(outPath);
    // The part file sits beside the output so that the final rename stays within one directory; a
    // rename across file systems would fail. For film.mp4 the name is .film-, the run's
    // identifier, then .mp4.
    std::string partName = ".";
    partName.append(out.stem().string()).append("-").append(run).append(".mp4");
    Request request{rgbPath,
                    alphaPath,
                    outPath,
                    (std::filesystem::path(tmp) / ("tmpBgCover-" + run + ".png")).string(),
                    (std::filesystem::path(tmp) / ("export-" + run + ".mp4")).string(),
                    (out.parent_path() / partName).string(),
                    cancelled_,
                    sender,
                    bgCoverImgPoint,
                    needCoverImgSize};
    request.scratchHolds = {WorkFiles::hold(request.bgCoverPath), WorkFiles::hold(request.silentPath),
                            WorkFiles::hold(request.partPath)};
    // Read back once by the frame loop and deleted: written with the quickest compression.
    auto png = bgCoverImg ? encodePNGQuickly(bgCoverImg->CGImage()) : std::nullopt;
    NSError error;
    // A missing or unencodable photo leaves error empty, so the log line then carries no detail.
    // The thread has not started yet, so failure is posted straight from here.
    if (!png || !writeFileAtomically(request.bgCoverPath, *png, &error)) {
        SystemLog::write("Error: the photo cannot be written" + (error.localizedDescription.empty()
                                                                     ? std::string{}
                                                                     : ": " + error.localizedDescription));
        postFinish(false, outPath, sender);
        return;
    }
    // The thread gets its own copy of the request and no this, so later changes to the members
    // cannot reach a run under way.
    std::thread([request] { detachThreadLoadEntryPoint(request); }).detach();
}

// Returns at once. The run sees the flag before its next frame, or at the latest just before the
// finished movie would be moved into place, and then reports failure; after that point cancelling
// has no effect. Does nothing before the first load.
void QorvAssetAlphaJoinBgImgExportVideo::cancel() {
    if (cancelled_) cancelled_->store(true);
}

void QorvAssetAlphaJoinBgImgExportVideo::detachThreadLoadEntryPoint(const Request& request) {
    // Shared by all copies of finish, so whichever copy is called first settles the run and later
    // calls do nothing.
    auto done = std::make_shared<std::atomic<bool>>(false);
    Finish finish = [request, done](bool success) {
        if (done->exchange(true)) return;
        auto& files = NSFileManager::defaultManager();
        files.removeItemAtPath(request.bgCoverPath);
        if (files.fileExistsAtPath(request.silentPath)) files.removeItemAtPath(request.silentPath);
        // The finished movie replaces outPath in one step; a cancelled run leaves it alone.
        std::error_code error;
        bool made = success && !(request.cancelled && request.cancelled->load());
        if (made) std::filesystem::rename(request.partPath, request.outPath, error);
        if (made && error) {
            SystemLog::write("Error: the movie cannot be moved into place: " + error.message());
            made = false;
        }
        // Also reached when the rename failed, so that no hidden part file stays behind.
        if (!made && files.fileExistsAtPath(request.partPath)) files.removeItemAtPath(request.partPath);
        // Posted last, so an observer told of success finds the movie already at outPath.
        postFinish(made, request.outPath, request.sender);
    };
    joinRGBAlphaWithrgbPath(request, finish);
}

// Finish gets the outcome on each path; the return value only tells how far the run came. False
// means finish(false) has already been called, true that the movie writer took over and finish is
// called later, with success or failure.
bool QorvAssetAlphaJoinBgImgExportVideo::joinRGBAlphaWithrgbPath(const Request& request, Finish finish) {
    auto rgb = QorvAssetFrameDecoder::qorvAssetFrameDecoder();
    auto alpha = QorvAssetFrameDecoder::qorvAssetFrameDecoder();
    alpha->lumaOnly = true;  // the blend reads the alpha movie's grey from its luma
    if (!rgb->openForReading(request.rgbPath) || !alpha->openForReading(request.alphaPath)) {
        SystemLog::write("error: the template movies cannot be read");
        finish(false);
        return false;
    }
    // Frames are paired by index alone, so both movies must run at the same rate. The comparison
    // is exact: 30 against 29.97 frames a second is refused.
    if (rgb->frameDuration() != alpha->frameDuration()) {
        SystemLog::write(formatted("error: RGB movie fps %.4f does not match alpha movie fps %.4f",
                                   1.0 / rgb->frameDuration(), 1.0 / alpha->frameDuration()));
        finish(false);
        return false;
    }
    if (rgb->numFrames() != alpha->numFrames()) {
        char text[160];
        std::snprintf(text, sizeof text,
                      "error: RGB movie numFrames %d does not match alpha movie numFrames %d",
                      static_cast<int>(rgb->numFrames()), static_cast<int>(alpha->numFrames()));
        SystemLog::write(text);
        finish(false);
        return false;
    }
    // Equal sizes let one pixel index address both movies. Empty movies are turned away here too,
    // before any buffer is sized from them.
    if (rgb->width() != alpha->width() || rgb->height() != alpha->height() || rgb->width() == 0 ||
        rgb->height() == 0 || rgb->numFrames() == 0) {
        finish(false);
        return false;
    }
    return executeForLoop(static_cast<long>(rgb->numFrames()), *rgb, *alpha, rgb->width(), rgb->height(),
                          request, std::move(finish));
}

// The first frame row the photo covers, from 0 to height. For a height of 960, 10.7 gives 10, -5
// gives 0 and 2000 gives 960, which means no row at all. The range tests come before the cast
// because converting NaN or a huge double to long is undefined.
long QorvAssetAlphaJoinBgImgExportVideo::placementRow(CGPoint point, long height) {
    const double y = point.y;
    if (std::isnan(y) || y <= 0) return 0;
    if (y >= static_cast<double>(height)) return height;
    return static_cast<long>(std::floor(y));
}

// Scales the photo to the frame's width and cuts off what hangs below maxHeight. A 1920 × 2560
// photo at width 960 becomes 960 × 1280, and with a maxHeight of 1000 its top 1000 rows are kept.
// With nullptr the frame loop goes on and writes the colour frames without a photo.
QorvCGFrameBufferPtr QorvAssetAlphaJoinBgImgExportVideo::getBgCoverImgFrameBufferWithCurrentImg(
    const CGImageRef& image, long width, long maxHeight) {
    if (!image || image->width() <= 0 || image->height() <= 0 || width <= 0 || maxHeight <= 0) return nullptr;
    const float scale = static_cast<float>(width) / static_cast<float>(image->width());
    const long fullHeight = static_cast<long>(static_cast<float>(image->height()) * scale);
    const long height = std::min(fullHeight, maxHeight);
    // A very flat photo can shrink to nothing: 4000 × 1 at width 960 is 0.24 rows high, cut to 0.
    if (height <= 0) return nullptr;
    auto buffer = QorvCGFrameBuffer::qorvCGFrameBufferWithBppDimensions(24, static_cast<std::size_t>(width),
                                                                        static_cast<std::size_t>(height));
    if (!buffer) return nullptr;
    CGImageRef target = buffer->createCGImageRef();
    if (!target) return nullptr;
    cairo_t* cr = cairo_create(target->surface());
    // Replaces the buffer's contents instead of blending with whatever it held.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    // The photo spans the full width and its scaled height; rows past maxHeight fall outside.
    cairo_scale(cr, static_cast<double>(width) / image->width(),
                static_cast<double>(fullHeight) / image->height());
    cairo_set_source_surface(cr, image->surface(), 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    // Samples past the photo's edge repeat its border pixels; otherwise filtering would mix in
    // transparent black along the edges.
    cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
    cairo_paint(cr);
    cairo_destroy(cr);
    // Cairo may hold drawing back; the flush makes it reach the pixels before they are read
    // directly.
    cairo_surface_flush(target->surface());
    return buffer;
}

// Turns a mask pixel whose channels may differ slightly into one alpha from 0 to 255; the top byte
// is ignored. Equal channels give their value. With red and blue equal, green one or two above
// gives red + 1, and other greens give red - 1, but not below 0: (10, 12, 10) gives 11 and (10, 9,
// 10) gives 9. The near-black cases must come first, or (0, 1, 0) and (0, 2, 0) would give 1
// instead of 0.
int QorvAssetAlphaJoinBgImgExportVideo::alphaValue(std::uint32_t m) {
    const int r = static_cast<int>((m >> 16) & 0xFF), g = static_cast<int>((m >> 8) & 0xFF),
              b = static_cast<int>(m & 0xFF);
    if (r == g && g == b) return r;
    if (r + g + b == 1) return 0;
    if (r == 0 && g == 2 && b == 0) return 0;
    if (r != b) return r;
    if (g == r + 1) return r + 1;
    if (g == r + 2) return r + 1;
    return r == 0 ? 0 : r - 1;
}

// Blends in place. Photo pixel 0 belongs at index start, while colour and mask use frame indices.
// The early return also keeps numPixels - start from wrapping.
void QorvAssetAlphaJoinBgImgExportVideo::updateRGBPixelWithAndAlphaPixelsNumPixels(
    std::size_t numPixels, std::uint32_t* rgbPixels, const std::uint32_t* alphaPixels,
    std::size_t photoNumPixels, const std::uint32_t* photoPixels, std::size_t start) {
    if (start >= numPixels) return;
    const std::size_t count = std::min(photoNumPixels, numPixels - start);
    for (std::size_t i = 0; i < count; ++i)
        rgbPixels[start + i] = blendPixel(rgbPixels[start + i], alphaPixels[start + i], photoPixels[i]);
}

// Like the in-place version but into a separate buffer, which must not overlap the sources because
// of memcpy. With 100 pixels, start 30 and a photo of 50, pixels 0-29 are copied, 30-79 blended
// and 80-99 copied.
void QorvAssetAlphaJoinBgImgExportVideo::combineRGBAndAlphaPixels(
    std::size_t numPixels, std::uint32_t* combinedPixels, const std::uint32_t* rgbPixels,
    const std::uint32_t* alphaPixels, std::size_t photoNumPixels, const std::uint32_t* photoPixels,
    std::size_t start) {
    start = std::min(start, numPixels);
    const std::size_t count = std::min(photoNumPixels, numPixels - start);
    std::memcpy(combinedPixels, rgbPixels, start * 4);
    for (std::size_t i = 0; i < count; ++i)
        combinedPixels[start + i] = blendPixel(rgbPixels[start + i], alphaPixels[start + i], photoPixels[i]);
    const std::size_t end = start + count;
    std::memcpy(combinedPixels + end, rgbPixels + end, (numPixels - end) * 4);
}

void QorvAssetAlphaJoinBgImgExportVideo::combineRGBAndLumaPixels(
    std::size_t numPixels, std::uint32_t* combinedPixels, const std::uint32_t* rgbPixels,
    const std::uint8_t* alphaLuma, std::size_t photoNumPixels, const std::uint32_t* photoPixels,
    std::size_t start) {
    start = std::min(start, numPixels);
    // Without a photo count is 0, and the two copies below together carry over the whole colour
    // frame.
    const std::size_t count = photoPixels ? std::min(photoNumPixels, numPixels - start) : 0;
    std::memcpy(combinedPixels, rgbPixels, start * 4);
    const std::size_t end = start + count;
    std::memcpy(combinedPixels + end, rgbPixels + end, (numPixels - end) * 4);
    if (count == 0) return;
    // hardware_concurrency may return 0 when the number is unknown.
    const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
    // A 3840 × 2160 span has 8294400 pixels, which gives 7 parts if there are as many cores; 1080
    // × 960 gives 0, raised to 1.
    const std::size_t parts = std::clamp<std::size_t>(count / kBlendChunk, 1, cores);
    // Rounded up so that the parts cover everything: 7 parts of 1184915, the last one holding the
    // remaining 1184910.
    const std::size_t part = (count + parts - 1) / parts;
    // Parts write to separate ranges and only read the sources, so they need no lock.
    auto blendPart = [=](std::size_t k) {
        const std::size_t from = k * part, n = std::min(part, count - from);
        blendLumaSpan(combinedPixels + start + from, rgbPixels + start + from, alphaLuma + start + from,
                      photoPixels + from, n);
    };
    DispatchGroup group;
    for (std::size_t k = 1; k < parts; ++k)
        group.async(DispatchQueue::global(), [blendPart, k] { blendPart(k); });
    blendPart(0);
    // All parts must be done before returning: the caller hands the buffer to the writer next, and
    // the decoded frames are valid only until the decoders advance.
    group.wait();
}

bool QorvAssetAlphaJoinBgImgExportVideo::executeForLoop(long numFrames, QorvAssetFrameDecoder& rgbDecoder,
                                                        QorvAssetFrameDecoder& alphaDecoder, long width,
                                                        long height, const Request& request, Finish finish) {
    const std::size_t w = static_cast<std::size_t>(width), h = static_cast<std::size_t>(height);
    const long row = placementRow(request.bgCoverImgPoint, height);
    QorvCGFrameBufferPtr photo;
    // At row == height the photo lies wholly below the frame, so it is not even read and the
    // colour frames pass through unchanged.
    if (row < height) {
        auto image = UIImage::imageWithContentsOfFile(request.bgCoverPath);
        if (!image || !image->CGImage()) {
            SystemLog::write("Error: the photo cannot be read");
            finish(false);
            return false;
        }
        photo = getBgCoverImgFrameBufferWithCurrentImg(image->CGImage(), width, height - row);
    }

    AVOutputSettings settings =
        QorvAlphaImgMakeVideo::videoSettingsWithCodec(AVVideoCodecTypeH264, width, height);
    const CMTime frameTime = rgbDecoder.frameDurationTime();
    settings.expectedSourceFrameRate = 1.0 / CMTimeGetSeconds(frameTime);
    // The maker's finished movie is the part file; outPath stays as it was until Finish moves the
    // result there.
    auto maker = QorvAlphaImgMakeVideo::initWithSettings(settings, request.partPath, request.silentPath);
    // Must be set before createMovieInitProperty, which picks the media timescale from it.
    maker->frameTime = frameTime;
    // From here on a failure has to stop the writer and delete the silent movie first, so finish
    // is called by the maker's cancel. True is returned because that call is still to come.
    auto fail = [&] {
        maker->cancel([finish](const std::string&, bool) { finish(false); });
        return true;
    };
    if (!maker->createMovieInitProperty()) return fail();

    struct Output {
        QorvCGFrameBufferPtr buffer;
        CVPixelBufferRef pixels;
    };
    std::vector<Output> outputs;
    for (std::size_t k = 0; k < kOutputBuffers; ++k) {
        auto buffer = QorvCGFrameBuffer::qorvCGFrameBufferWithBppDimensions(32, w, h);
        auto pixels = buffer ? buffer->getCVPixelBufferRefFromBytesWithWidth(w, h) : nullptr;
        if (!pixels) return fail();
        // The local reference ends with each round, leaving the one in outputs; the wait in the
        // frame loop relies on this count.
        outputs.push_back({buffer, pixels});
    }

    const std::size_t numPixels = w * h;
    // Row 10 of a 960 wide frame starts at pixel 9600. The photo is as wide as the frame, so its
    // rows line up from there without any stride.
    const std::size_t start = static_cast<std::size_t>(row) * w;
    const std::size_t photoPixels = photo ? photo->width() * photo->height() : 0;
    for (long i = 0; i < numFrames; ++i) {
        if (request.cancelled && request.cancelled->load()) return fail();
        // Both decoders go to the same index, which keeps colour and mask in step.
        auto colour = rgbDecoder.advanceToFrame(i);
        auto mask = alphaDecoder.advanceToFrame(i);
        const auto& c = colour->cgFrameBuffer;
        // The plane is a bare pointer with no size, so the check below asks the alpha decoder
        // instead.
        const std::uint8_t* m = mask->lumaPlane;
        // Both frames must be exactly the frame's size before anything is read from them. The first
        // frame is a duplicate only when a movie gave no picture at all: there is nothing to compose.
        if (!c || !m || c->width() != w || c->height() != h || alphaDecoder.width() != w ||
            alphaDecoder.height() != h || (i == 0 && (colour->isDuplicate || mask->isDuplicate))) {
            SystemLog::write("Warning: could not extract one of the frames");
            return fail();
        }
        // Frame 5 takes buffer 1, last used by frame 1.
        Output& out = outputs[static_cast<std::size_t>(i) % kOutputBuffers];
        // Wait until the writer has let go of this buffer's previous frame.
        while (out.pixels.use_count() > 1) {
            // A writer that has stopped may never release its reference, so the wait would not
            // end.
            if (maker->assetWriter->status() != AVAssetWriterStatus::Writing) return fail();
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
        // use_count is a relaxed read and orders nothing by itself; the fence makes the writer's
        // last use of the buffer happen before the new pixels go in.
        std::atomic_thread_fence(std::memory_order_acquire);
        combineRGBAndLumaPixels(numPixels, out.buffer->words(), c->words(), m, photoPixels,
                                photo ? photo->words() : nullptr, start);
        if (!maker->useSamplBufferCreateMovieAppenPixelBufferWithCVPixelBufferRef(out.pixels, i)) {
            SystemLog::write("log-MakeVideo-写入失败");
            return fail();
        }
    }
    rgbDecoder.close();
    alphaDecoder.close();
    // The colour movie doubles as the sound source. The maker keeps itself alive through the
    // export, so the local pointer may go out of scope here.
    maker->createMovieFinishWithAudioPath(request.rgbPath,
                                          [finish](const std::string&, bool success) { finish(success); });
    return true;
}
