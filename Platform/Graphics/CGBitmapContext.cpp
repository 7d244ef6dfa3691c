/*
 * Wraps the caller's pixel memory, or zeroed memory of its own, in a Cairo image surface and
 * returns a context that draws into it. CGBitmapContextCreate checks its arguments before it
 * allocates, then chains the lifetimes: the context holds the cairo_t, which holds the surface.
 * CGBitmapContextGetData follows that chain back to the bytes.
 */
#include "Graphics/CGBitmapContext.hpp"

#include <cairo.h>

#include <cstdlib>

namespace {

constexpr std::size_t kMaxSide = 16384;
// Cairo compares the address of the key, not its content.
const cairo_user_data_key_t kOwnedMemoryKey{};

}  // namespace

CGColorSpaceRef CGColorSpaceCreateDeviceRGB() {
    static const CGColorSpaceRef space = std::make_shared<const CGColorSpace>("kCGColorSpaceDeviceRGB");
    return space;
}

CGContextRef CGBitmapContextCreate(void* data, std::size_t width, std::size_t height,
                                   std::size_t bitsPerComponent, std::size_t bytesPerRow,
                                   const CGColorSpaceRef& space, CGBitmapInfo bitmapInfo) {
    if (!space || bitsPerComponent != 8) return nullptr;
    if (width == 0 || height == 0 || width > kMaxSide || height > kMaxSide) return nullptr;
    // A width of 100 needs rows of at least 400 bytes. The upper limit, 262144 bytes, also keeps
    // the cast to int below in range.
    if (bytesPerRow < width * 4 || bytesPerRow % 4 != 0 || bytesPerRow > kMaxSide * 16) return nullptr;
    if ((bitmapInfo & kCGBitmapByteOrderMask) != kCGBitmapByteOrder32Little) return nullptr;
    cairo_format_t format;
    switch (bitmapInfo & kCGBitmapAlphaInfoMask) {
        case kCGImageAlphaPremultipliedFirst:
            format = CAIRO_FORMAT_ARGB32;
            break;
        case kCGImageAlphaNoneSkipFirst:
            format = CAIRO_FORMAT_RGB24;
            break;
        default:
            return nullptr;
    }
    void* owned = nullptr;
    if (!data) {
        owned = std::calloc(height, bytesPerRow);
        if (!owned) return nullptr;
        data = owned;
    }
    cairo_surface_t* surface =
        cairo_image_surface_create_for_data(static_cast<unsigned char*>(data), format, static_cast<int>(width),
                                            static_cast<int>(height), static_cast<int>(bytesPerRow));
    // The memory is not yet tied to the surface, so it is freed here; for caller memory owned is
    // null and free does nothing.
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        std::free(owned);
        return nullptr;
    }
    if (owned) cairo_surface_set_user_data(surface, &kOwnedMemoryKey, owned, std::free);
    cairo_t* cr = cairo_create(surface);
    // cairo_create took its own reference, so the surface lives on with cr.
    cairo_surface_destroy(surface);
    auto context = std::make_shared<CGContext>(cr);
    cairo_destroy(cr);
    return context;
}

std::uint8_t* CGBitmapContextGetData(const CGContextRef& context) {
    if (!context) return nullptr;
    cairo_surface_t* surface = cairo_get_target(context->cairo());
    if (cairo_surface_get_type(surface) != CAIRO_SURFACE_TYPE_IMAGE) return nullptr;
    return cairo_image_surface_get_data(surface);
}
