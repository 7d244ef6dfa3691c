#pragma once
// Pictures of any size made row by row, so that no bitmap of their size is ever held: a flat-colour
// JPEG (a 48-megapixel photo costs well under a megabyte) and a black PNG of one bit a pixel (20,000 ×
// 20,000 pixels fit in some 50 kB, as in a decompression bomb).

#include <png.h>

#include <cstdio>
#include <cstdlib>
// After <cstdio>: jpeglib.h uses FILE without including it.
#include <jpeglib.h>

#include <array>
#include <string>
#include <vector>

namespace picture_fixtures {

// RGB colour of a flat JPEG; grey when rgb is false.
inline std::string flatJPEG(JDIMENSION width, JDIMENSION height, std::array<JSAMPLE, 3> rgb = {128, 128, 128},
                            bool colour = true, int quality = 10) {
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr errors{};
    cinfo.err = jpeg_std_error(&errors);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = width;
    cinfo.image_height = height;
    cinfo.input_components = colour ? 3 : 1;
    cinfo.in_color_space = colour ? JCS_RGB : JCS_GRAYSCALE;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<JSAMPLE> row(std::size_t(width) * cinfo.input_components);
    for (std::size_t i = 0; i < row.size(); ++i) row[i] = colour ? rgb[i % 3] : rgb[0];
    JSAMPROW rows[1] = {row.data()};
    while (cinfo.next_scanline < cinfo.image_height) jpeg_write_scanlines(&cinfo, rows, 1);
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    std::string out(reinterpret_cast<char*>(buffer), size);
    std::free(buffer);
    return out;
}

inline std::string greyJPEG(JDIMENSION width, JDIMENSION height) {
    return flatJPEG(width, height, {128, 128, 128}, /*colour=*/false);
}

inline std::string blackPNG(png_uint_32 width, png_uint_32 height) {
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

}  // namespace picture_fixtures
