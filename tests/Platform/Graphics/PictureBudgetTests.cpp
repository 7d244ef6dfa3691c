// Pictures beyond the pixel budget are refused from their header, whatever way they are decoded, and
// a picture file that is no regular file fails at once.

#include <png.h>

#include <cstdio>
// After <cstdio>: jpeglib.h uses FILE without including it.
#include <jpeglib.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Foundation/BuildSettings.hpp"
#include "Graphics/PixelBudget.hpp"
#include "Graphics/UIImage.hpp"
#include "Support/NonRegularFiles.hpp"
#include "Support/TestSupport.hpp"

namespace fs = std::filesystem;

namespace {

// A black PNG of one bit a pixel: 20,000 × 20,000 pixels fit in some 50 kB, as in a decompression bomb.
std::string blackPNG(png_uint_32 width, png_uint_32 height) {
    std::string out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep data, png_size_t length) {
            static_cast<std::string*>(png_get_io_ptr(p))->append(reinterpret_cast<const char*>(data), length);
        },
        nullptr);
    png_set_compression_level(png, 9);
    png_set_IHDR(png, info, width, height, 1, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<png_byte> row((width + 7) / 8, 0);
    for (png_uint_32 y = 0; y < height; ++y) png_write_row(png, row.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

// A grey JPEG written row by row, so that no bitmap of its size is ever held.
std::string greyJPEG(JDIMENSION width, JDIMENSION height) {
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr errors{};
    cinfo.err = jpeg_std_error(&errors);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = width;
    cinfo.image_height = height;
    cinfo.input_components = 1;
    cinfo.in_color_space = JCS_GRAYSCALE;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 10, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<JSAMPLE> row(width, 128);
    JSAMPROW rows[1] = {row.data()};
    while (cinfo.next_scanline < cinfo.image_height) jpeg_write_scanlines(&cinfo, rows, 1);
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    std::string out(reinterpret_cast<char*>(buffer), size);
    std::free(buffer);
    return out;
}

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
// smaller budget (a million pixels), the bombs under the shipped one.
TEST_F(PictureBudgetTest, PicturesBeyondTheBudgetAreRefusedAtEveryEntryPoint) {
    const struct {
        const char* name;
        std::string bytes;
        const char* budget;  // nullptr: the shipped budget
        bool decodes;
    } cases[] = {
        {"PNG at the budget", blackPNG(1000, 1000), "1000000", true},
        {"PNG one row beyond it", blackPNG(1000, 1001), "1000000", false},
        {"JPEG at the budget", greyJPEG(1000, 1000), "1000000", true},
        {"JPEG one column beyond it", greyJPEG(1001, 1000), "1000000", false},
        {"PNG of 20000 x 20000 (a 50 kB file)", blackPNG(20000, 20000), nullptr, false},
        {"JPEG 16000 pixels wide", greyJPEG(16000, 2000), nullptr, false},
        {"photo of 4032 x 3024", greyJPEG(4032, 3024), nullptr, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.budget)
            BuildSettings::setOverride("maxDecodedPixels", c.budget);
        else
            BuildSettings::clearOverrides();
        const fs::path file = dir / "picture";
        writeFile(file, c.bytes);
        EXPECT_EQ(bool(decodeImageData(c.bytes)), c.decodes);
        EXPECT_EQ(bool(UIImage::imageWithData(c.bytes)), c.decodes);
        EXPECT_EQ(bool(UIImage::imageWithContentsOfFile(file.string())), c.decodes);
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

}  // namespace
