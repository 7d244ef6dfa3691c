#pragma once
// The Core Image calls the application makes: an image from a bitmap, the "CIGaussianBlur" filter
// with its "inputRadius", and a context that renders a rectangle of a result into a bitmap.

#include <map>
#include <memory>
#include <string>

#include "Foundation/CGGeometry.hpp"
#include "Graphics/CGImage.hpp"

class CIImage;
using CIImagePtr = std::shared_ptr<const CIImage>;

// An image over a plane: its extent may be larger than its bitmap (a blur spreads past its input).
class CIImage {
public:
    static CIImagePtr imageWithCGImage(const CGImageRef& image);
    CGRect extent() const { return extent_; }

    // The bitmap that covers extent, pixel for unit.
    const CGImageRef& bitmap() const { return bitmap_; }
    CIImage(CGImageRef bitmap, CGRect extent) : bitmap_(std::move(bitmap)), extent_(extent) {}

private:
    CGImageRef bitmap_;
    CGRect extent_;
};

class CIFilter {
public:
    // nullptr for a filter this stand-in does not have (only "CIGaussianBlur").
    static std::shared_ptr<CIFilter> filterWithName(const std::string& name);
    void setValue(double value, const std::string& key);
    void setValue(CIImagePtr image, const std::string& key);
    // The blurred image: the input spread by three standard deviations on each side. nullptr
    // without an input image.
    CIImagePtr outputImage() const;

private:
    CIImagePtr input_;
    double radius_ = 10;  // the platform's default inputRadius
};

inline const std::string kCIInputImageKey = "inputImage";
inline const std::string kCIInputRadiusKey = "inputRadius";

class CIContext {
public:
    static std::shared_ptr<CIContext> contextWithOptions() { return std::make_shared<CIContext>(); }
    // The part of image inside rect as a bitmap (transparent where the image has nothing).
    CGImageRef createCGImage(const CIImagePtr& image, const CGRect& rect) const;
};
