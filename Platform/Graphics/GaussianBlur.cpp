/*
 * Blurs 32-bit premultiplied pixels in place by running three box averages along the rows and the
 * columns, so the work per pixel hardly depends on the deviation. gaussianBlurSurface picks the
 * route: a small deviation or a small image goes straight to blurPixels, otherwise Cairo scales
 * the image down, blurPixels blurs that copy and Cairo paints it back over the original. Cairo
 * must be flushed before its pixels are touched directly and told they are dirty afterwards.
 */
#include "Graphics/GaussianBlur.hpp"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// Widths of three boxes whose repeated average approximates a Gaussian of sigma (Kovesi's method).
void boxWidths(double sigma, int out[3]) {
    const double ideal = std::sqrt(12.0 * sigma * sigma / 3 + 1);
    int wl = int(std::floor(ideal));
    // An odd width gives each box a centre pixel, so the blur does not shift the picture: wl is
    // the largest odd width not above the ideal one.
    if (wl % 2 == 0) --wl;
    const int wu = wl + 2;
    const double mIdeal = (12 * sigma * sigma - 3.0 * wl * wl - 4.0 * 3 * wl - 3 * 3) / (-4.0 * wl - 4);
    // The first m boxes take wl, the rest wu. For sigma 2 the ideal is √17 ≈ 4.12, so wl is 3 and
    // wu 5; mIdeal is -24 / -16 = 1.5, m rounds to 2 and the widths are 3, 3, 5.
    const int m = int(std::lround(mIdeal));
    for (int i = 0; i < 3; ++i) out[i] = std::max(1, i < m ? wl : wu);
}

// One box pass over n samples of 4 channels with stride step (in pixels) from src to dst.
void boxLine(const std::uint32_t* src, std::uint32_t* dst, int n, long step, int radius, BlurEdges edges) {
    if (radius <= 0) {
        for (int i = 0; i < n; ++i) dst[i * step] = src[i * step];
        return;
    }
    const int width = 2 * radius + 1;
    auto at = [&](int i) -> std::uint32_t {
        if (i < 0 || i >= n) {
            if (edges == BlurEdges::Transparent) return 0;
            i = std::clamp(i, 0, n - 1);
        }
        return src[i * step];
    };
    std::uint32_t sum[4] = {0, 0, 0, 0};
    for (int i = -radius; i <= radius; ++i) {
        const std::uint32_t p = at(i);
        for (int c = 0; c < 4; ++c) sum[c] += (p >> (8 * c)) & 0xFF;
    }
    // The window slides by adding one sample and dropping another. src and dst must not overlap,
    // since sample i - radius is read from src after dst has been written at that place.
    for (int i = 0; i < n; ++i) {
        std::uint32_t out = 0;
        // Adding half the width rounds to the nearest value. A sum is at most 255 × width, so the
        // quotient fits 8 bits and cannot spill into the next channel.
        for (int c = 0; c < 4; ++c) out |= ((sum[c] + width / 2) / width) << (8 * c);
        dst[i * step] = out;
        const std::uint32_t add = at(i + radius + 1), sub = at(i - radius);
        // The difference may wrap below zero; unsigned arithmetic still leaves the right sum.
        for (int c = 0; c < 4; ++c) sum[c] += ((add >> (8 * c)) & 0xFF) - ((sub >> (8 * c)) & 0xFF);
    }
}

void blurPixels(std::uint32_t* pixels, int w, int h, long stridePixels, double sigma, BlurEdges edges) {
    if (sigma <= 0.05 || w <= 0 || h <= 0) return;
    int boxes[3];
    boxWidths(sigma, boxes);
    // line is the source for rows and the destination for columns, so it needs the longer side.
    std::vector<std::uint32_t> line(std::size_t(std::max(w, h)));
    std::vector<std::uint32_t> tmp(std::size_t(std::max(w, h)));
    for (int pass = 0; pass < 3; ++pass) {
        const int r = (boxes[pass] - 1) / 2;
        for (int y = 0; y < h; ++y) {
            std::uint32_t* row = pixels + y * stridePixels;
            std::memcpy(line.data(), row, std::size_t(w) * 4);
            boxLine(line.data(), row, w, 1, r, edges);
        }
        for (int x = 0; x < w; ++x) {
            for (int y = 0; y < h; ++y) tmp[std::size_t(y)] = pixels[y * stridePixels + x];
            boxLine(tmp.data(), line.data(), h, 1, r, edges);
            for (int y = 0; y < h; ++y) pixels[y * stridePixels + x] = line[std::size_t(y)];
        }
    }
    // Averaging premultiplied channels separately can leave a colour a unit above its alpha.
    for (int y = 0; y < h; ++y) {
        std::uint32_t* row = pixels + y * stridePixels;
        for (int x = 0; x < w; ++x) {
            const std::uint32_t p = row[x], a = p >> 24;
            const std::uint32_t r = std::min((p >> 16) & 0xFF, a), g = std::min((p >> 8) & 0xFF, a),
                                b = std::min(p & 0xFF, a);
            row[x] = (a << 24) | (r << 16) | (g << 8) | b;
        }
    }
}

}  // namespace

void gaussianBlurSurface(cairo_surface_t* surface, double sigma, BlurEdges edges) {
    if (!surface || cairo_surface_get_type(surface) != CAIRO_SURFACE_TYPE_IMAGE || sigma <= 0.05) return;
    cairo_surface_flush(surface);
    const int w = cairo_image_surface_get_width(surface), h = cairo_image_surface_get_height(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    auto* data = reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(surface));
    if (!data || w <= 0 || h <= 0) return;

    // Past a deviation of a few pixels the detail a full-size pass keeps is invisible: blur a smaller
    // copy and scale it back up.
    const int factor = sigma > 6 ? std::min(8, int(sigma / 3)) : 1;
    if (factor <= 1 || w < 4 * factor || h < 4 * factor) {
        blurPixels(data, w, h, stride / 4, sigma, edges);
        cairo_surface_mark_dirty(surface);
        return;
    }
    // Rounded up, so the scale below is sw / w rather than 1 / factor: 101 pixels at factor 4
    // become 26, filled exactly.
    const int sw = (w + factor - 1) / factor, sh = (h + factor - 1) / factor;
    cairo_surface_t* small = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, sw, sh);
    cairo_t* cr = cairo_create(small);
    cairo_scale(cr, double(sw) / w, double(sh) / h);
    cairo_set_source_surface(cr, surface, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    cairo_pattern_set_extend(cairo_get_source(cr),
                             edges == BlurEdges::Clamp ? CAIRO_EXTEND_PAD : CAIRO_EXTEND_NONE);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(small);
    blurPixels(reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(small)), sw, sh,
               cairo_image_surface_get_stride(small) / 4, sigma / factor, edges);
    cairo_surface_mark_dirty(small);

    cr = cairo_create(surface);
    cairo_scale(cr, double(w) / sw, double(h) / sh);
    cairo_set_source_surface(cr, small, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BILINEAR);
    // Repeating the edge pixels keeps the enlargement from mixing transparency into the border a
    // second time.
    cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
    // SOURCE replaces the pixels; painting over them would leave the sharp original showing
    // through translucent parts.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_destroy(small);
}

CGImageRef CGImageCreateGaussianBlurred(const CGImageRef& image, double sigma, BlurEdges edges) {
    if (!image) return nullptr;
    auto out = image->copy();
    // The blur works in place, so it is given the copy; a sigma of 0.05 or less returns that copy
    // unblurred.
    if (out) gaussianBlurSurface(out->surface(), sigma, edges);
    return out;
}
