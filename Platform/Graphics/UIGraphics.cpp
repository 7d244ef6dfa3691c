/*
 * Keeps a stack of drawing contexts for each thread, its top being the current one. Beginning an
 * image context pushes an entry that owns its context and bitmap, while UIGraphicsPushContext
 * pushes a borrowed one. Ownership tells the two kinds apart, so each closing call removes only
 * its own kind and otherwise does nothing.
 */
#include "Graphics/UIGraphics.hpp"

#include <cairo.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

struct Entry {
    CGContext* context;
    // Set for image contexts, which this stack owns.
    std::unique_ptr<CGContext> owned;
    // Null for a pushed context and for an empty size, so reading an image back gives nullptr in
    // both cases.
    CGImageRef bitmap;
    CGFloat scale = 1;
};

std::vector<Entry>& stack() {
    thread_local std::vector<Entry> entries;
    return entries;
}

}  // namespace

void UIGraphicsBeginImageContextWithOptions(CGSize size, bool opaque, CGFloat scale) {
    if (scale <= 0) scale = UIImage::preferredScale();
    // The small subtraction absorbs rounding noise: 200.0000001 gives 200 pixels, while 200.4
    // still gives 201.
    const int w = int(std::ceil(size.width * scale - 1e-6)), h = int(std::ceil(size.height * scale - 1e-6));
    // An empty size still pushes an entry so that begin and end stay paired; it draws nowhere.
    CGImageRef bitmap = CGImage::create(std::max(w, 1), std::max(h, 1));
    if (!bitmap) bitmap = CGImage::create(1, 1);
    cairo_t* cr = cairo_create(bitmap->surface());
    if (opaque) {
        cairo_set_source_rgb(cr, 0, 0, 0);
        cairo_paint(cr);
    }
    // From here on drawing is in points; the black fill above came first and covers the whole
    // bitmap.
    cairo_scale(cr, scale, scale);
    if (w <= 0 || h <= 0) {
        cairo_rectangle(cr, 0, 0, 0, 0);
        cairo_clip(cr);
    }
    auto context = std::make_unique<CGContext>(cr, scale);
    cairo_destroy(cr);
    Entry e{context.get(), std::move(context), (w > 0 && h > 0) ? bitmap : nullptr, scale};
    stack().push_back(std::move(e));
}

void UIGraphicsBeginImageContext(CGSize size) {
    UIGraphicsBeginImageContextWithOptions(size, false, 1);
}

UIImagePtr UIGraphicsGetImageFromCurrentImageContext() {
    auto& s = stack();
    if (s.empty() || !s.back().owned || !s.back().bitmap) return nullptr;
    cairo_surface_flush(s.back().bitmap->surface());
    return UIImage::imageWithCGImage(s.back().bitmap->copy(), s.back().scale);
}

void UIGraphicsEndImageContext() {
    auto& s = stack();
    // Only an image context ends here; a pushed context is left to UIGraphicsPopContext.
    if (!s.empty() && s.back().owned) s.pop_back();
}

CGContext* UIGraphicsGetCurrentContext() {
    auto& s = stack();
    return s.empty() ? nullptr : s.back().context;
}

// Only the pointer is kept, so the context must outlive its entry.
void UIGraphicsPushContext(CGContext& context) {
    stack().push_back(Entry{&context, nullptr, nullptr, context.scale()});
}

void UIGraphicsPopContext() {
    auto& s = stack();
    if (!s.empty() && !s.back().owned) s.pop_back();
}
