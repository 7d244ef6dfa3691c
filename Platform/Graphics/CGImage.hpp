#pragma once
// A bitmap: premultiplied 32-bit pixels in Cairo's ARGB32 layout (B, G, R, A bytes on little-endian
// machines), the form every drawing, decoding and encoding path here shares.

#include <cstdint>
#include <memory>
#include <string>

typedef struct _cairo_surface cairo_surface_t;

class CGImage;
using CGImageRef = std::shared_ptr<CGImage>;

class CGImage {
public:
    // A cleared (transparent) bitmap; nullptr for an empty or absurd size.
    static CGImageRef create(int width, int height);
    // Takes a reference to an existing ARGB32 image surface.
    static CGImageRef wrap(cairo_surface_t* surface);
    ~CGImage();
    CGImage(const CGImage&) = delete;
    CGImage& operator=(const CGImage&) = delete;

    int width() const { return width_; }
    int height() const { return height_; }
    int stride() const { return stride_; }
    std::uint8_t* data();
    const std::uint8_t* data() const;
    // Call after writing pixels through data() so Cairo drops anything it cached.
    void markDirty();
    cairo_surface_t* surface() const { return surface_; }

    // Whether every pixel is fully opaque.
    bool isOpaque() const;
    // Unpremultiplied RGBA of one pixel, for tests and colour picking.
    void pixelRGBA(int x, int y, std::uint8_t rgba[4]) const;
    CGImageRef copy() const;

    // The SVG document a bitmap was rendered from, if any, so that it can be rendered again at the
    // size it is shown instead of being scaled.
    struct VectorSource {
        std::string document;
        double scale = 1;  // bitmap pixels per document unit
    };
    const std::shared_ptr<const VectorSource>& vectorSource() const { return vectorSource_; }
    void setVectorSource(std::shared_ptr<const VectorSource> source) { vectorSource_ = std::move(source); }

private:
    explicit CGImage(cairo_surface_t* surface);
    cairo_surface_t* surface_;
    int width_, height_, stride_;
    std::shared_ptr<const VectorSource> vectorSource_;
};

// The image at another pixel size: an SVG-rendered bitmap rendered again from its document at that
// size, any other shrunk or stretched with a good filter. nullptr for an empty size or no image.
CGImageRef CGImageCreateScaledCopy(const CGImageRef& image, int width, int height);
