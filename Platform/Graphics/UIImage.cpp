#include "Graphics/UIImage.hpp"

#include <cairo.h>
#include <librsvg/rsvg.h>
#include <png.h>
#include <turbojpeg.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

// After <cstdio>: jpeglib.h uses FILE without including it.
#include <jpeglib.h>
// After jpeglib.h: which message codes exist depends on its configuration.
#include <jerror.h>

#include "Foundation/NSBundle.hpp"
#include "Foundation/NSFileManager.hpp"
#include "Graphics/ImageDecoding.hpp"
#include "Graphics/PixelBudget.hpp"

namespace {

std::mutex gCacheMutex;
std::map<std::string, UIImagePtr> gNamedCache;
CGFloat gPreferredScale = 2;

// Regular files only: a FIFO, a device or a folder in a picture's place fails at once.
std::optional<std::string> readAll(const std::string& path) {
    return NSFileManager::defaultManager().contentsAtPath(path);
}

// The Exif orientation (1..8) of a JPEG, 1 when absent or unreadable.
int jpegExifOrientation(const std::string& b) {
    std::size_t i = 2;
    while (i + 4 <= b.size() && std::uint8_t(b[i]) == 0xFF) {
        const std::uint8_t marker = b[i + 1];
        const std::size_t len = (std::uint8_t(b[i + 2]) << 8) | std::uint8_t(b[i + 3]);
        if (marker == 0xDA || len < 2 || i + 2 + len > b.size()) break;
        if (marker == 0xE1 && len >= 16 && b.compare(i + 4, 6, std::string("Exif\0\0", 6)) == 0) {
            const std::size_t t = i + 10, end = i + 2 + len;
            const bool le = b[t] == 'I';
            auto u16 = [&](std::size_t p) -> unsigned {
                if (p + 2 > end) return 0;
                auto a = std::uint8_t(b[p]), c = std::uint8_t(b[p + 1]);
                return le ? (a | (c << 8)) : ((a << 8) | c);
            };
            auto u32 = [&](std::size_t p) -> std::uint32_t {
                if (p + 4 > end) return 0;
                return le ? (u16(p) | (std::uint32_t(u16(p + 2)) << 16))
                          : ((std::uint32_t(u16(p)) << 16) | u16(p + 2));
            };
            const std::size_t ifd = t + u32(t + 4);
            const unsigned count = u16(ifd);
            for (unsigned k = 0; k < count && ifd + 2 + 12 * (k + 1) <= end; ++k) {
                const std::size_t e = ifd + 2 + 12 * k;
                if (u16(e) == 0x0112) {
                    const unsigned v = u16(e + 8);
                    return (v >= 1 && v <= 8) ? int(v) : 1;
                }
            }
            return 1;
        }
        i += 2 + len;
    }
    return 1;
}

// Applies an Exif orientation by drawing into a new bitmap.
CGImageRef applyOrientation(const CGImageRef& src, int orientation) {
    if (orientation <= 1 || !src) return src;
    const int w = src->width(), h = src->height();
    const bool swap = orientation >= 5;
    auto out = CGImage::create(swap ? h : w, swap ? w : h);
    if (!out) return src;
    cairo_t* cr = cairo_create(out->surface());
    cairo_matrix_t m;
    switch (orientation) {
        case 2:
            cairo_matrix_init(&m, -1, 0, 0, 1, w, 0);
            break;
        case 3:
            cairo_matrix_init(&m, -1, 0, 0, -1, w, h);
            break;
        case 4:
            cairo_matrix_init(&m, 1, 0, 0, -1, 0, h);
            break;
        case 5:
            cairo_matrix_init(&m, 0, 1, 1, 0, 0, 0);
            break;
        case 6:
            cairo_matrix_init(&m, 0, 1, -1, 0, h, 0);
            break;
        case 7:
            cairo_matrix_init(&m, 0, -1, -1, 0, h, w);
            break;
        default:
            cairo_matrix_init(&m, 0, -1, 1, 0, 0, w);
            break;
    }
    cairo_transform(cr, &m);
    cairo_set_source_surface(cr, src->surface(), 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    out->markDirty();
    return out;
}

// libjpeg's error manager: a fatal error jumps back to the decoder; warnings that mean picture data
// is missing (the file ends early, a scan breaks off, damaged entropy-coded data) are fatal too, as
// libjpeg would otherwise fill the rest of the picture with grey and call it a success. Harmless
// warnings (stray bytes between segments, an unknown JFIF revision, a bad ICC marker) are let pass.
struct JPEGErrors {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

[[noreturn]] void jpegFail(j_common_ptr cinfo) {
    std::longjmp(reinterpret_cast<JPEGErrors*>(cinfo->err)->jump, 1);
}

void jpegMessage(j_common_ptr cinfo, int level) {
    if (level >= 0) return;  // trace messages
    switch (cinfo->err->msg_code) {
        case JWRN_JPEG_EOF:
        case JWRN_HIT_MARKER:
        case JWRN_HUFF_BAD_CODE:
        case JWRN_ARITH_BAD_CODE:
        case JWRN_MUST_RESYNC:
        case JWRN_BOGUS_PROGRESSION:
            jpegFail(cinfo);
        default:
            break;
    }
}

void jpegQuiet(j_common_ptr) {}

// The decompressor, destroyed on every way out.
struct JPEGDecompressor {
    jpeg_decompress_struct cinfo{};
    JPEGErrors errors{};
    JPEGDecompressor() {
        cinfo.err = jpeg_std_error(&errors.manager);
        errors.manager.error_exit = jpegFail;
        errors.manager.emit_message = jpegMessage;
        errors.manager.output_message = jpegQuiet;
        jpeg_create_decompress(&cinfo);
    }
    ~JPEGDecompressor() { jpeg_destroy_decompress(&cinfo); }
    JPEGDecompressor(const JPEGDecompressor&) = delete;
    JPEGDecompressor& operator=(const JPEGDecompressor&) = delete;
};

// The steps below run between setjmp and a possible longjmp out of libjpeg: they hold only plain
// values, so a jump skips no destructor.
bool jpegReadHeader(JPEGDecompressor& d, const std::string& bytes) {
    if (setjmp(d.errors.jump)) return false;
    jpeg_mem_src(&d.cinfo, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    if (jpeg_read_header(&d.cinfo, TRUE) != JPEG_HEADER_OK) return false;
    // CMYK and YCCK have no conversion to BGRA in libjpeg.
    if (d.cinfo.jpeg_color_space == JCS_CMYK || d.cinfo.jpeg_color_space == JCS_YCCK) return false;
    d.cinfo.out_color_space = JCS_EXT_BGRA;
    d.cinfo.dct_method = JDCT_ISLOW;
    jpeg_calc_output_dimensions(&d.cinfo);
    return d.cinfo.output_width > 0 && d.cinfo.output_height > 0;
}

bool jpegReadPixels(JPEGDecompressor& d, std::uint8_t* pixels, int stride) {
    if (setjmp(d.errors.jump)) return false;
    jpeg_start_decompress(&d.cinfo);
    while (d.cinfo.output_scanline < d.cinfo.output_height) {
        JSAMPROW row = pixels + std::size_t(d.cinfo.output_scanline) * std::size_t(stride);
        if (jpeg_read_scanlines(&d.cinfo, &row, 1) != 1) return false;
    }
    // Reads on to the end of the image, where a file cut after its last scan line is found.
    jpeg_finish_decompress(&d.cinfo);
    return true;
}

// The reductions libjpeg decodes straight to (its scaled IDCT), least first.
constexpr unsigned kJPEGReductions[] = {1, 2, 4, 8};

// Picks the output size: the least reduction (the largest result) that fits the pixel budget and does
// not shrink the picture below minScale of its size on either side. False when even 1/8 is beyond the
// budget.
bool jpegChooseReduction(JPEGDecompressor& d, double minScale) {
    if (setjmp(d.errors.jump)) return false;
    jpeg_decompress_struct& cinfo = d.cinfo;
    const double needW = std::ceil(cinfo.image_width * minScale - 1e-6);
    const double needH = std::ceil(cinfo.image_height * minScale - 1e-6);
    unsigned chosen = 0;
    for (unsigned denominator : kJPEGReductions) {
        cinfo.scale_num = 1;
        cinfo.scale_denom = denominator;
        jpeg_calc_output_dimensions(&cinfo);
        if (!fitsPixelBudget(cinfo.output_width, cinfo.output_height)) continue;
        if (!chosen || (cinfo.output_width >= needW && cinfo.output_height >= needH)) chosen = denominator;
    }
    if (!chosen) return false;
    cinfo.scale_denom = chosen;
    jpeg_calc_output_dimensions(&cinfo);
    return true;
}

CGImageRef decodeJPEG(const std::string& bytes, double minScale) {
    JPEGDecompressor decompressor;
    if (!jpegReadHeader(decompressor, bytes)) return nullptr;
    auto& cinfo = decompressor.cinfo;
    // Sizes come from the frame header, known before any pixel is decoded or any bitmap allocated.
    if (!jpegChooseReduction(decompressor, minScale)) return nullptr;
    CGImageRef out = CGImage::create(int(cinfo.output_width), int(cinfo.output_height));
    if (!out || !jpegReadPixels(decompressor, out->data(), out->stride())) return nullptr;
    out->markDirty();
    return applyOrientation(out, jpegExifOrientation(bytes));
}

struct ReadCursor {
    const std::string* bytes;
    std::size_t pos;
};

cairo_status_t readPNG(void* closure, unsigned char* data, unsigned int length) {
    auto* c = static_cast<ReadCursor*>(closure);
    if (c->pos + length > c->bytes->size()) return CAIRO_STATUS_READ_ERROR;
    std::memcpy(data, c->bytes->data() + c->pos, length);
    c->pos += length;
    return CAIRO_STATUS_SUCCESS;
}

cairo_status_t writePNG(void* closure, const unsigned char* data, unsigned int length) {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

// The size in the PNG's header chunk, which must come first; nothing for a file without one.
std::optional<std::pair<std::uint32_t, std::uint32_t>> pngHeaderSize(const std::string& bytes) {
    if (bytes.size() < 8 + 8 + 13 || bytes.compare(12, 4, "IHDR") != 0) return std::nullopt;
    auto u32 = [&](std::size_t p) {
        return (std::uint32_t(std::uint8_t(bytes[p])) << 24) |
               (std::uint32_t(std::uint8_t(bytes[p + 1])) << 16) |
               (std::uint32_t(std::uint8_t(bytes[p + 2])) << 8) | std::uint32_t(std::uint8_t(bytes[p + 3]));
    };
    if (u32(8) != 13) return std::nullopt;
    return std::pair{u32(16), u32(20)};
}

CGImageRef decodePNG(const std::string& bytes) {
    // A few bytes of compressed data can stand for a bitmap of gigabytes: the header decides first.
    const auto size = pngHeaderSize(bytes);
    if (!size || !fitsPixelBudget(size->first, size->second)) return nullptr;
    ReadCursor cursor{&bytes, 0};
    cairo_surface_t* s = cairo_image_surface_create_from_png_stream(readPNG, &cursor);
    CGImageRef out;
    if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS) {
        if (cairo_image_surface_get_format(s) == CAIRO_FORMAT_ARGB32) {
            out = CGImage::wrap(s);
        } else {
            // RGB24 and grey images: draw into ARGB32 so every bitmap has one layout.
            out = CGImage::create(cairo_image_surface_get_width(s), cairo_image_surface_get_height(s));
            if (out) {
                cairo_t* cr = cairo_create(out->surface());
                cairo_set_source_surface(cr, s, 0, 0);
                cairo_paint(cr);
                cairo_destroy(cr);
                out->markDirty();
            }
        }
    }
    cairo_surface_destroy(s);
    return out;
}

}  // namespace

namespace {

bool isJPEG(const std::string& bytes) {
    return bytes.size() >= 3 && std::uint8_t(bytes[0]) == 0xFF && std::uint8_t(bytes[1]) == 0xD8;
}

bool isPNG(const std::string& bytes) {
    return bytes.size() >= 8 && bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") == 0;
}

}  // namespace

CGImageRef decodeImageData(const std::string& bytes) {
    return decodeImageData(bytes, 1);
}

std::int64_t decodingBytes(const std::string& bytes, double minScale) {
    const auto size = imageDataPixelSize(bytes);
    if (!size) return 0;
    const double pixels = size->width * size->height;
    // A JPEG is decoded reduced into one bitmap; a PNG into one, then (unless it is RGBA) converted into
    // a second.
    if (isJPEG(bytes)) return std::int64_t(std::min(pixels, double(maxDecodedPixels())) * minScale * minScale * 4);
    return std::int64_t(std::min(pixels, double(maxDecodedPixels())) * 8);
}

CGImageRef decodeImageData(const std::string& bytes, double minScale) {
    if (!(minScale > 0) || minScale > 1) minScale = 1;
    const DecodingMemory hold(decodingBytes(bytes, minScale));
    if (isJPEG(bytes)) return decodeJPEG(bytes, minScale);
    if (isPNG(bytes)) return decodePNG(bytes);
    return nullptr;
}

std::optional<CGSize> imageDataPixelSize(const std::string& bytes) {
    if (isPNG(bytes)) {
        const auto size = pngHeaderSize(bytes);
        if (!size || size->first == 0 || size->second == 0) return std::nullopt;
        return CGSize{CGFloat(size->first), CGFloat(size->second)};
    }
    if (!isJPEG(bytes)) return std::nullopt;
    JPEGDecompressor decompressor;
    if (!jpegReadHeader(decompressor, bytes)) return std::nullopt;
    const CGSize size{CGFloat(decompressor.cinfo.image_width), CGFloat(decompressor.cinfo.image_height)};
    return jpegExifOrientation(bytes) >= 5 ? CGSize{size.height, size.width} : size;
}

std::optional<std::string> encodePNG(const CGImageRef& image) {
    if (!image) return std::nullopt;
    std::string out;
    if (cairo_surface_write_to_png_stream(image->surface(), writePNG, &out) != CAIRO_STATUS_SUCCESS)
        return std::nullopt;
    return out;
}

std::optional<std::string> encodePNGQuickly(const CGImageRef& image) {
    if (!image) return std::nullopt;
    const int w = image->width(), h = image->height();
    const bool opaque = image->isOpaque();
    const std::uint8_t* pixels = image->data();
    std::string out;
    std::vector<std::uint8_t> row(static_cast<std::size_t>(w) * (opaque ? 3 : 4));
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return std::nullopt;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return std::nullopt;
    }
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep data, png_size_t length) {
            static_cast<std::string*>(png_get_io_ptr(p))->append(reinterpret_cast<const char*>(data), length);
        },
        nullptr);
    png_set_compression_level(png, 1);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
    png_set_IHDR(png, info, static_cast<png_uint_32>(w), static_cast<png_uint_32>(h), 8,
                 opaque ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
    png_write_info(png, info);
    for (int y = 0; y < h; ++y) {
        const auto* src = reinterpret_cast<const std::uint32_t*>(pixels + static_cast<std::size_t>(y) * image->stride());
        std::uint8_t* d = row.data();
        for (int x = 0; x < w; ++x) {
            const std::uint32_t p = src[x];
            std::uint32_t r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
            if (opaque) {
                *d++ = static_cast<std::uint8_t>(r), *d++ = static_cast<std::uint8_t>(g),
                *d++ = static_cast<std::uint8_t>(b);
                continue;
            }
            // Straight colour from premultiplied, rounded as Cairo's own PNG writer does.
            const std::uint32_t a = p >> 24;
            if (a == 0) {
                r = g = b = 0;
            } else if (a < 255) {
                r = (r * 255 + a / 2) / a, g = (g * 255 + a / 2) / a, b = (b * 255 + a / 2) / a;
            }
            *d++ = static_cast<std::uint8_t>(r), *d++ = static_cast<std::uint8_t>(g),
            *d++ = static_cast<std::uint8_t>(b), *d++ = static_cast<std::uint8_t>(a);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

std::optional<std::string> encodeJPEG(const CGImageRef& image, int quality) {
    if (!image) return std::nullopt;
    const int w = image->width(), h = image->height();
    // Composite over black: premultiplied colour is exactly that.
    std::string rgb(std::size_t(w) * h * 3, '\0');
    const std::uint8_t* src = image->data();
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<const std::uint32_t*>(src + y * image->stride());
        auto* dst = reinterpret_cast<std::uint8_t*>(rgb.data()) + std::size_t(y) * w * 3;
        for (int x = 0; x < w; ++x) {
            dst[3 * x] = (row[x] >> 16) & 0xFF;
            dst[3 * x + 1] = (row[x] >> 8) & 0xFF;
            dst[3 * x + 2] = row[x] & 0xFF;
        }
    }
    tjhandle tj = tjInitCompress();
    if (!tj) return std::nullopt;
    unsigned char* jpeg = nullptr;
    unsigned long size = 0;
    std::optional<std::string> out;
    if (tjCompress2(tj, reinterpret_cast<const unsigned char*>(rgb.data()), w, w * 3, h, TJPF_RGB, &jpeg,
                    &size, TJSAMP_420, std::clamp(quality, 1, 100), TJFLAG_ACCURATEDCT) == 0) {
        out = std::string(reinterpret_cast<char*>(jpeg), size);
    }
    tjFree(jpeg);
    tjDestroy(tj);
    return out;
}

namespace {

// The document's intrinsic size in CSS pixels, else its view box's; zero when it has neither.
void svgSize(RsvgHandle* handle, gdouble* w, gdouble* h) {
    if (rsvg_handle_get_intrinsic_size_in_pixels(handle, w, h) && *w > 0 && *h > 0) return;
    RsvgRectangle viewBox{};
    gboolean hasW, hasH, hasViewBox;
    RsvgLength lw, lh;
    rsvg_handle_get_intrinsic_dimensions(handle, &hasW, &lw, &hasH, &lh, &hasViewBox, &viewBox);
    *w = hasViewBox ? viewBox.width : 0;
    *h = hasViewBox ? viewBox.height : 0;
}

// Renders the document at scale into a bitmap of width × height pixels, stretched by sx, sy beyond
// that scale (1 for its own size).
CGImageRef drawSVG(RsvgHandle* handle, gdouble w, gdouble h, CGFloat scale, int width, int height, double sx,
                   double sy) {
    CGImageRef out = CGImage::create(width, height);
    if (!out) return nullptr;
    cairo_t* cr = cairo_create(out->surface());
    cairo_scale(cr, sx, sy);
    RsvgRectangle viewport{0, 0, w * scale, h * scale};
    GError* error = nullptr;
    if (!rsvg_handle_render_document(handle, cr, &viewport, &error) && error) g_error_free(error);
    cairo_destroy(cr);
    out->markDirty();
    return out;
}

RsvgHandle* openSVG(const std::string& bytes) {
    GError* error = nullptr;
    RsvgHandle* handle =
        rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(bytes.data()), bytes.size(), &error);
    if (!handle && error) g_error_free(error);
    return handle;
}

}  // namespace

CGImageRef renderSVG(const std::string& bytes, CGFloat scale, CGSize* size) {
    RsvgHandle* handle = openSVG(bytes);
    if (!handle) return nullptr;
    gdouble w = 0, h = 0;
    svgSize(handle, &w, &h);
    CGImageRef out;
    if (w > 0 && h > 0 && w * scale < 1e9 && h * scale < 1e9 &&
        fitsPixelBudget(std::int64_t(std::ceil(w * scale)), std::int64_t(std::ceil(h * scale)))) {
        out = drawSVG(handle, w, h, scale, int(std::ceil(w * scale)), int(std::ceil(h * scale)), 1, 1);
        if (out) {
            out->setVectorSource(
                std::make_shared<const CGImage::VectorSource>(CGImage::VectorSource{bytes, scale}));
            if (size) *size = {w, h};
        }
    }
    g_object_unref(handle);
    return out;
}

CGImageRef CGImageCreateScaledCopy(const CGImageRef& image, int width, int height) {
    if (!image || width <= 0 || height <= 0) return nullptr;
    const double sx = double(width) / image->width(), sy = double(height) / image->height();
    if (const auto& vector = image->vectorSource()) {
        // Drawn as the bitmap would be stretched, from the document itself.
        if (RsvgHandle* handle = openSVG(vector->document)) {
            gdouble w = 0, h = 0;
            svgSize(handle, &w, &h);
            CGImageRef out =
                w > 0 && h > 0 ? drawSVG(handle, w, h, vector->scale, width, height, sx, sy) : nullptr;
            g_object_unref(handle);
            if (out) {
                out->setVectorSource(vector);
                return out;
            }
        }
    }
    CGImageRef out = CGImage::create(width, height);
    if (!out) return nullptr;
    cairo_t* cr = cairo_create(out->surface());
    cairo_scale(cr, sx, sy);
    cairo_set_source_surface(cr, image->surface(), 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    // Padded as the drawing of a scaled image is, so that the edges do not fade.
    cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_destroy(cr);
    out->markDirty();
    return out;
}

UIImage::UIImage(CGImageRef image, CGFloat scale, UIImageRenderingMode mode)
    : image_(std::move(image)), scale_(scale > 0 ? scale : 1), mode_(mode) {}

CGSize UIImage::size() const {
    if (!image_) return {};
    return {image_->width() / scale_, image_->height() / scale_};
}

UIImagePtr UIImage::imageWithRenderingMode(UIImageRenderingMode mode) const {
    auto copy = std::make_shared<UIImage>(image_, scale_, mode);
    copy->name_ = name_;
    return copy;
}

UIImagePtr UIImage::imageWithCGImage(CGImageRef image, CGFloat scale, UIImageRenderingMode mode) {
    if (!image) return nullptr;
    return std::make_shared<UIImage>(std::move(image), scale, mode);
}

UIImagePtr UIImage::imageWithData(const std::string& bytes, CGFloat scale) {
    CGImageRef bitmap = decodeImageData(bytes);
    if (!bitmap) return nullptr;
    if (scale <= 0) scale = 1;
    // A picture decoded reduced keeps its size in points: only its bitmap has fewer pixels.
    if (const auto picture = imageDataPixelSize(bytes); picture && picture->width > bitmap->width())
        scale *= bitmap->width() / picture->width;
    return imageWithCGImage(std::move(bitmap), scale);
}

UIImagePtr UIImage::imageWithContentsOfFile(const std::string& path) {
    auto bytes = readAll(path);
    if (!bytes) return nullptr;
    // A scale suffix in the file name sets the scale, as the platform does.
    CGFloat scale = 1;
    auto dot = path.rfind('.');
    auto stem = path.substr(0, dot == std::string::npos ? path.size() : dot);
    if (stem.ends_with("@2x"))
        scale = 2;
    else if (stem.ends_with("@3x"))
        scale = 3;
    if (path.ends_with(".svg")) {
        CGSize size;
        auto image = renderSVG(*bytes, preferredScale(), &size);
        return image ? std::make_shared<UIImage>(image, preferredScale(), UIImageRenderingMode::Automatic)
                     : nullptr;
    }
    return imageWithData(*bytes, scale);
}

void UIImage::setPreferredScale(CGFloat scale) {
    std::lock_guard lock(gCacheMutex);
    if (scale != gPreferredScale) gNamedCache.clear();
    gPreferredScale = scale > 0 ? scale : 1;
}

CGFloat UIImage::preferredScale() {
    std::lock_guard lock(gCacheMutex);
    return gPreferredScale;
}

void UIImage::clearNamedCache() {
    std::lock_guard lock(gCacheMutex);
    gNamedCache.clear();
}

namespace {

// A resource "stem" in one of the formats, looked up in the images folder, then at the top.
// An SVG has one file drawn at the screen's scale; a bitmap prefers the screen's @Nx variant.
UIImagePtr loadResource(const std::string& stem, const std::string& format, CGFloat screenScale) {
    auto& bundle = NSBundle::mainBundle();
    for (const std::string folder : {"Images/", ""}) {
        if (format == "svg") {
            auto path = bundle.pathForResource(folder + stem + ".svg");
            auto bytes = path ? readAll(*path) : std::nullopt;
            CGSize size;
            if (auto bitmap = bytes ? renderSVG(*bytes, screenScale, &size) : nullptr)
                return std::make_shared<UIImage>(bitmap, screenScale, UIImageRenderingMode::Automatic);
            continue;
        }
        const int preferred = screenScale >= 2.5 ? 3 : 2;
        const std::string suffixes[] = {"@" + std::to_string(preferred) + "x", preferred == 3 ? "@2x" : "@3x",
                                        ""};
        for (const auto& suffix : suffixes)
            if (auto path = bundle.pathForResource(folder + stem + suffix + "." + format))
                if (auto image = UIImage::imageWithContentsOfFile(*path)) return image;
    }
    return nullptr;
}

// "name", "name.png" and "name@2x" all name the resource "name": an extension only says which format
// to try first (the resources may have been redrawn as SVG), and a scale suffix that matches no file
// of its own falls back to the resource without it, whose size in points is the same.
UIImagePtr findNamedResource(const std::string& name, CGFloat screenScale) {
    std::string stem = name, format;
    const auto slash = name.rfind('/');
    if (auto dot = name.rfind('.');
        dot != std::string::npos && (slash == std::string::npos || dot > slash) && dot + 1 < name.size()) {
        const std::string e = name.substr(dot + 1);
        if (e == "png" || e == "jpg" || e == "jpeg" || e == "svg") {
            stem = name.substr(0, dot);
            format = e;
        }
    }
    std::vector<std::string> formats{"svg", "png", "jpg", "jpeg"};
    if (!format.empty()) {
        std::erase(formats, format);
        formats.insert(formats.begin(), format);
    }
    std::vector<std::string> stems{stem};
    if (stem.size() > 3 && (stem.ends_with("@2x") || stem.ends_with("@3x")))
        stems.push_back(stem.substr(0, stem.size() - 3));
    for (const auto& s : stems)
        for (const auto& f : formats)
            if (auto image = loadResource(s, f, screenScale)) return image;
    return nullptr;
}

}  // namespace

UIImagePtr UIImage::imageNamed(const std::string& name) {
    if (name.empty()) return nullptr;
    {
        std::lock_guard lock(gCacheMutex);
        if (auto it = gNamedCache.find(name); it != gNamedCache.end()) return it->second;
    }
    UIImagePtr image = findNamedResource(name, preferredScale());
    if (!image) return nullptr;
    image->name_ = name;
    std::lock_guard lock(gCacheMutex);
    gNamedCache[name] = image;
    return image;
}

std::optional<std::string> UIImagePNGRepresentation(const UIImagePtr& image) {
    return image ? encodePNG(image->CGImage()) : std::nullopt;
}

std::optional<std::string> UIImageJPEGRepresentation(const UIImagePtr& image, CGFloat quality) {
    if (!image) return std::nullopt;
    return encodeJPEG(image->CGImage(), int(std::lround(std::clamp(quality, 0.0, 1.0) * 100)));
}
