/*
 * Blurs bitmaps through a filter object that holds an input and a radius, computing a new result
 * on each outputImage() call. Every image pairs a bitmap with an extent in a shared plane;
 * blurring grows both, and createCGImage() uses the extent to line up the requested rectangle.
 */
#include "Graphics/CoreImage.hpp"

#include <cairo.h>

#include <cmath>

#include "Graphics/GaussianBlur.hpp"

CIImagePtr CIImage::imageWithCGImage(const CGImageRef& image) {
    if (!image) return nullptr;
    return std::make_shared<const CIImage>(image,
                                           CGRect{{0, 0}, {double(image->width()), double(image->height())}});
}

std::shared_ptr<CIFilter> CIFilter::filterWithName(const std::string& name) {
    if (name != "CIGaussianBlur") return nullptr;
    return std::make_shared<CIFilter>();
}

void CIFilter::setValue(double value, const std::string& key) {
    // A NaN or infinite radius leaves the previous one in place, and a negative one becomes 0.
    if (key == kCIInputRadiusKey && std::isfinite(value)) radius_ = std::max(0.0, value);
}

void CIFilter::setValue(CIImagePtr image, const std::string& key) {
    if (key == kCIInputImageKey) input_ = std::move(image);
}

CIImagePtr CIFilter::outputImage() const {
    if (!input_ || !input_->bitmap()) return nullptr;
    // The radius is the standard deviation; the result reaches three of them past the input.
    const int margin = int(std::ceil(radius_ * 3));
    const CGImageRef& in = input_->bitmap();
    // Radius 2.5 gives a margin of 8, so a 100 by 50 input needs a 116 by 66 bitmap.
    auto out = CGImage::create(in->width() + 2 * margin, in->height() + 2 * margin);
    if (!out) return nullptr;
    cairo_t* cr = cairo_create(out->surface());
    cairo_set_source_surface(cr, in->surface(), margin, margin);
    cairo_paint(cr);
    cairo_destroy(cr);
    out->markDirty();
    gaussianBlurSurface(out->surface(), radius_, BlurEdges::Transparent);
    const CGRect e = input_->extent();
    // Negative insets enlarge the extent to match the bitmap: with margin 8, an origin of 0 moves
    // to -8.
    return std::make_shared<const CIImage>(out, CGRectInset(e, -margin, -margin));
}

CGImageRef CIContext::createCGImage(const CIImagePtr& image, const CGRect& rect) const {
    if (!image || !image->bitmap()) return nullptr;
    const int w = int(std::lround(rect.size.width)), h = int(std::lround(rect.size.height));
    auto out = CGImage::create(w, h);
    if (!out) return nullptr;
    cairo_t* cr = cairo_create(out->surface());
    // Shifts the bitmap from plane to output coordinates: extent origin -8 with rect origin 0
    // draws it at -8, cropping the blurred margin.
    cairo_set_source_surface(cr, image->bitmap()->surface(), image->extent().origin.x - rect.origin.x,
                             image->extent().origin.y - rect.origin.y);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_destroy(cr);
    out->markDirty();
    return out;
}
