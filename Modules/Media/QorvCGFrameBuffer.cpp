/*
 * Allocates pixel memory as its own page-aligned mapping and lets cairo draw into it and read from
 * it without copying. The mapping is held by shared ownership: the buffer keeps one reference and
 * each cairo surface made over the pixels carries another, so images and pixel buffers can outlive
 * the buffer. Drawing goes straight into that memory at 24 and 32 bits, while 16 bits needs an
 * intermediate image and a packing loop. Images handed out are tracked through a weak reference,
 * which is how the buffer knows it is still in use.
 */
#include "Media/QorvCGFrameBuffer.hpp"

#include <cairo.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "Foundation/SystemLog.hpp"

// Sole owner of one mapping. The size is the page-rounded length given to mmap, not the byte count
// of the pixels, and a null base means there is nothing to unmap.
struct QorvCGFrameBuffer::Memory {
    void* base = nullptr;
    std::size_t size = 0;
    ~Memory() {
        if (base) munmap(base, size);
    }
};

namespace {

// Keeps the later arithmetic in range: the largest buffer is 16384 × 16384 × 4 bytes, 1 GiB, and
// its row of 65536 bytes fits the int that cairo takes.
constexpr std::size_t kMaxSide = 16384;
// Cairo tells user data apart by the address of the key, so this must be one static object; its
// contents are not used.
const cairo_user_data_key_t kMemoryKey{};

// Called by cairo when the surface dies. It deletes the heap copy of the shared pointer, giving up
// one reference; the mapping goes only with the last one.
void releaseMemory(void* data) {
    delete static_cast<std::shared_ptr<QorvCGFrameBuffer::Memory>*>(data);
}

// An ARGB32 surface over the buffer's memory that keeps the memory alive as long as it lives.
cairo_surface_t* surfaceOver(const std::shared_ptr<QorvCGFrameBuffer::Memory>& memory, std::uint8_t* pixels,
                             std::size_t width, std::size_t height, cairo_format_t format) {
    cairo_surface_t* surface = cairo_image_surface_create_for_data(
        pixels, format, static_cast<int>(width), static_cast<int>(height), static_cast<int>(width * 4));
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        // On failure cairo returns an error surface rather than null.
        cairo_surface_destroy(surface);
        return nullptr;
    }
    cairo_surface_set_user_data(surface, &kMemoryKey, new std::shared_ptr<QorvCGFrameBuffer::Memory>(memory),
                                releaseMemory);
    return surface;
}

}  // namespace

// The pixel pointer and allocated size are read from memory_, not from the moved-from parameter,
// so memory_ must stay declared before them in the class.
QorvCGFrameBuffer::QorvCGFrameBuffer(std::size_t bitsPerPixel, std::size_t width, std::size_t height,
                                     std::shared_ptr<Memory> memory, std::size_t numBytes)
    : bitsPerPixel_(bitsPerPixel),
      bytesPerPixel_(bitsPerPixel == 16 ? 2 : 4),
      width_(width),
      height_(height),
      memory_(std::move(memory)),
      pixels_(static_cast<std::uint8_t*>(memory_->base)),
      numBytes_(numBytes),
      numBytesAllocated_(memory_->size) {}

QorvCGFrameBuffer::~QorvCGFrameBuffer() = default;

QorvCGFrameBufferPtr QorvCGFrameBuffer::qorvCGFrameBufferWithBppDimensions(std::size_t bitsPerPixel,
                                                                           std::size_t width,
                                                                           std::size_t height) {
    if (bitsPerPixel != 16 && bitsPerPixel != 24 && bitsPerPixel != 32) return nullptr;
    if (width == 0 || height == 0 || width > kMaxSide || height > kMaxSide) return nullptr;
    const std::size_t bytesPerPixel = bitsPerPixel == 16 ? 2 : 4;
    std::size_t pixels = width * height;
    // An odd pixel count gets one pixel of padding: 3 × 3 at 32 bits counts as 10 pixels, 40
    // bytes, which a 4096-byte page size then rounds up to 4096.
    pixels += pixels & 1;
    const std::size_t numBytes = pixels * bytesPerPixel;
    const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    const std::size_t allocated = (numBytes + page - 1) / page * page;
    // Anonymous mappings are page-aligned and zero-filled.
    void* base = mmap(nullptr, allocated, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (base == MAP_FAILED) return nullptr;
    auto memory = std::make_shared<Memory>();
    memory->base = base;
    memory->size = allocated;
    return std::make_shared<QorvCGFrameBuffer>(bitsPerPixel, width, height, std::move(memory), numBytes);
}

// Must agree with the cairo formats used for the same depths: RGB24 ignores the top byte, ARGB32
// reads it as premultiplied alpha.
CGBitmapInfo QorvCGFrameBuffer::getBitmapInfo() const {
    switch (bitsPerPixel_) {
        case 16:
            return kCGImageAlphaNoneSkipFirst | kCGBitmapByteOrder16Little;
        case 24:
            return kCGImageAlphaNoneSkipFirst | kCGBitmapByteOrder32Little;
        case 32:
            return kCGImageAlphaPremultipliedFirst | kCGBitmapByteOrder32Little;
        default:
            // The factory makes no other depth.
            std::abort();
    }
}

namespace {

// Paints the image over a width × height target as renderCGImage describes.
void paintImage(cairo_surface_t* target, const CGImageRef& image, std::size_t width, std::size_t height) {
    cairo_t* cr = cairo_create(target);
    // Replaces the old pixels, alpha included, instead of blending over them.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    const double iw = image->width(), ih = image->height();
    const double w = static_cast<double>(width), h = static_cast<double>(height);
    // A 1920 × 1080 image for a 1080 × 1920 buffer is turned; a square one never is, since its
    // size already fits.
    const bool transposed = iw != ih && iw == h && ih == w;
    if (transposed) {
        // Turned about the buffer's centre: the image's centre lands on it and its long side runs
        // along the buffer's long side, so nothing falls outside.
        cairo_translate(cr, w / 2, h / 2);
        cairo_rotate(cr, -M_PI / 2);
        // Cairo applies these steps to image points last to first. For a 4 × 2 image in a 2 × 4
        // buffer, the top right corner (4, 0) becomes (2, -1), then (-1, -2), then (0, 0), the
        // buffer's top left.
        cairo_translate(cr, -iw / 2, -ih / 2);
    } else {
        cairo_scale(cr, w / iw, h / ih);
    }
    cairo_set_source_surface(cr, image->surface(), 0, 0);
    // Without scaling, pixels map one to one, so nearest keeps them exact; smoothing is only for
    // resized images.
    cairo_pattern_set_filter(cairo_get_source(cr),
                             transposed || (iw == w && ih == h) ? CAIRO_FILTER_NEAREST : CAIRO_FILTER_GOOD);
    cairo_paint(cr);
    cairo_destroy(cr);
    // Pending drawing must reach memory before the pixels are read directly, as the 16-bit path
    // does next.
    cairo_surface_flush(target);
}

}  // namespace

bool QorvCGFrameBuffer::renderCGImage(const CGImageRef& image) {
    doneZeroCopyPixels();
    if (!image) return false;
    if (bitsPerPixel_ == 16) {
        // Drawn at 8 bits per component, then each component cut to its top five bits.
        CGImageRef full = CGImage::create(static_cast<int>(width_), static_cast<int>(height_));
        if (!full) return false;
        paintImage(full->surface(), image, width_, height_);
        auto* out = reinterpret_cast<std::uint16_t*>(pixels_);
        for (std::size_t y = 0; y < height_; ++y) {
            // Source rows are stepped by the image's own stride, which may exceed width × 4; the
            // output rows are packed without gaps.
            const auto* row = reinterpret_cast<const std::uint32_t*>(full->data() + y * full->stride());
            for (std::size_t x = 0; x < width_; ++x) {
                const std::uint32_t p = row[x];
                // For 0xFFFF8040 the components become 31, 16 and 8, giving 0x7E08. Alpha is
                // dropped and the top bit stays 0.
                out[y * width_ + x] = static_cast<std::uint16_t>(((p >> 19) & 0x1F) << 10 |
                                                                 ((p >> 11) & 0x1F) << 5 | ((p >> 3) & 0x1F));
            }
        }
        return true;
    }
    cairo_surface_t* target = surfaceOver(memory_, pixels_, width_, height_,
                                          bitsPerPixel_ == 24 ? CAIRO_FORMAT_RGB24 : CAIRO_FORMAT_ARGB32);
    if (!target) return false;
    paintImage(target, image, width_, height_);
    cairo_surface_destroy(target);
    return true;
}

void QorvCGFrameBuffer::clear() {
    doneZeroCopyPixels();
    std::memset(pixels_, 0, numBytes_);
}

void QorvCGFrameBuffer::doneZeroCopyPixels() {
    zeroCopyPixels = nullptr;
    zeroCopyMappedData = nullptr;
}

CGImageRef QorvCGFrameBuffer::createCGImageRef() {
    if (bitsPerPixel_ == 16) return nullptr;
    // At 24 bits the fourth byte of each pixel is skipped, not alpha: the image is opaque.
    cairo_surface_t* surface = surfaceOver(memory_, pixels_, width_, height_,
                                           bitsPerPixel_ == 24 ? CAIRO_FORMAT_RGB24 : CAIRO_FORMAT_ARGB32);
    if (!surface) return nullptr;
    CGImageRef image = CGImage::wrap(surface);
    cairo_surface_destroy(surface);
    // Held weakly, so recording the image does not keep it alive. A later call replaces it, and
    // the lock then follows only the newer image.
    lockedBy_ = image;
    return image;
}

CGContextRef QorvCGFrameBuffer::newBitmapRGBA8ContextFromImage(const CGImageRef& /*image*/, std::size_t width,
                                                              std::size_t height) {
    CGColorSpaceRef space = CGColorSpaceCreateDeviceRGB();
    if (!space) {
        SystemLog::write("Error allocating color space RGB\n");
        return nullptr;
    }
    CGContextRef context = CGBitmapContextCreate(nullptr, width, height, 8, width * 4, space,
                                                 kCGImageAlphaNoneSkipFirst | kCGBitmapByteOrder32Little);
    if (!context) SystemLog::write("Bitmap context not created");
    return context;
}

// Goes through createCGImageRef, so the buffer also counts as locked while that image lives.
CVPixelBufferRef QorvCGFrameBuffer::getCVPixelBufferRefFromBytesWithWidth(std::size_t /*width*/,
                                                                          std::size_t /*pixelHeight*/) {
    // Always the buffer's own size: the wrapped memory holds exactly that many pixels.
    return CVPixelBuffer::wrap(createCGImageRef());
}
