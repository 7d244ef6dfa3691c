#pragma once
// CGContext: the drawing context of custom drawing, image contexts and the layer renderer, over a
// Cairo context. Coordinates are UIKit's (origin at the top left, y downwards, in points); the
// context's base transform maps points to device pixels.

#include <memory>
#include <vector>

#include "Foundation/CGGeometry.hpp"
#include "Graphics/CGImage.hpp"

typedef struct _cairo cairo_t;

// An sRGB colour with alpha, unpremultiplied, components 0..1.
struct CGColor {
    CGFloat red = 0, green = 0, blue = 0, alpha = 1;
    bool operator==(const CGColor&) const = default;
};

enum class CGLineCap { Butt, Round, Square };
enum class CGLineJoin { Miter, Round, Bevel };
enum class CGInterpolationQuality { Default, None, Low, Medium, High };
enum class CGBlendMode {
    Normal,
    Multiply,
    Screen,
    Overlay,
    Darken,
    Lighten,
    Clear,
    Copy,
    SourceIn,
    SourceOut,
    SourceAtop,
    DestinationOver,
    DestinationIn,
    DestinationOut,
};

// Colours at locations 0..1 along a gradient's axis.
class CGGradient;
using CGGradientRef = std::shared_ptr<const CGGradient>;
class CGGradient {
public:
    // Locations may be empty (then spread evenly); otherwise one per colour. Null without colours.
    static CGGradientRef create(std::vector<CGColor> colors, std::vector<CGFloat> locations = {});
    const std::vector<CGColor>& colors() const { return colors_; }
    const std::vector<CGFloat>& locations() const { return locations_; }

    CGGradient(std::vector<CGColor> colors, std::vector<CGFloat> locations);

private:
    std::vector<CGColor> colors_;
    std::vector<CGFloat> locations_;
};

using CGGradientDrawingOptions = unsigned;
inline constexpr CGGradientDrawingOptions kCGGradientDrawsBeforeStartLocation = 1;
inline constexpr CGGradientDrawingOptions kCGGradientDrawsAfterEndLocation = 2;

class CGContext {
public:
    // Draws through cr (a reference is taken). scale is the number of device pixels per point that
    // the context's current transform already applies (kept for pixel snapping and blurs).
    explicit CGContext(cairo_t* cr, CGFloat scale = 1);
    ~CGContext();
    CGContext(const CGContext&) = delete;
    CGContext& operator=(const CGContext&) = delete;

    cairo_t* cairo() const { return cr_; }
    CGFloat scale() const { return scale_; }

    void saveGState();
    void restoreGState();

    // Current transform (CTM) changes, applied before what is already there.
    void translateCTM(CGFloat tx, CGFloat ty);
    void scaleCTM(CGFloat sx, CGFloat sy);
    void rotateCTM(CGFloat angle);
    void concatCTM(const CGAffineTransform& transform);
    // User space to device pixels.
    CGAffineTransform getCTM() const;

    void setFillColor(const CGColor& color);
    void setStrokeColor(const CGColor& color);
    void setLineWidth(CGFloat width);
    void setLineCap(CGLineCap cap);
    void setLineJoin(CGLineJoin join);
    void setLineDash(CGFloat phase, const std::vector<CGFloat>& lengths);
    // A constant alpha applied to everything drawn after it.
    void setAlpha(CGFloat alpha);
    void setBlendMode(CGBlendMode mode);
    void setInterpolationQuality(CGInterpolationQuality quality);
    CGInterpolationQuality interpolationQuality() const;
    // The shadow of later fills, strokes, images and text (blur as the platform's: about twice the
    // standard deviation). A colour with alpha 0 turns it off.
    void setShadow(const CGSize& offset, CGFloat blur, const CGColor& color);

    // Rectangles and ellipses.
    void fillRect(const CGRect& rect);
    void strokeRect(const CGRect& rect);
    void clearRect(const CGRect& rect);
    void fillEllipseInRect(const CGRect& rect);
    void strokeEllipseInRect(const CGRect& rect);

    // The current path.
    void beginPath();
    void moveToPoint(CGFloat x, CGFloat y);
    void addLineToPoint(CGFloat x, CGFloat y);
    void addCurveToPoint(CGFloat cp1x, CGFloat cp1y, CGFloat cp2x, CGFloat cp2y, CGFloat x, CGFloat y);
    void addQuadCurveToPoint(CGFloat cpx, CGFloat cpy, CGFloat x, CGFloat y);
    // clockwise as seen on screen (y downwards).
    void addArc(CGFloat x, CGFloat y, CGFloat radius, CGFloat startAngle, CGFloat endAngle, bool clockwise);
    void addRect(const CGRect& rect);
    void addEllipseInRect(const CGRect& rect);
    // A rectangle with circular corners (the radius is capped at half the shorter side).
    void addRoundedRect(const CGRect& rect, CGFloat radius);
    void closePath();
    bool isPathEmpty() const;
    void fillPath();
    void eoFillPath();
    void strokePath();

    // Clipping (intersects with the current clip; saveGState/restoreGState undo it).
    void clip();
    void eoClip();
    void clipToRect(const CGRect& rect);
    // Only where the image's alpha is, stretched over rect.
    void clipToMask(const CGRect& rect, const CGImageRef& mask);
    CGRect getClipBoundingBox() const;

    // Draws the image upright, stretched over rect, filtered by the interpolation quality.
    void drawImage(const CGRect& rect, const CGImageRef& image);
    // Fills rect with color where the image has alpha (a template image's tint).
    void drawImageMask(const CGRect& rect, const CGImageRef& image, const CGColor& color);
    // A linear gradient between two points; outside them it extends only with the options.
    void drawLinearGradient(const CGGradientRef& gradient, CGPoint start, CGPoint end,
                            CGGradientDrawingOptions options);
    void drawRadialGradient(const CGGradientRef& gradient, CGPoint startCenter, CGFloat startRadius,
                            CGPoint endCenter, CGFloat endRadius, CGGradientDrawingOptions options);

    // Runs draw with the current shadow applied to what it draws (used by the text drawing too).
    template <typename Draw>
    void withShadow(Draw&& draw) {
        if (!hasShadow()) return draw();
        beginShadowGroup();
        draw();
        endShadowGroup();
    }
    bool hasShadow() const;
    CGFloat alpha() const;

private:
    struct State;
    void beginShadowGroup();
    void endShadowGroup();
    void applyFill();
    void applyStroke();
    void paintSource();
    State& state();
    const State& state() const;

    cairo_t* cr_;
    CGFloat scale_;
    std::vector<State> states_;
};

// Fills with a colour: a convenience for renderers.
void CGContextFillRoundedRect(CGContext& context, const CGRect& rect, CGFloat radius, const CGColor& color);
