#pragma once
// UIImage: a bitmap with a scale (points = pixels / scale), an orientation and a rendering mode.
// Images load by name from the resources (SVG at its own size, PNG/JPEG with @2x/@3x scale
// suffixes), from files and from bytes (JPEG, PNG), and encode to PNG and JPEG.

#include <memory>
#include <optional>
#include <string>

#include "Foundation/CGGeometry.hpp"
#include "Graphics/CGContext.hpp"
#include "Graphics/CGImage.hpp"

enum class UIImageRenderingMode { Automatic, AlwaysOriginal, AlwaysTemplate };

class UIImage;
using UIImagePtr = std::shared_ptr<UIImage>;

class UIImage {
public:
    // Resources look-up, cached by name. The scale of the screen decides which of name@3x, name@2x
    // and name is preferred; an SVG is drawn at that scale. The name may carry its extension
    // ("name.png") or a scale suffix ("name@2x"); either finds the resource whatever its format.
    static UIImagePtr imageNamed(const std::string& name);
    static UIImagePtr imageWithContentsOfFile(const std::string& path);
    // JPEG (its Exif orientation applied) or PNG; nullptr for anything else or damaged data.
    static UIImagePtr imageWithData(const std::string& bytes, CGFloat scale = 1);
    static UIImagePtr imageWithCGImage(CGImageRef image, CGFloat scale = 1,
                                       UIImageRenderingMode mode = UIImageRenderingMode::Automatic);

    // The scale imageNamed prefers (the main screen's).
    static void setPreferredScale(CGFloat scale);
    static CGFloat preferredScale();
    static void clearNamedCache();

    CGSize size() const;
    CGFloat scale() const { return scale_; }
    const CGImageRef& CGImage() const { return image_; }
    UIImageRenderingMode renderingMode() const { return mode_; }
    UIImagePtr imageWithRenderingMode(UIImageRenderingMode mode) const;
    // Draws into the current graphics context, upright, stretched over rect (points).
    void drawInRect(const CGRect& rect) const;
    void drawInRect(const CGRect& rect, CGBlendMode blendMode, CGFloat alpha) const;
    void drawAtPoint(const CGPoint& point) const;

    // The resource name it was loaded under, if any (useful in tests and accessibility).
    const std::string& name() const { return name_; }
    // The identifier that accessibility and user-interface tests find the image by.
    std::string accessibilityIdentifier;

    UIImage(CGImageRef image, CGFloat scale, UIImageRenderingMode mode);

private:
    CGImageRef image_;
    CGFloat scale_;
    UIImageRenderingMode mode_;
    std::string name_;
};

// Encoded bytes; nullopt when the image has no bitmap.
std::optional<std::string> UIImagePNGRepresentation(const UIImagePtr& image);
// quality 0..1 (clamped); alpha is dropped over black, as the platform does.
std::optional<std::string> UIImageJPEGRepresentation(const UIImagePtr& image, CGFloat quality);

// Lower-level codecs shared by the image and media code.
CGImageRef decodeImageData(const std::string& bytes);
std::optional<std::string> encodePNG(const CGImageRef& image);
// The same pixels with the quickest compression (zlib level 1, one filter): for a file that is read
// back once and deleted, where the bytes saved are not worth the time.
std::optional<std::string> encodePNGQuickly(const CGImageRef& image);
std::optional<std::string> encodeJPEG(const CGImageRef& image, int quality);
// Rasterises an SVG document at a scale; nullptr for invalid SVG. size receives its size in points.
CGImageRef renderSVG(const std::string& bytes, CGFloat scale, CGSize* size);
