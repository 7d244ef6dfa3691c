/*
 * Wraps a Cairo image surface as a shared bitmap with direct pixel access. The two factories check
 * their input, then hand one surface reference to the private constructor, which caches the size
 * and stride; the destructor gives that reference back. Reads through data() flush Cairo's pending
 * drawing first, and code that writes pixels must finish with markDirty(), as copy() does.
 */
#include "Graphics/CGImage.hpp"

#include <cairo.h>

#include <algorithm>
#include <cstring>

CGImage::CGImage(cairo_surface_t* surface)
    : surface_(surface),
      width_(cairo_image_surface_get_width(surface)),
      height_(cairo_image_surface_get_height(surface)),
      stride_(cairo_image_surface_get_stride(surface)) {}

CGImage::~CGImage() {
    cairo_surface_destroy(surface_);
}

CGImageRef CGImage::create(int width, int height) {
    if (width <= 0 || height <= 0 || width > 32767 || height > 32767) return nullptr;
    auto* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    // Cairo reports failure through an error surface rather than a null pointer, and that surface
    // must still be destroyed.
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    return CGImageRef(new CGImage(surface));
}

// An RGB24 surface is taken too: the same layout with the fourth byte unused, an opaque bitmap (a frame
// buffer's pixels without alpha); its copy is ARGB32.
CGImageRef CGImage::wrap(cairo_surface_t* surface) {
    if (!surface || cairo_surface_get_type(surface) != CAIRO_SURFACE_TYPE_IMAGE ||
        (cairo_image_surface_get_format(surface) != CAIRO_FORMAT_ARGB32 &&
         cairo_image_surface_get_format(surface) != CAIRO_FORMAT_RGB24))
        return nullptr;
    cairo_surface_flush(surface);
    // The added reference balances the destructor's release, so the caller keeps its own; pixels
    // are shared with the caller's surface, not copied.
    return CGImageRef(new CGImage(cairo_surface_reference(surface)));
}

std::uint8_t* CGImage::data() {
    cairo_surface_flush(surface_);
    return cairo_image_surface_get_data(surface_);
}

const std::uint8_t* CGImage::data() const {
    cairo_surface_flush(surface_);
    return cairo_image_surface_get_data(surface_);
}

void CGImage::markDirty() {
    cairo_surface_mark_dirty(surface_);
}

bool CGImage::isOpaque() const {
    // The fourth byte of RGB24 is undefined, so the scan below could wrongly report transparency.
    if (cairo_image_surface_get_format(surface_) == CAIRO_FORMAT_RGB24) return true;
    const std::uint8_t* base = data();
    for (int y = 0; y < height_; ++y) {
        auto* row = reinterpret_cast<const std::uint32_t*>(base + y * stride_);
        for (int x = 0; x < width_; ++x)
            if ((row[x] >> 24) != 0xFF) return false;
    }
    return true;
}

void CGImage::pixelRGBA(int x, int y, std::uint8_t rgba[4]) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) {
        rgba[0] = rgba[1] = rgba[2] = rgba[3] = 0;
        return;
    }
    const std::uint32_t p = reinterpret_cast<const std::uint32_t*>(data() + y * stride_)[x];
    const std::uint32_t a = cairo_image_surface_get_format(surface_) == CAIRO_FORMAT_RGB24 ? 0xFF : p >> 24;
    auto un = [a](std::uint32_t c) {
        // Divides by alpha with rounding: c = 64 and a = 128 give (16320 + 64) / 128 = 128. Zero
        // alpha yields 0 instead of dividing by zero, and the cap handles a component larger than
        // its alpha.
        return std::uint8_t(a ? std::min<std::uint32_t>(255, (c * 255 + a / 2) / a) : 0);
    };
    rgba[0] = un((p >> 16) & 0xFF);
    rgba[1] = un((p >> 8) & 0xFF);
    rgba[2] = un(p & 0xFF);
    rgba[3] = std::uint8_t(a);
}

CGImageRef CGImage::copy() const {
    auto out = create(width_, height_);
    if (!out) return nullptr;
    const std::uint8_t* src = data();
    std::uint8_t* dst = out->data();
    const bool opaque = cairo_image_surface_get_format(surface_) == CAIRO_FORMAT_RGB24;
    for (int y = 0; y < height_; ++y) {
        // Copies row by row, each surface using its own stride, and leaves any row padding alone.
        std::memcpy(dst + y * out->stride_, src + y * stride_, size_t(width_) * 4);
        if (!opaque) continue;
        auto* row = reinterpret_cast<std::uint32_t*>(dst + y * out->stride_);
        // Fills the unused byte with full alpha, since the ARGB32 copy would otherwise read it as
        // transparency.
        for (int x = 0; x < width_; ++x) row[x] |= 0xFF000000u;
    }
    out->markDirty();
    return out;
}
