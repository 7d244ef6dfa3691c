// Pictures beyond the pixel budget are refused from their header, whatever way they are decoded, except
// JPEG photos, which are decoded reduced to fit; and a picture file that is no regular file fails at once.

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <mutex>
#include <thread>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Foundation/BuildSettings.hpp"
#include "Graphics/ImageDecoding.hpp"
#include "Graphics/PixelBudget.hpp"
#include "Graphics/UIImage.hpp"
#include "Support/NonRegularFiles.hpp"
#include "Support/PictureFixtures.hpp"
#include "Support/TestSupport.hpp"

namespace fs = std::filesystem;

namespace {

using picture_fixtures::blackPNG;
using picture_fixtures::flatJPEG;
using picture_fixtures::greyJPEG;

class PictureBudgetTest : public ::testing::Test {
protected:
    void TearDown() override { BuildSettings::clearOverrides(); }
    TempDir dir;
};

TEST_F(PictureBudgetTest, TheShippedBudgetHoldsEveryPictureTheApplicationMakesOrTakes) {
    const struct {
        int width, height;
        bool fits;
    } cases[] = {
        {1080, 1920, true},   // live wallpapers, templates
        {1120, 2436, true},   // the flashing slideshow
        {3840, 2160, true},   // 4K video
        {4032, 3024, true},   // a 12-megapixel photo
        {4096, 4096, false},  // the template of a decompression bomb
        {20000, 20000, false},
        {0, 100, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fitsPixelBudget(c.width, c.height), c.fits) << c.width << " x " << c.height;
}

// One check where pictures are decoded: bytes, data and files alike; the PNG and JPEG sizes come from
// their headers (IHDR, the frame header), so a bomb costs no memory. The edges are tried under a
// smaller budget (a million pixels), the bombs under the shipped one. A JPEG beyond the budget is
// decoded at the least reduction that fits it; its picture keeps its size in points.
TEST_F(PictureBudgetTest, PicturesBeyondTheBudgetAreRefusedAtEveryEntryPoint) {
    const struct {
        const char* name;
        std::string bytes;
        const char* budget;  // nullptr: the shipped budget
        int width, height;   // of the bitmap decoded; 0: refused
    } cases[] = {
        {"PNG at the budget", blackPNG(1000, 1000), "1000000", 1000, 1000},
        {"PNG one row beyond it", blackPNG(1000, 1001), "1000000", 0, 0},
        {"JPEG at the budget", greyJPEG(1000, 1000), "1000000", 1000, 1000},
        {"JPEG one column beyond it: halved", greyJPEG(1001, 1000), "1000000", 501, 500},
        {"PNG of 20000 x 20000 (a 50 kB file)", blackPNG(20000, 20000), nullptr, 0, 0},
        {"JPEG 16000 pixels wide: halved", greyJPEG(16000, 2000), nullptr, 8000, 1000},
        {"photo of 4032 x 3024", greyJPEG(4032, 3024), nullptr, 4032, 3024},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.budget)
            BuildSettings::setOverride("maxDecodedPixels", c.budget);
        else
            BuildSettings::clearOverrides();
        const fs::path file = dir / "picture";
        writeFile(file, c.bytes);
        const auto bitmap = decodeImageData(c.bytes);
        const auto image = UIImage::imageWithData(c.bytes);
        const auto fromFile = UIImage::imageWithContentsOfFile(file.string());
        ASSERT_EQ(bool(bitmap), c.width > 0);
        ASSERT_EQ(bool(image), c.width > 0);
        ASSERT_EQ(bool(fromFile), c.width > 0);
        if (!bitmap) continue;
        EXPECT_EQ(bitmap->width(), c.width);
        EXPECT_EQ(bitmap->height(), c.height);
        EXPECT_EQ(image->CGImage()->width(), c.width);
        EXPECT_EQ(fromFile->CGImage()->width(), c.width);
        const auto picture = imageDataPixelSize(c.bytes);
        ASSERT_TRUE(picture);
        // Within a point: an odd side halved is rounded up.
        for (const auto& shown : {image, fromFile}) {
            EXPECT_NEAR(shown->size().width, picture->width, 1);
            EXPECT_NEAR(shown->size().height, picture->height, 1);
        }
    }
}

// Photos of today's phones: the budget is on the pixels decoded, so a JPEG beyond it is decoded at the
// least of the decoder's reductions (1/2, 1/4, 1/8) that fits, never refused; a PNG beyond it is.
TEST_F(PictureBudgetTest, PhotosBeyondTheBudgetAreDecodedReducedToFitIt) {
    const struct {
        const char* name;
        std::string bytes;
        int width, height;  // decoded; 0: refused
    } cases[] = {
        {"12 MP photo: full size", flatJPEG(4032, 3024, {200, 80, 40}), 4032, 3024},
        {"24 MP photo: halved, within the budget", flatJPEG(6000, 4000, {200, 80, 40}), 3000, 2000},
        {"48 MP photo: halved", flatJPEG(8064, 6048, {200, 80, 40}), 4032, 3024},
        {"20000 x 20000 JPEG: an eighth", greyJPEG(20000, 20000), 2500, 2500},
        {"20000 x 20000 PNG: refused", blackPNG(20000, 20000), 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto bitmap = decodeImageData(c.bytes);
        ASSERT_EQ(bool(bitmap), c.width > 0);
        if (!bitmap) continue;
        EXPECT_EQ(bitmap->width(), c.width);
        EXPECT_EQ(bitmap->height(), c.height);
        EXPECT_TRUE(fitsPixelBudget(bitmap->width(), bitmap->height()));
    }
    // The colour survives the reduced decoding.
    std::uint8_t rgba[4];
    decodeImageData(flatJPEG(8064, 6048, {200, 80, 40}))->pixelRGBA(2000, 1500, rgba);
    EXPECT_NEAR(rgba[0], 200, 8);
    EXPECT_NEAR(rgba[1], 80, 8);
    EXPECT_NEAR(rgba[2], 40, 8);
}

// A caller that needs fewer pixels (a thumbnail, a picture request's target) gets the largest reduction
// that still covers what it asked for: the scale nearest above it.
TEST_F(PictureBudgetTest, AJPEGIsDecodedAtTheReductionNearestAboveTheSizeAskedFor) {
    const std::string photo = flatJPEG(8064, 6048, {30, 120, 200});
    const std::string small = greyJPEG(800, 600);
    const struct {
        const std::string* bytes;
        double minScale;
        int width;
    } cases[] = {
        {&photo, 1, 4032},      // the budget decides
        {&photo, 0.5, 4032},    // exactly a half
        {&photo, 0.3, 4032},    // a quarter falls short
        {&photo, 0.25, 2016},   // a quarter exactly
        {&photo, 0.2, 2016},    // a quarter covers it, an eighth does not
        {&photo, 0.125, 1008},  // an eighth exactly
        {&photo, 0.01, 1008},   // no reduction beyond an eighth
        {&small, 0.51, 800},    // a half would fall short
        {&small, 0.3, 400},
    };
    for (const auto& c : cases) {
        const auto bitmap = decodeImageData(*c.bytes, c.minScale);
        ASSERT_TRUE(bitmap) << c.minScale;
        EXPECT_EQ(bitmap->width(), c.width) << c.minScale;
    }
}

TEST_F(PictureBudgetTest, APictureFileThatIsNoRegularFileFailsAtOnce) {
    for (auto kind : non_regular_files::kAllKinds) {
        SCOPED_TRACE(non_regular_files::kindName(kind));
        const fs::path path = dir / (std::string("picture-") + std::to_string(int(kind)) + ".png");
        non_regular_files::make(path, kind);
        non_regular_files::expectReturns(
            [&] { EXPECT_FALSE(UIImage::imageWithContentsOfFile(path.string())); },
            kind == non_regular_files::Kind::FIFO ? path : fs::path());
    }
}

// Big pictures decoded on many threads at once take their bitmaps in turn: what they hold together never
// passes the budget, and a hold inside a hold on one thread (a display copy around its decode) goes on.
TEST(DecodingMemoryTest, BigDecodesOnManyThreadsStayWithinTheBudgetTogether) {
    const std::int64_t budget = DecodingMemory::budget();
    ASSERT_EQ(budget, maxDecodedPixels() * 8);
    std::atomic<std::int64_t> inside{0};
    std::int64_t most = 0;
    std::mutex mostMutex;
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&] {
            const DecodingMemory outer(budget / 2 + 1);
            const DecodingMemory nested(budget);  // covered by the outer hold: does not wait
            const std::int64_t now = inside += budget / 2 + 1;
            {
                std::lock_guard lock(mostMutex);
                most = std::max(most, now);
            }
            EXPECT_LE(DecodingMemory::held(), budget);
            std::this_thread::yield();
            inside -= budget / 2 + 1;
        });
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(most, budget / 2 + 1) << "two halves and more never held at once";
    EXPECT_EQ(DecodingMemory::held(), 0);

    // Eight 4000 × 4000 PNGs decoded at once come out whole, with nothing left held.
    const std::string png = picture_fixtures::blackPNG(4000, 4000);
    std::atomic<int> decoded{0};
    threads.clear();
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&] {
            if (auto image = decodeImageData(png); image && image->width() == 4000) ++decoded;
        });
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(decoded, 8);
    EXPECT_EQ(DecodingMemory::held(), 0);
}

}  // namespace
