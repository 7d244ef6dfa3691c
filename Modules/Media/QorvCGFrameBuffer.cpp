#include "Media/QorvCGFrameBuffer.hpp"

#include <cairo.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cmath>
#include <cstring>

struct QorvCGFrameBuffer::Memory {
    void* base = nullptr;
    std::size_t size = 0;
    ~Memory() {
        if (base) munmap(base, size);
    }
};

namespace {

constexpr std::size_t kMaxSide = 16384;
const cairo_user_data_key_t kMemoryKey{};

void releaseMemory(void* data) {
    delete static_cast<std::shared_ptr<QorvCGFrameBuffer::Memory>*>(data);
}

// An ARGB32 surface over the buffer's memory that keeps the memory alive as long as it lives.
cairo_surface_t* surfaceOver(const std::shared_ptr<QorvCGFrameBuffer::Memory>& memory, std::uint8_t* pixels,
                             std::size_t width, std::size_t height, cairo_format_t format) {
    cairo_surface_t* surface = cairo_image_surface_create_for_data(
        pixels, format, static_cast<int>(width), static_cast<int>(height), static_cast<int>(width * 4));
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    cairo_surface_set_user_data(surface, &kMemoryKey, new std::shared_ptr<QorvCGFrameBuffer::Memory>(memory),
                                releaseMemory);
    return surface;
}

}  // namespace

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

bool QorvCGFrameBuffer::renderCGImage(const CGImageRef& image) {
    if (!image || bitsPerPixel_ == 16) return false;
    cairo_surface_t* target = surfaceOver(memory_, pixels_, width_, height_,
                                          bitsPerPixel_ == 24 ? CAIRO_FORMAT_RGB24 : CAIRO_FORMAT_ARGB32);
    if (!target) return false;
    cairo_t* cr = cairo_create(target);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    const double iw = image->width(), ih = image->height();
    const double w = static_cast<double>(width_), h = static_cast<double>(height_);
    const bool transposed = iw != ih && iw == h && ih == w;
    if (transposed) {
        // Turned about the buffer's centre: the image's centre lands on it and its long side runs
        // along the buffer's long side, so nothing falls outside.
        cairo_translate(cr, w / 2, h / 2);
        cairo_rotate(cr, -M_PI / 2);
        cairo_translate(cr, -iw / 2, -ih / 2);
    } else {
        cairo_scale(cr, w / iw, h / ih);
    }
    cairo_set_source_surface(cr, image->surface(), 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr),
                             transposed || (iw == w && ih == h) ? CAIRO_FILTER_NEAREST : CAIRO_FILTER_GOOD);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(target);
    cairo_surface_destroy(target);
    return true;
}

void QorvCGFrameBuffer::clear() {
    std::memset(pixels_, 0, numBytes_);
}

CGImageRef QorvCGFrameBuffer::createCGImageRef() {
    if (bitsPerPixel_ == 16) return nullptr;
    cairo_surface_t* surface = surfaceOver(memory_, pixels_, width_, height_, CAIRO_FORMAT_ARGB32);
    if (!surface) return nullptr;
    CGImageRef image = CGImage::wrap(surface);
    cairo_surface_destroy(surface);
    return image;
}

CVPixelBufferRef QorvCGFrameBuffer::getCVPixelBufferRefFromBytesWithWidth(std::size_t width,
                                                                          std::size_t pixelHeight) {
    if (width != width_ || pixelHeight != height_) return nullptr;
    return CVPixelBuffer::wrap(createCGImageRef());
}
