/*
 * Checks our conversions between BGRA and planar 4:2:0 in both directions. Generated pictures go
 * through our code, and the result is held against swscale, against the formula in real numbers,
 * or against our own output for an equivalent picture. The comparison comes down to the largest
 * difference of a single byte, with a small margin where the two sides may round differently. Even
 * sizes can be compared with swscale, while odd ones are checked by other means because their last
 * chroma sample covers an incomplete block.
 */
#include <gtest/gtest.h>

extern "C" {
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "AVFoundation/FFmpegSupport.hpp"

namespace {

// The format and size must be set before av_frame_get_buffer, which works out the planes from
// them. Rows are aligned, so linesize can be larger than the width and callers must step by it.
// The pixels are not initialised, and a failed allocation gives null.
avf::FramePtr makeFrame(AVPixelFormat format, int width, int height) {
    avf::FramePtr frame(av_frame_alloc());
    frame->format = format;
    frame->width = width;
    frame->height = height;
    if (av_frame_get_buffer(frame.get(), 64) < 0) return nullptr;
    return frame;
}

// Smooth colour ramps with a few hard edges, every channel over most of its range. With `blocky`, each
// 2x2 block is one colour, so that point-sampled and averaged chroma agree.
std::vector<std::uint8_t> bgraPicture(int width, int height, bool blocky) {
    std::vector<std::uint8_t> bgra(static_cast<std::size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Clearing the lowest bit gives both pixels of a pair the same coordinate: 4 and 5
            // both become 4.
            const int px = blocky ? x & ~1 : x, py = blocky ? y & ~1 : y;
            std::uint8_t* p = &bgra[(static_cast<std::size_t>(y) * width + x) * 4];
            // Blue rises from left to right and green from top to bottom. The max keeps the 1x1
            // picture from dividing by zero.
            p[0] = static_cast<std::uint8_t>(px * 255 / std::max(1, width - 1));
            p[1] = static_cast<std::uint8_t>(py * 255 / std::max(1, height - 1));
            // Red is a checkerboard of 8-pixel squares, flat 230 in one kind and a steep ramp that
            // wraps at 256 in the other. This gives the hard edges.
            p[2] = static_cast<std::uint8_t>((px / 8 + py / 8) % 2 ? 230 : (px * 7 + py * 3) % 256);
            p[3] = 255;
        }
    return bgra;
}

// Width and strides are in bytes, so a BGRA caller passes four times the pixel width. Bytes
// between the width and the stride are padding and are not compared.
int worstDifference(const std::uint8_t* a, int aStride, const std::uint8_t* b, int bStride, int width,
                    int height) {
    int worst = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            worst = std::max(worst, std::abs(a[y * aStride + x] - b[y * bStride + x]));
    return worst;
}

struct Size {
    int width, height;
};
// 64x48 and 8x2 are even and go to the swscale comparisons. 37x23 and 1x1 are odd both ways, and
// 18x7 is odd in height only.
const Size kSizes[] = {{64, 48}, {37, 23}, {8, 2}, {1, 1}, {18, 7}};

}  // namespace

TEST(PixelConversionTest, BgraTo420MatchesSwscaleOnEvenSizes) {
    for (const auto& size : kSizes) {
        const int w = size.width, h = size.height;
        if (w % 2 || h % 2) continue;
        // swscale with SWS_POINT takes chroma from single pixels and ours averages the block. The
        // blocky picture makes these equal, so the margin of 1 has to cover rounding alone.
        const auto bgra = bgraPicture(w, h, true);
        auto ours = makeFrame(AV_PIX_FMT_YUV420P, w, h);
        auto theirs = makeFrame(AV_PIX_FMT_YUV420P, w, h);
        ASSERT_TRUE(ours && theirs);
        avf::bgraToYuv420p(bgra.data(), static_cast<std::size_t>(w) * 4, w, h, ours.get());
        // swscale reads whole blocks past a row: its source gets padded rows.
        auto source = makeFrame(AV_PIX_FMT_BGRA, w, h);
        for (int y = 0; y < h; ++y)
            std::copy_n(&bgra[static_cast<std::size_t>(y) * w * 4], w * 4, source->data[0] + y * source->linesize[0]);
        avf::SwsContextPtr sws(sws_getContext(w, h, AV_PIX_FMT_BGRA, w, h, AV_PIX_FMT_YUV420P,
                                              SWS_POINT | SWS_ACCURATE_RND, nullptr, nullptr, nullptr));
        ASSERT_TRUE(sws);
        sws_scale(sws.get(), source->data, source->linesize, 0, h, theirs->data, theirs->linesize);
        const std::string where = std::to_string(w) + "x" + std::to_string(h);
        EXPECT_LE(worstDifference(ours->data[0], ours->linesize[0], theirs->data[0], theirs->linesize[0], w, h), 1)
            << where;
        // Planes 1 and 2 hold the chroma, at half the width and half the height.
        for (int plane = 1; plane <= 2; ++plane)
            EXPECT_LE(worstDifference(ours->data[plane], ours->linesize[plane], theirs->data[plane],
                                      theirs->linesize[plane], w / 2, h / 2),
                      1)
                << where << " plane " << plane;
    }
}

TEST(PixelConversionTest, BgraTo420OfAnOddSizeIsThatOfTheEdgeRepeated) {
    for (const auto& size : kSizes) {
        const int w = size.width, h = size.height;
        if (w % 2 == 0 && h % 2 == 0) continue;
        // Rounds up to the next even number: 37 becomes 38, 1 becomes 2 and 18 stays 18.
        const int w2 = (w + 1) & ~1, h2 = (h + 1) & ~1;
        const auto bgra = bgraPicture(w, h, false);
        std::vector<std::uint8_t> padded(static_cast<std::size_t>(w2) * h2 * 4);
        // Coordinates past the edge are held at the last row or column, so for 18x7 the added row
        // 7 repeats row 6.
        for (int y = 0; y < h2; ++y)
            for (int x = 0; x < w2; ++x)
                std::copy_n(&bgra[(static_cast<std::size_t>(std::min(y, h - 1)) * w + std::min(x, w - 1)) * 4], 4,
                            &padded[(static_cast<std::size_t>(y) * w2 + x) * 4]);
        auto odd = makeFrame(AV_PIX_FMT_YUV420P, w, h);
        auto even = makeFrame(AV_PIX_FMT_YUV420P, w2, h2);
        avf::bgraToYuv420p(bgra.data(), static_cast<std::size_t>(w) * 4, w, h, odd.get());
        avf::bgraToYuv420p(padded.data(), static_cast<std::size_t>(w2) * 4, w2, h2, even.get());
        const std::string where = std::to_string(w) + "x" + std::to_string(h);
        // Both sides come from the same function, so no rounding margin is allowed. Luma is
        // compared over the real size, and chroma over all its samples, 19x12 for 37x23, including
        // those at the incomplete edge blocks.
        EXPECT_EQ(worstDifference(odd->data[0], odd->linesize[0], even->data[0], even->linesize[0], w, h), 0) << where;
        for (int plane = 1; plane <= 2; ++plane)
            EXPECT_EQ(worstDifference(odd->data[plane], odd->linesize[plane], even->data[plane], even->linesize[plane],
                                      w2 / 2, h2 / 2),
                      0)
                << where << " plane " << plane;
    }
}

TEST(PixelConversionTest, ChromaIsTheMeanOfEachBlock) {
    // One 2x2 block of four colours: its chroma is that of their mean colour, not of one of them.
    const std::uint8_t bgra[16] = {255, 0, 0, 255, 0, 0, 255, 255, 0, 255, 0, 255, 100, 100, 100, 255};
    // A 2x2 picture has a single sample in each chroma plane, so index 0 is the whole plane. The
    // stride of 8 is two pixels of four bytes.
    auto ours = makeFrame(AV_PIX_FMT_YUV420P, 2, 2);
    avf::bgraToYuv420p(bgra, 8, 2, 2, ours.get());
    // The same block filled with the mean, 88.75 rounded to 89.
    const std::uint8_t mean[16] = {89, 89, 89, 255, 89, 89, 89, 255, 89, 89, 89, 255, 89, 89, 89, 255};
    auto flat = makeFrame(AV_PIX_FMT_YUV420P, 2, 2);
    avf::bgraToYuv420p(mean, 8, 2, 2, flat.get());
    // (255 + 0 + 0 + 100) / 4 = 88.75 in every channel: a grey, so the chroma is neutral.
    EXPECT_NEAR(ours->data[1][0], flat->data[1][0], 1);
    EXPECT_NEAR(ours->data[2][0], flat->data[2][0], 1);
    EXPECT_NEAR(ours->data[1][0], 128, 1);
}

TEST(PixelConversionTest, Yuv420ToBgraIsTheExactConversionForEachMatrixAndRange) {
    struct Case {
        int colorspace;
        bool full;
    };
    const Case cases[] = {{SWS_CS_ITU601, false}, {SWS_CS_ITU601, true}, {SWS_CS_ITU709, false},
                          {SWS_CS_BT2020, false}, {SWS_CS_ITU709, true}};
    for (const auto& size : kSizes) {
        const int w = size.width, h = size.height;
        // A frame over the whole code range, chroma included (values outside the legal range clamp).
        auto frame = makeFrame(AV_PIX_FMT_YUV420P, w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                frame->data[0][y * frame->linesize[0] + x] = static_cast<std::uint8_t>((x * 13 + y * 29) % 256);
        // Chroma planes round up, so an odd width or height still has a sample for its last column
        // or row.
        for (int y = 0; y < (h + 1) / 2; ++y)
            for (int x = 0; x < (w + 1) / 2; ++x) {
                frame->data[1][y * frame->linesize[1] + x] = static_cast<std::uint8_t>((x * 37 + y * 11) % 256);
                frame->data[2][y * frame->linesize[2] + x] = static_cast<std::uint8_t>(255 - (x * 17 + y * 41) % 256);
            }
        for (const auto& c : cases) {
            const int* coefficients = sws_getCoefficients(c.colorspace);
            std::vector<std::uint8_t> ours(static_cast<std::size_t>(w) * h * 4);
            avf::yuv420pToBgra(frame.get(), coefficients, c.full, ours.data(), static_cast<std::size_t>(w) * 4);
            const std::string where = std::to_string(w) + "x" + std::to_string(h) + " matrix " +
                                      std::to_string(c.colorspace) + (c.full ? " full" : " limited");
            // The conversion in real numbers: the tables' chroma gains are those of a limited range.
            const double gain = c.full ? 1.0 : 255.0 / 219.0, chroma = (c.full ? 224.0 / 255.0 : 1.0) / 65536.0;
            int worst = 0;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    // Limited range puts black at 16 and white at 235: (235 - 16) * 255 / 219 =
                    // 255. Full range uses the code as it is.
                    const double luma = (frame->data[0][y * frame->linesize[0] + x] - (c.full ? 0 : 16)) * gain;
                    // Each chroma sample serves its whole 2x2 block without interpolation, and 128
                    // stands for no colour.
                    const double u = frame->data[1][(y / 2) * frame->linesize[1] + x / 2] - 128.0;
                    const double v = frame->data[2][(y / 2) * frame->linesize[2] + x / 2] - 128.0;
                    // In the byte order of the output: blue takes u, green takes both and red
                    // takes v. The coefficients are fixed-point numbers with 65536 as one, which
                    // the factor `chroma` divides out.
                    const double exact[3] = {luma + coefficients[1] * chroma * u,
                                             luma - coefficients[2] * chroma * u - coefficients[3] * chroma * v,
                                             luma + coefficients[0] * chroma * v};
                    const std::uint8_t* pixel = &ours[(static_cast<std::size_t>(y) * w + x) * 4];
                    // The exact value is clamped first, because the test frame holds codes that
                    // leave the range of a byte. The difference is then rounded, so 1.4 counts as
                    // 1 and 1.5 as 2.
                    for (int k = 0; k < 3; ++k)
                        worst = std::max(worst, static_cast<int>(std::abs(pixel[k] - std::clamp(exact[k], 0.0, 255.0)) + 0.5));
                    ASSERT_EQ(pixel[3], 255) << where;
                }
            EXPECT_LE(worst, 1) << where;
            if (w % 2 || h % 2) continue;
            // And, where swscale samples chroma the same way, close to what it gives.
            auto theirs = makeFrame(AV_PIX_FMT_BGRA, w, h);
            avf::SwsContextPtr sws(sws_getContext(w, h, AV_PIX_FMT_YUV420P, w, h, AV_PIX_FMT_BGRA,
                                                  SWS_POINT | SWS_ACCURATE_RND, nullptr, nullptr, nullptr));
            ASSERT_TRUE(sws);
            // This must come before sws_scale, or swscale would convert with its default matrix
            // and range. The output is full range, and the last three values leave brightness,
            // contrast and saturation as they are, with 1 << 16 as one.
            sws_setColorspaceDetails(sws.get(), coefficients, c.full ? 1 : 0, sws_getCoefficients(SWS_CS_DEFAULT), 1,
                                     0, 1 << 16, 1 << 16);
            sws_scale(sws.get(), frame->data, frame->linesize, 0, h, theirs->data, theirs->linesize);
            // swscale rounds in its own way, so the margin here is wider than the 1 allowed
            // against the formula.
            EXPECT_LE(worstDifference(ours.data(), w * 4, theirs->data[0], theirs->linesize[0], w * 4, h), 4) << where;
        }
    }
}
