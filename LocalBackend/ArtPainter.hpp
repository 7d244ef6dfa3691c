#pragma once
// Draws the sample pictures with Cairo and Pango: gradient backgrounds with moving shapes (one frame of
// a clip at a time), captions in Chinese, avatar silhouettes, icons and the grey masks of templates.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Graphics/CGImage.hpp"
#include "LocalBackend/SeededRandom.hpp"

typedef struct _cairo cairo_t;

class ArtPainter {
public:
    enum class Motif { Bubbles, Waves, Stars, Stripes, Rings };
    struct Shape {
        double x, y, size, speed, phase;  // x, y, size relative to the picture
        double colour[3];
        double alpha;
    };
    // Everything a picture's look depends on, drawn from one random source.
    struct Style {
        double top[3], middle[3], bottom[3];
        Motif motif = Motif::Bubbles;
        double angle = 0;
        std::vector<Shape> shapes;
    };

    // base: 0xRRGGBB that the gradient is built around (a colour category's colour), else free.
    static Style makeStyle(SeededRandom& random, std::optional<std::uint32_t> base = std::nullopt);

    // The background and its shapes at time t (seconds; shapes drift and pulse with it).
    static void paintScene(cairo_t* cr, int width, int height, const Style& style, double t);
    // The two halves of a scene, for clips that draw the still background once.
    static void paintBackground(cairo_t* cr, int width, int height, const Style& style);
    static void paintShapes(cairo_t* cr, int width, int height, const Style& style, double t);
    // Lays a picture of the canvas's size over it.
    static void paintImage(cairo_t* cr, const CGImage& image);
    // White shapes over black at time t: the opacity mask of a template's colour movie.
    static void paintMask(cairo_t* cr, int width, int height, const Style& style, double t);
    // A head-and-shoulders silhouette over the scene.
    static void paintAvatar(cairo_t* cr, int width, int height, const Style& style);
    // Text centred horizontally with its middle at yFraction of the height; white with a soft shadow.
    static void paintCaption(cairo_t* cr, int width, int height, const std::string& text, double pixelSize,
                             double yFraction);

    // A new picture drawn by paint.
    template <class Paint>
    static CGImageRef draw(int width, int height, Paint&& paint) {
        CGImageRef image = CGImage::create(width, height);
        if (image) drawInto(*image, paint);
        return image;
    }
    // Draws over an existing picture.
    template <class Paint>
    static void drawInto(CGImage& image, Paint&& paint) {
        cairo_t* cr = contextFor(image);
        paint(cr);
        finish(cr, image);
    }

private:
    static cairo_t* contextFor(CGImage& image);
    static void finish(cairo_t* cr, CGImage& image);
};
