// The template engine's frame buffers, its decoder (order, counts, duplicates, colour conversion) and
// the blend of one pixel.

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <cairo.h>

#include "Foundation/SystemLog.hpp"
#include "Media/QorvAssetAlphaJoinBgImgExportVideo.hpp"
#include "Media/QorvAssetFrameDecoder.hpp"
#include "Media/QorvCGFrameBuffer.hpp"
#include "Support/MediaFixtures.hpp"
#include "Support/NonRegularFiles.hpp"
#include "Support/TestSupport.hpp"

extern "C" {
#include <libswscale/swscale.h>
}

namespace {

using media_fixtures::run;
using media_fixtures::shellQuote;

std::uint32_t pixelAt(const QorvCGFrameBufferPtr& buffer, std::size_t x, std::size_t y) {
    return buffer->words()[y * buffer->width() + x];
}

int red(std::uint32_t p) {
    return static_cast<int>((p >> 16) & 0xFF);
}
int green(std::uint32_t p) {
    return static_cast<int>((p >> 8) & 0xFF);
}
int blue(std::uint32_t p) {
    return static_cast<int>(p & 0xFF);
}

}  // namespace

TEST(QorvCGFrameBufferTest, SizesAreRoundedAndMemoryIsPageAligned) {
    auto small = QorvCGFrameBuffer::qorvCGFrameBufferWithBppDimensions(24, 3, 3);
    ASSERT_TRUE(small);
    EXPECT_EQ(small->bytesPerPixel(), 4u);
    EXPECT_EQ(small->numBytes(), 40u);  // 9 pixels rounded up to 10
    EXPECT_EQ(small->numBytesAllocated(), static_cast<std::size_t>(sysconf(_SC_PAGESIZE)));
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(small->pixels()) % sysconf(_SC_PAGESIZE), 0u);
    EXPECT_EQ(small->pixels()[39], 0);

    EXPECT_EQ(QorvCGFrameBuffer::qorvCGFrameBufferWithBppDimensions(16, 4, 2)->bytesPerPixel(), 2u);
    EXPECT_FALSE(QorvCGFrameBuffer::qorvCGFrameBufferWithBppDimensions(8, 4, 4));
    EXPECT_FALSE(QorvCGFrameBuffer::qorvCGFrameBufferWithBppDimensions(32, 0, 4));
    EXPECT_FALSE(QorvCGFrameBuffer::qorvCGFrameBufferWithBppDimensions(32, 1u << 20, 1u << 20));
}

TEST(QorvCGFrameBufferTest, PixelBufferSharesTheMemoryAndOutlivesTheBuffer) {
    auto buffer = QorvCGFrameBuffer::qorvCGFrameBufferWithBppDimensions(32, 5, 4);
    ASSERT_TRUE(buffer);
    // Whatever size is asked, the pixel buffer is the buffer's own: its memory holds no more.
    for (const auto& asked : {std::pair<std::size_t, std::size_t>{4, 4}, {9, 9}, {0, 0}}) {
        auto other = buffer->getCVPixelBufferRefFromBytesWithWidth(asked.first, asked.second);
        ASSERT_TRUE(other) << asked.first << " x " << asked.second;
        EXPECT_EQ(other->width(), 5) << asked.first << " x " << asked.second;
        EXPECT_EQ(other->height(), 4) << asked.first << " x " << asked.second;
        EXPECT_EQ(other->baseAddress(), buffer->pixels());
    }
    EXPECT_FALSE(QorvCGFrameBuffer::qorvCGFrameBufferWithBppDimensions(16, 5, 4)
                     ->getCVPixelBufferRefFromBytesWithWidth(5, 4));
    auto pixels = buffer->getCVPixelBufferRefFromBytesWithWidth(5, 4);
    ASSERT_TRUE(pixels);
    EXPECT_EQ(pixels->pixelFormatType(), kCVPixelFormatType_32BGRA);
    EXPECT_EQ(pixels->bytesPerRow(), 20u);
    buffer->words()[7] = 0xFF102030;
    EXPECT_EQ(reinterpret_cast<std::uint32_t*>(pixels->baseAddress())[7], 0xFF102030u);
    buffer.reset();
    EXPECT_EQ(reinterpret_cast<std::uint32_t*>(pixels->baseAddress())[7], 0xFF102030u);
}

TEST(QorvCGFrameBufferTest, TransposedImageIsTurnedAboutTheCentreAndFillsTheBuffer) {
    // A 6 × 4 image into a 4 × 6 buffer: the image's top-right corner lands at the buffer's top-left,
    // its top-left at the bottom-left.
    CGImageRef image = CGImage::create(6, 4);
    auto* p = reinterpret_cast<std::uint32_t*>(image->data());
    const int stride = image->stride() / 4;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x) p[y * stride + x] = 0xFF808080;
    p[0 * stride + 5] = 0xFFFF0000;  // top-right red
    p[0 * stride + 0] = 0xFF00FF00;  // top-left green
    p[3 * stride + 0] = 0xFF0000FF;  // bottom-left blue
    image->markDirty();

    auto buffer = QorvCGFrameBuffer::qorvCGFrameBufferWithBppDimensions(24, 4, 6);
    ASSERT_TRUE(buffer->renderCGImage(image));
    EXPECT_EQ(pixelAt(buffer, 0, 0) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(pixelAt(buffer, 0, 5) & 0xFFFFFF, 0x00FF00u);
    EXPECT_EQ(pixelAt(buffer, 3, 5) & 0xFFFFFF, 0x0000FFu);
    for (std::size_t y = 0; y < 6; ++y)
        for (std::size_t x = 0; x < 4; ++x) EXPECT_NE(pixelAt(buffer, x, y) & 0xFFFFFF, 0u) << x << "," << y;
}

TEST(QorvCGFrameBufferTest, LayoutByDepthAndSixteenBitDrawing) {
    struct Case {
        std::size_t bits;
        CGBitmapInfo info;
    };
    const Case cases[] = {{16, kCGImageAlphaNoneSkipFirst | kCGBitmapByteOrder16Little},
                          {24, kCGImageAlphaNoneSkipFirst | kCGBitmapByteOrder32Little},
                          {32, kCGImageAlphaPremultipliedFirst | kCGBitmapByteOrder32Little}};
    for (const auto& c : cases)
        EXPECT_EQ(QorvCGFrameBuffer::qorvCGFrameBufferWithBppDimensions(c.bits, 2, 2)->getBitmapInfo(), c.info)
            << c.bits;

    // 16 bits: the top five bits of each component, red highest, the top bit unused.
    CGImageRef image = CGImage::create(2, 1);
    auto* p = reinterpret_cast<std::uint32_t*>(image->data());
    p[0] = 0xFFFF8008;  // red 255, green 128, blue 8
    p[1] = 0xFF07F0FF;  // red 7, green 240, blue 255
    image->markDirty();
    auto buffer = QorvCGFrameBuffer::qorvCGFrameBufferWithBppDimensions(16, 2, 1);
    ASSERT_TRUE(buffer->renderCGImage(image));
    const auto* words = reinterpret_cast<const std::uint16_t*>(buffer->pixels());
    EXPECT_EQ(words[0], (31 << 10) | (16 << 5) | 1);
    EXPECT_EQ(words[1], (0 << 10) | (30 << 5) | 31);
    EXPECT_FALSE(buffer->createCGImageRef()) << "no image layout holds 5-bit components";
}

TEST(QorvCGFrameBufferTest, ATwentyFourBitBuffersSkippedByteIsNotAlpha) {
    // The same word in a 24-bit and a 32-bit buffer: 0x00 in the fourth byte is skipped at 24 bits
    // (an opaque pixel) and alpha at 32 (a clear one).
    struct Case {
        std::size_t bits;
        int alpha, red;
    };
    for (const Case c : {Case{24, 255, 0x80}, Case{32, 0, 0}}) {
        auto buffer = QorvCGFrameBuffer::qorvCGFrameBufferWithBppDimensions(c.bits, 2, 2);
        for (std::size_t i = 0; i < 4; ++i) buffer->words()[i] = 0x00804020u;
        CGImageRef image = buffer->createCGImageRef();
        ASSERT_TRUE(image) << c.bits;
        EXPECT_EQ(image->isOpaque(), c.bits == 24) << c.bits;
        std::uint8_t rgba[4];
        image->pixelRGBA(1, 1, rgba);
        EXPECT_EQ(rgba[3], c.alpha) << c.bits;
        // Drawn over white: the 24-bit pixel covers it, the clear one lets it through.
        CGImageRef target = CGImage::create(2, 2);
        cairo_t* cr = cairo_create(target->surface());
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_paint(cr);
        cairo_set_source_surface(cr, image->surface(), 0, 0);
        cairo_paint(cr);
        cairo_destroy(cr);
        target->pixelRGBA(0, 0, rgba);
        EXPECT_EQ(rgba[0], c.bits == 24 ? 0x80 : 0xFF) << c.bits;
        EXPECT_EQ(rgba[2], c.bits == 24 ? 0x20 : 0xFF) << c.bits;
        // A copy keeps the reading.
        image->copy()->pixelRGBA(0, 1, rgba);
        EXPECT_EQ(rgba[3], c.alpha) << c.bits;
    }
}

TEST(QorvCGFrameBufferTest, ImagesOverThePixelsLockTheBufferWhileTheyLive) {
    auto buffer = QorvCGFrameBuffer::qorvCGFrameBufferWithBppDimensions(24, 4, 4);
    EXPECT_FALSE(buffer->isLockedByDataProvider());
    EXPECT_FALSE(buffer->lockedByImageRef());
    CGImageRef image = buffer->createCGImageRef();
    EXPECT_TRUE(buffer->isLockedByDataProvider());
    EXPECT_EQ(buffer->lockedByImageRef(), image);
    image.reset();
    EXPECT_FALSE(buffer->isLockedByDataProvider());
    EXPECT_FALSE(buffer->lockedByImageRef());

    // Borrowed pixels are let go by clear and by drawing.
    const std::uint8_t borrowed[4] = {};
    for (int drawing = 0; drawing < 2; ++drawing) {
        buffer->zeroCopyPixels = borrowed;
        buffer->zeroCopyMappedData = std::make_shared<const std::vector<std::uint8_t>>(4);
        if (drawing)
            buffer->renderCGImage(CGImage::create(4, 4));
        else
            buffer->clear();
        EXPECT_FALSE(buffer->zeroCopyPixels) << drawing;
        EXPECT_FALSE(buffer->zeroCopyMappedData) << drawing;
    }
}

TEST(QorvCGFrameBufferTest, RGBA8ContextHasItsOwnMemoryOrLogsWhyNot) {
    auto buffer = QorvCGFrameBuffer::qorvCGFrameBufferWithBppDimensions(32, 4, 4);
    SystemLog::clearRecorded();
    auto context = buffer->newBitmapRGBA8ContextFromImage(nullptr, 6, 5);
    ASSERT_TRUE(context);
    std::uint8_t* data = CGBitmapContextGetData(context);
    ASSERT_TRUE(data);
    EXPECT_NE(data, buffer->pixels());
    context->setFillColor(CGColor{1, 0, 0, 1});
    context->fillRect(CGRectMake(0, 0, 6, 5));
    cairo_surface_flush(cairo_get_target(context->cairo()));
    EXPECT_EQ(reinterpret_cast<std::uint32_t*>(data)[5 * 6 - 1] & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(buffer->bitsPerPixel(), 32u);
    EXPECT_TRUE(SystemLog::recordedLines().empty());

    for (auto size : {std::pair<std::size_t, std::size_t>{0, 5}, {6, 0}, {1u << 20, 2}}) {
        SystemLog::clearRecorded();
        EXPECT_FALSE(buffer->newBitmapRGBA8ContextFromImage(nullptr, size.first, size.second));
        const auto lines = SystemLog::recordedLines();
        EXPECT_NE(std::find(lines.begin(), lines.end(), "Bitmap context not created"), lines.end());
    }
}

TEST(TemplateBlendTest, AlphaTableAndBlendOfOnePixel) {
    struct Case {
        std::uint32_t alpha;
        int a;
    };
    const Case cases[] = {
        {0x808080, 128}, {0xFFFFFF, 255}, {0x000000, 0}, {0x0A0C0A, 11}, {0x0A0F0A, 9},
        {0x0A0B0C, 10},  {0x000100, 0},   {0x000200, 0}, {0x0A0B0A, 11}, {0x000500, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QorvAssetAlphaJoinBgImgExportVideo::alphaValue(c.alpha), c.a) << std::hex << c.alpha;

    // colour, alpha, photo → result; pixels outside the photo's span stay as they are.
    std::uint32_t colour[4] = {0xFF000000 | 0xC82814, 0x11C82814, 0x11C82814, 0x22000000 | 0x010203};
    const std::uint32_t alpha[4] = {0x808080, 0xFFFFFF, 0x000000, 0x000000};
    const std::uint32_t photo[2] = {0x1E3CDC, 0x1E3CDC};
    QorvAssetAlphaJoinBgImgExportVideo::updateRGBPixelWithAndAlphaPixelsNumPixels(3, colour + 0, alpha, 2,
                                                                                  photo, 1);
    EXPECT_EQ(colour[0], 0xFFC82814u);  // before the start: untouched
    EXPECT_EQ(colour[1], 0x11C82814u);  // a = 255 keeps the colour pixel as it is
    EXPECT_EQ(colour[2], 0xFF1E3CDCu);  // a = 0 gives the photo
    EXPECT_EQ(colour[3], 0x22010203u);  // past the photo's span

    std::uint32_t one[1] = {0xC82814};
    const std::uint32_t photoOne[1] = {0x1E3CDC};
    QorvAssetAlphaJoinBgImgExportVideo::updateRGBPixelWithAndAlphaPixelsNumPixels(1, one, alpha, 1, photoOne,
                                                                                  0);
    auto mix = [](int c, int p) {
        return static_cast<int>(c * (128.0f / 255.0f) + p * (1.0f - 128.0f / 255.0f));
    };
    EXPECT_EQ(red(one[0]), mix(0xC8, 0x1E));
    EXPECT_EQ(green(one[0]), mix(0x28, 0x3C));
    EXPECT_EQ(blue(one[0]), mix(0x14, 0xDC));

    // The separate-buffer blend writes the same pixels and copies the rest.
    std::uint32_t source[4] = {0xFFC82814, 0xFFC82814, 0xFFC82814, 0xFF010203};
    std::uint32_t combined[4] = {};
    QorvAssetAlphaJoinBgImgExportVideo::combineRGBAndAlphaPixels(4, combined, source, alpha, 2, photo, 1);
    EXPECT_EQ(combined[0], 0xFFC82814u);
    EXPECT_EQ(combined[1], 0xFFC82814u);
    EXPECT_EQ(combined[2], 0xFF1E3CDCu);
    EXPECT_EQ(combined[3], 0xFF010203u);
}

TEST(TemplateBlendTest, IntegerLumaBlendMatchesTheFloatBlend) {
    // A frame large enough to be shared among workers, every alpha level, colours and photo all over
    // the range; the photo starts mid-frame and ends before it.
    const std::size_t w = 1500, h = 1420, n = w * h, start = 37 * w + 11, photoPixels = 1300 * w + 3;
    std::vector<std::uint32_t> colour(n), photo(photoPixels), grey(n), floatOut(n), intOut(n);
    std::vector<std::uint8_t> luma(n);
    std::uint32_t state = 12345;
    auto next = [&] { return state = state * 1664525u + 1013904223u; };
    for (std::size_t i = 0; i < n; ++i) {
        colour[i] = 0xFF000000u | (next() >> 8);
        luma[i] = static_cast<std::uint8_t>(i % 7 == 0 ? (i % 2) * 255 : next() >> 24);
        grey[i] = luma[i] * 0x010101u;
    }
    for (auto& p : photo) p = next() >> 8;
    QorvAssetAlphaJoinBgImgExportVideo::combineRGBAndAlphaPixels(
        n, floatOut.data(), colour.data(), grey.data(), photoPixels, photo.data(), start);
    QorvAssetAlphaJoinBgImgExportVideo::combineRGBAndLumaPixels(n, intOut.data(), colour.data(), luma.data(),
                                                                photoPixels, photo.data(), start);
    double squared = 0;
    int worst = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (i < start || i >= start + photoPixels) {
            ASSERT_EQ(intOut[i], colour[i]) << i;
        } else if (luma[i] == 255) {
            ASSERT_EQ(intOut[i], colour[i]) << i;
        } else {
            // Exactly the truncated integer blend, whichever code path (vector or not) took the pixel.
            const int a = luma[i];
            const std::uint32_t p = photo[i - start];
            for (auto channel : {red, green, blue})
                ASSERT_EQ(channel(intOut[i]), (channel(colour[i]) * a + channel(p) * (255 - a)) / 255) << i;
            ASSERT_EQ(intOut[i] >> 24, 0xFFu) << i;
        }
        for (auto channel : {red, green, blue}) {
            const int d = channel(intOut[i]) - channel(floatOut[i]);
            squared += d * d;
            worst = std::max(worst, std::abs(d));
        }
    }
    EXPECT_LE(worst, 1);
    const double psnr = 10 * std::log10(255.0 * 255.0 / std::max(squared / (3.0 * n), 1e-12));
    EXPECT_GT(psnr, 50) << psnr;

    // Without a photo, or with the span past the frame, the colour comes through whole.
    std::vector<std::uint32_t> copy(n);
    QorvAssetAlphaJoinBgImgExportVideo::combineRGBAndLumaPixels(n, copy.data(), colour.data(), luma.data(), 0,
                                                                nullptr, start);
    EXPECT_EQ(copy, colour);
    QorvAssetAlphaJoinBgImgExportVideo::combineRGBAndLumaPixels(n, copy.data(), colour.data(), luma.data(),
                                                                photoPixels, photo.data(), n + 5);
    EXPECT_EQ(copy, colour);
}

TEST(TemplateBlendTest, PlacementRowIsClampedIntoTheFrame) {
    struct Case {
        double y;
        long row;
    };
    const Case cases[] = {{0, 0},          {37.9, 37},     {-50, 0},    {-1e300, 0}, {NAN, 0},
                          {INFINITY, 112}, {-INFINITY, 0}, {1e30, 112}, {112, 112},  {111.99, 111}};
    for (const auto& c : cases)
        EXPECT_EQ(QorvAssetAlphaJoinBgImgExportVideo::placementRow(CGPoint{5, c.y}, 112), c.row) << c.y;
}

class FrameDecoderTest : public ::testing::Test {
protected:
    TempDir dir_;
};

TEST_F(FrameDecoderTest, FramesComeInOrderThenRepeatPastTheEnd) {
    media_fixtures::ClipSettings clip;
    clip.seconds = 1.5;
    clip.fps = 10;
    const std::string path = (dir_ / "clip.mp4").string();
    ASSERT_EQ(media_fixtures::makeClip(path, clip), "");

    auto decoder = QorvAssetFrameDecoder::qorvAssetFrameDecoder();
    ASSERT_TRUE(decoder->openForReading(path));
    EXPECT_FALSE(decoder->openForReading(path));
    EXPECT_EQ(decoder->numFrames(), 15u);
    EXPECT_FLOAT_EQ(decoder->frameDuration(), 0.1f);
    EXPECT_EQ(decoder->width(), 64u);
    EXPECT_EQ(decoder->height(), 112u);
    for (long i = 0; i < 15; ++i) {
        auto frame = decoder->advanceToFrame(i);
        ASSERT_TRUE(frame->cgFrameBuffer);
        EXPECT_FALSE(frame->isDuplicate) << i;
        EXPECT_EQ(decoder->frameIndex(), i);
        // The corner square's grey level tells the frame number.
        EXPECT_NEAR(green(pixelAt(frame->cgFrameBuffer, 4, 4)),
                    media_fixtures::frameLevel(static_cast<int>(i)), 4)
            << i;
    }
    auto past = decoder->advanceToFrame(15);
    ASSERT_TRUE(past->cgFrameBuffer);
    EXPECT_TRUE(past->isDuplicate);
    EXPECT_NEAR(green(pixelAt(past->cgFrameBuffer, 4, 4)), media_fixtures::frameLevel(14), 4);
}

namespace {

// Sample start times n ticks apart.
std::vector<std::int64_t> evenStarts(int count, std::int64_t step) {
    std::vector<std::int64_t> starts;
    for (int i = 0; i < count; ++i) starts.push_back(i * step);
    return starts;
}

// What the decoder hands out for frames 0 ..< count: the clip's sample each frame shows (read from
// the corner square's grey level), with "d" after a duplicate, e.g. "0 1 1d 2".
std::string framesShown(QorvAssetFrameDecoder& decoder, long count) {
    std::string shown;
    for (long i = 0; i < count; ++i) {
        auto frame = decoder.advanceToFrame(i);
        if (!frame->cgFrameBuffer) return shown + " (no buffer)";
        const int level = green(pixelAt(frame->cgFrameBuffer, 4, 4));
        const long sample = std::lround((level - media_fixtures::frameLevel(0)) / 6.0);
        shown += (i ? " " : "") + std::to_string(sample) + (frame->isDuplicate ? "d" : "");
    }
    return shown;
}

bool loggedLongRemainder() {
    const auto lines = SystemLog::recordedLines();
    return std::find(lines.begin(), lines.end(), "durationRemainder is larger than durationTenPercent") !=
           lines.end();
}

}  // namespace

TEST_F(FrameDecoderTest, FrameCountRoundsTheLengthAndCountsARemainderOfATenthFrame) {
    // Sixty samples 1/30 s apart; the last one lasts long enough to give the track its length.
    struct Case {
        const char* name;
        std::int64_t lastTicks;  // of 1/600 s
        std::uint64_t frames;
        bool logged;
    };
    const Case cases[] = {
        {"2.00 s", 20, 60, false},
        {"2.01 s: 60 frames and a hundredth of a second", 26, 61, true},
        {"2.02 s: rounds up to 61", 32, 61, false},
        {"1.99 s: rounds up to 60", 14, 60, false},
    };
    for (const auto& c : cases) {
        const std::string path = (dir_ / (std::to_string(c.lastTicks) + ".mp4")).string();
        ASSERT_EQ(media_fixtures::makeTimedClip(path, evenStarts(60, 20), c.lastTicks, {1, 600}, {30, 1}), "")
            << c.name;
        auto decoder = QorvAssetFrameDecoder::qorvAssetFrameDecoder();
        SystemLog::clearRecorded();
        ASSERT_TRUE(decoder->openForReading(path)) << c.name;
        EXPECT_FLOAT_EQ(decoder->frameDuration(), 1.0f / 30) << c.name;
        EXPECT_EQ(decoder->numFrames(), c.frames) << c.name;
        EXPECT_EQ(loggedLongRemainder(), c.logged) << c.name;
        // Every sample is a frame of its own; a count beyond the samples is made up with repeats of the
        // last one.
        for (long i = 0; i < static_cast<long>(c.frames); ++i) {
            auto frame = decoder->advanceToFrame(i);
            ASSERT_TRUE(frame->cgFrameBuffer) << c.name << " " << i;
            EXPECT_EQ(frame->isDuplicate, i >= 60) << c.name << " " << i;
        }
    }
}

TEST_F(FrameDecoderTest, GapsAndSlowSamplesAreFollowedByDuplicates) {
    struct Case {
        const char* name;
        const char* file;
        std::vector<std::int64_t> starts;  // of 1/600 s
        std::uint64_t frames;
        const char* shown;
    };
    const Case cases[] = {
        // The container keeps the declared 30 frames a second; the samples come at 15. The track's
        // length asks for one frame more after the last sample's duplicate.
        {"1/15 s apart at a nominal 30", "slow.mkv", evenStarts(10, 40), 20,
         "0 1 1d 2 2d 3 3d 4 4d 5 5d 6 6d 7 7d 8 8d 9 9d 9d"},
        // Two samples missing from a 30 frames a second track.
        {"gap of two frames", "gap.mp4", {0, 20, 40, 60, 120, 140}, 8, "0 1 2 3 4 4d 4d 5"},
    };
    for (const auto& c : cases) {
        const std::string path = (dir_ / c.file).string();
        ASSERT_EQ(media_fixtures::makeTimedClip(path, c.starts, c.starts[1] - c.starts[0], {1, 600}, {30, 1}), "")
            << c.name;
        auto decoder = QorvAssetFrameDecoder::qorvAssetFrameDecoder();
        ASSERT_TRUE(decoder->openForReading(path)) << c.name;
        EXPECT_FLOAT_EQ(decoder->frameDuration(), 1.0f / 30) << c.name;
        EXPECT_EQ(decoder->numFrames(), c.frames) << c.name;
        EXPECT_EQ(framesShown(*decoder, static_cast<long>(c.frames)), c.shown) << c.name;
    }
}

TEST_F(FrameDecoderTest, ASampleMoreThanNineTenthsOfAFrameEarlyIsDropped) {
    // 30 frames a second; sample 2 is due at 40 ticks of 1/600 s.
    struct Case {
        const char* name;
        std::vector<std::int64_t> starts;
        const char* shown;
        std::int64_t lastTicks = 20;
    };
    const Case cases[] = {
        // 0.95 of a frame early: dropped, and the next sample takes its place.
        {"0.95 early", {0, 20, 21, 40, 60, 80}, "0 1 3 4 5"},
        // 0.85 early: kept. The next sample, a frame and a half later, is repeated once; the one after
        // it is then a whole frame early and dropped.
        {"0.85 early", {0, 20, 23, 60, 80, 100}, "0 1 2 3 3d 5"},
        // The last sample 0.95 early: dropped, but drawn, so the duplicates that fill the track to its
        // length show it.
        {"last 0.95 early", {0, 20, 40, 41}, "0 1 2 3d 3d", 59},
    };
    for (const auto& c : cases) {
        const std::string path = (dir_ / (std::string(c.name) + ".mp4")).string();
        ASSERT_EQ(media_fixtures::makeTimedClip(path, c.starts, c.lastTicks, {1, 600}, {30, 1}), "") << c.name;
        auto decoder = QorvAssetFrameDecoder::qorvAssetFrameDecoder();
        ASSERT_TRUE(decoder->openForReading(path)) << c.name;
        EXPECT_FLOAT_EQ(decoder->frameDuration(), 1.0f / 30) << c.name;
        const long frames = static_cast<long>(decoder->numFrames());
        EXPECT_EQ(framesShown(*decoder, frames), c.shown) << c.name;
    }
}

TEST_F(FrameDecoderTest, WithoutDroppingTheFrameStepIsTheShortestSampleSpacing) {
    // Mostly 1/30 s apart, once 1/60 s: the nominal rate is 30, the shortest spacing 1/60 s.
    const std::string path = (dir_ / "mixed.mp4").string();
    ASSERT_EQ(media_fixtures::makeTimedClip(path, {0, 20, 40, 50, 70, 90}, 30, {1, 600}, {30, 1}), "");
    struct Case {
        bool dropFrames;
        float frameDuration;
        std::uint64_t frames;
        const char* shown;
    };
    const Case cases[] = {
        // Sample 3 comes half a frame early: kept (within 0.9 of a frame), then 4 and 5 one frame late.
        {true, 1.0f / 30, 6, "0 1 2 3 4 5"},
        // Every sample on a frame of its own; each longer spacing repeats a frame.
        {false, 1.0f / 60, 12, "0 1 1d 2 2d 3 4 4d 5 5d 5d 5d"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dropFrames ? "dropping" : "keeping every sample");
        auto decoder = QorvAssetFrameDecoder::qorvAssetFrameDecoder();
        decoder->dropFrames = c.dropFrames;
        ASSERT_TRUE(decoder->openForReading(path));
        EXPECT_FLOAT_EQ(decoder->frameDuration(), c.frameDuration);
        EXPECT_NEAR(CMTimeGetSeconds(decoder->frameDurationTime()), c.frameDuration, 1e-6);
        EXPECT_EQ(decoder->numFrames(), c.frames);
        EXPECT_EQ(framesShown(*decoder, static_cast<long>(c.frames)), c.shown);
    }
}

TEST_F(FrameDecoderTest, PixelBufferAndFourTwoZeroModesGiveTheSameFrames) {
    // The same clip read four ways: frame buffer or pixel buffers, BGRA or bi-planar 4:2:0.
    media_fixtures::ClipSettings clip;
    clip.seconds = 0.5;
    clip.fps = 10;
    const std::string path = (dir_ / "clip.mp4").string();
    ASSERT_EQ(media_fixtures::makeClip(path, clip), "");
    struct Case {
        bool pixelBuffers, yuv;
    };
    const Case cases[] = {{false, false}, {false, true}, {true, false}, {true, true}};
    const auto nameOf = [](const Case& c) {
        return std::string(c.pixelBuffers ? "pixel buffers" : "frame buffer") + (c.yuv ? ", 4:2:0" : ", BGRA");
    };
    const auto decoderFor = [](const Case& c) {
        auto decoder = QorvAssetFrameDecoder::qorvAssetFrameDecoder();
        decoder->produceCoreVideoPixelBuffers = c.pixelBuffers;
        decoder->produceYUV420Buffers = c.yuv;
        return decoder;
    };
    for (const Case& c : cases) {
        const std::string name = nameOf(c);
        auto decoder = decoderFor(c);
        ASSERT_TRUE(decoder->openForReading(path)) << name;
        CVPixelBufferRef previous;
        QorvAVFramePtr lastNew;
        for (long i = 0; i < 6; ++i) {
            auto frame = decoder->advanceToFrame(i);
            EXPECT_EQ(frame->isDuplicate, i == 5) << name << i;
            CGImageRef picture;
            if (c.pixelBuffers) {
                EXPECT_FALSE(frame->cgFrameBuffer) << name;
                const auto& pixels = frame->isDuplicate ? previous : frame->cvBufferRef;
                ASSERT_TRUE(pixels) << name << i;
                EXPECT_EQ(pixels->pixelFormatType(),
                          c.yuv ? kCVPixelFormatType_420YpCbCr8BiPlanarVideoRange : kCVPixelFormatType_32BGRA);
                EXPECT_EQ(pixels->planeCount(), c.yuv ? 2u : 0u);
                // A new frame comes in a new buffer; a duplicate holds none, and the last new frame
                // keeps its own.
                if (frame->isDuplicate) {
                    EXPECT_FALSE(frame->cvBufferRef) << name << i;
                    ASSERT_TRUE(previous && lastNew && lastNew->cvBufferRef == previous) << name << i;
                    picture = previous->asCGImage();
                } else {
                    ASSERT_TRUE(frame->cvBufferRef) << name << i;
                    EXPECT_NE(frame->cvBufferRef, previous) << name << i;
                    previous = frame->cvBufferRef;
                    lastNew = frame;
                    picture = frame->cvBufferRef->asCGImage();
                }
            } else {
                ASSERT_TRUE(frame->cgFrameBuffer) << name;
                picture = frame->cgFrameBuffer->createCGImageRef();
            }
            ASSERT_TRUE(picture);
            std::uint8_t rgba[4];
            picture->pixelRGBA(4, 4, rgba);
            EXPECT_NEAR(rgba[1], media_fixtures::frameLevel(static_cast<int>(std::min(i, 4L))), 5) << name << i;
            picture->pixelRGBA(40, 100, rgba);  // the blue band
            EXPECT_NEAR(rgba[2], 220, 8) << name << i;
            EXPECT_NEAR(rgba[0], 30, 8) << name << i;
        }
    }

    // Colour that changes from one column to the next at an even grey (4:4:4, lossless): read as
    // BGRA each column keeps its colour; read as 4:2:0, two columns share one colour sample.
    const int width = 16, height = 16;
    std::string raw;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) raw += x % 2 ? std::string{"\x00\x78\xFA", 3} : std::string{"\xC8\x3C\x3C", 3};
    writeFile(dir_ / "columns.rgb", raw);
    const std::string columns = (dir_ / "columns.mp4").string();
    run("ffmpeg -nostdin -v error -y -f rawvideo -pix_fmt rgb24 -s 16x16 -r 10 -i " +
        shellQuote((dir_ / "columns.rgb").string()) + " -c:v libx264 -qp 0 -pix_fmt yuv444p " +
        shellQuote(columns) + " 2>&1");
    for (const Case& c : cases) {
        const std::string name = nameOf(c);
        auto decoder = decoderFor(c);
        ASSERT_TRUE(decoder->openForReading(columns)) << name;
        auto frame = decoder->advanceToFrame(0);
        CGImageRef picture = c.pixelBuffers ? (frame->cvBufferRef ? frame->cvBufferRef->asCGImage() : nullptr)
                                            : frame->cgFrameBuffer->createCGImageRef();
        ASSERT_TRUE(picture) << name;
        std::uint8_t even[4], odd[4];
        picture->pixelRGBA(8, 8, even);
        picture->pixelRGBA(9, 8, odd);
        const int redStep = std::abs(int(even[0]) - int(odd[0]));
        if (c.yuv)
            EXPECT_LT(redStep, 60) << name;
        else
            EXPECT_GT(redStep, 150) << name;
    }
}

TEST_F(FrameDecoderTest, LumaOnlyGivesTheGreyOfTheColourConversion) {
    // A grey movie (an alpha movie) read as luma and read as colour: the luma is the colour's grey.
    const std::string path = (dir_ / "grey.mp4").string();
    run("ffmpeg -nostdin -v error -y -f lavfi -i color=c=white:s=48x32:r=10:d=0.3 -vf "
        "drawbox=x=0:y=0:w=16:h=32:c=black:t=fill,drawbox=x=16:y=0:w=16:h=32:c=0x808080:t=fill "
        "-pix_fmt yuv420p -c:v libx264 -qp 0 " +
        shellQuote(path));
    auto colour = QorvAssetFrameDecoder::qorvAssetFrameDecoder();
    auto luma = QorvAssetFrameDecoder::qorvAssetFrameDecoder();
    luma->lumaOnly = true;
    ASSERT_TRUE(colour->openForReading(path));
    ASSERT_TRUE(luma->openForReading(path));
    for (long i = 0; i < 3; ++i) {
        auto c = colour->advanceToFrame(i);
        auto l = luma->advanceToFrame(i);
        ASSERT_TRUE(c->cgFrameBuffer);
        ASSERT_TRUE(l->lumaPlane);
        EXPECT_FALSE(l->cgFrameBuffer);
        int worst = 0, dark = 255, bright = 0;
        for (std::size_t y = 0; y < 32; ++y)
            for (std::size_t x = 0; x < 48; ++x) {
                const int grey = l->lumaPlane[y * 48 + x];
                worst = std::max(worst, std::abs(grey - green(pixelAt(c->cgFrameBuffer, x, y))));
                dark = std::min(dark, grey);
                bright = std::max(bright, grey);
            }
        EXPECT_LE(worst, 2) << i;
        EXPECT_EQ(dark, 0) << i;  // the limited range is stretched to the full one
        EXPECT_EQ(bright, 255) << i;
    }
}

TEST(TemplateLumaTest, LimitedLumaStretchesAsTheGreyConversionForEveryLevel) {
    // Every level twice over at each offset from 0 to 15, so that both the vector body and the tail
    // see all of them.
    for (std::size_t offset = 0; offset < 16; ++offset) {
        std::vector<std::uint8_t> in(offset + 512 + 7), out(in.size());
        for (std::size_t i = 0; i < in.size(); ++i) in[i] = static_cast<std::uint8_t>(i - offset);
        QorvAssetFrameDecoder::stretchLimitedLuma(in.data() + offset, out.data() + offset, in.size() - offset);
        for (std::size_t i = offset; i < in.size(); ++i) {
            const int v = in[i];
            const int expected = std::clamp(((v - 16) * 510 / 219 + 1) / 2, 0, 255);
            ASSERT_EQ(out[i], expected) << "level " << v << " offset " << offset;
        }
    }
}

TEST_F(FrameDecoderTest, UnreadableInputsDoNotOpen) {
    writeFile(dir_ / "text.mp4", "not a movie at all");
    media_fixtures::ClipSettings soundOnly;
    soundOnly.video = false;
    soundOnly.audio = true;
    ASSERT_EQ(media_fixtures::makeClip((dir_ / "sound.m4a").string(), soundOnly), "");
    for (const std::string name : {"missing.mp4", "text.mp4", "sound.m4a"}) {
        auto decoder = QorvAssetFrameDecoder::qorvAssetFrameDecoder();
        EXPECT_FALSE(decoder->openForReading((dir_ / name).string())) << name;
        // Asked anyway, it still answers with a frame.
        EXPECT_TRUE(decoder->advanceToFrame(0)) << name;
    }
}

TEST_F(FrameDecoderTest, APathThatIsNoRegularFileDoesNotOpenAndDoesNotWait) {
    for (auto kind : non_regular_files::kAllKinds) {
        SCOPED_TRACE(non_regular_files::kindName(kind));
        const auto path = dir_ / (std::string("odd-") + std::to_string(int(kind)) + ".mp4");
        non_regular_files::make(path, kind);
        non_regular_files::expectReturns(
            [&] {
                auto decoder = QorvAssetFrameDecoder::qorvAssetFrameDecoder();
                EXPECT_FALSE(decoder->openForReading(path.string()));
            },
            kind == non_regular_files::Kind::FIFO ? path : std::filesystem::path());
    }
}

TEST_F(FrameDecoderTest, ConversionFollowsTheDeclaredMatrixAndRange) {
    // One colour encoded by the command line under each declaration; read back it must come out as it
    // went in. Read with the other matrix, this green moves by 25 levels, and read with the other range by
    // more than 10.
    struct Case {
        const char* name;
        const char* encode;  // options of the encode
        int matrix;
        bool full;
    };
    const Case cases[] = {
        {"bt709-limited", "-vf scale=out_color_matrix=bt709:out_range=tv -colorspace bt709 -color_range tv",
         SWS_CS_ITU709, false},
        {"bt601-limited",
         "-vf scale=out_color_matrix=bt601:out_range=tv -colorspace smpte170m -color_range tv", SWS_CS_ITU601,
         false},
        {"bt709-full", "-vf scale=out_color_matrix=bt709:out_range=pc -colorspace bt709 -color_range pc",
         SWS_CS_ITU709, true},
        {"unspecified", "-vf scale=out_color_matrix=bt601:out_range=tv", SWS_CS_ITU601, false},
    };
    for (const auto& c : cases) {
        const std::string path = (dir_ / (std::string(c.name) + ".mp4")).string();
        run("ffmpeg -nostdin -v error -y -f lavfi -i color=c=0x28C828:s=32x32:r=10:d=0.3 " +
            std::string(c.encode) + " -pix_fmt yuv420p -c:v libx264 -qp 0 " + shellQuote(path));
        auto decoder = QorvAssetFrameDecoder::qorvAssetFrameDecoder();
        ASSERT_TRUE(decoder->openForReading(path)) << c.name;
        auto frame = decoder->advanceToFrame(0);
        ASSERT_TRUE(frame->cgFrameBuffer) << c.name;
        EXPECT_EQ(decoder->colorConversion().matrix, c.matrix) << c.name;
        EXPECT_EQ(decoder->colorConversion().fullRange, c.full) << c.name;
        // Against the colour that went in (two roundings through 8-bit YUV) and, closer, against the
        // command line's own reading of the same file.
        const std::uint32_t p = pixelAt(frame->cgFrameBuffer, 16, 16);
        EXPECT_NEAR(red(p), 0x28, 8) << c.name;
        EXPECT_NEAR(green(p), 0xC8, 8) << c.name;
        EXPECT_NEAR(blue(p), 0x28, 8) << c.name;
        const std::string reference = run("ffmpeg -nostdin -v error -i " + shellQuote(path) +
                                          " -frames:v 1 -f rawvideo -pix_fmt rgb24 - 2>/dev/null");
        ASSERT_EQ(reference.size(), 32u * 32u * 3u) << c.name;
        const auto* q = reinterpret_cast<const std::uint8_t*>(reference.data()) + (16 * 32 + 16) * 3;
        EXPECT_NEAR(red(p), q[0], 3) << c.name;
        EXPECT_NEAR(green(p), q[1], 3) << c.name;
        EXPECT_NEAR(blue(p), q[2], 3) << c.name;
    }
}
