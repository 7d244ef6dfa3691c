/*
 * Turns random numbers into a Style and paints that Style with Cairo. makeStyle() makes the random
 * choices up front, so painting depends on nothing but the Style, the size and the time t, and a
 * clip is the same Style painted at growing t. Scenes and masks share drawShapes(), which keeps
 * their shapes in the same places. The draw templates in the header run a painter between
 * contextFor() and finish().
 */
#include "LocalBackend/ArtPainter.hpp"

#include <cairo.h>

#include <algorithm>
#include <cmath>

#include "Graphics/CGContext.hpp"
#include "Graphics/TextLayout.hpp"
#include "Graphics/UIFont.hpp"

namespace {

constexpr double kPi = 3.14159265358979323846;

// Hue is a fraction of the colour circle and may lie outside 0 to 1, as makeStyle() adds offsets
// to it: -0.1 wraps to 0.9, which becomes 5.4, sector 5 with f 0.4.
void hsvToRgb(double h, double s, double v, double out[3]) {
    h = std::fmod(std::fmod(h, 1.0) + 1.0, 1.0) * 6;
    const int sector = static_cast<int>(h);
    const double f = h - sector, p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
    const double table[6][3] = {{v, t, p}, {q, v, p}, {p, v, t}, {p, q, v}, {t, p, v}, {v, p, q}};
    std::copy(table[sector % 6], table[sector % 6] + 3, out);
}

// The inverse of hsvToRgb(), with the hue again as a fraction from 0 up to 1.
void rgbToHsv(const double rgb[3], double& h, double& s, double& v) {
    const double mx = std::max({rgb[0], rgb[1], rgb[2]}), mn = std::min({rgb[0], rgb[1], rgb[2]});
    v = mx;
    s = mx > 0 ? (mx - mn) / mx : 0;
    // Greys have no hue, and the divisions below would be by zero.
    if (mx == mn) {
        h = 0;
    } else if (mx == rgb[0]) {
        // Adding 1 before the remainder folds negative hues back: red 1, green 0, blue 0.5 gives
        // -0.083 and so 0.917.
        h = std::fmod((rgb[1] - rgb[2]) / (mx - mn) / 6 + 1, 1.0);
    } else if (mx == rgb[1]) {
        h = ((rgb[2] - rgb[0]) / (mx - mn) + 2) / 6;
    } else {
        h = ((rgb[0] - rgb[1]) / (mx - mn) + 4) / 6;
    }
}

void setColour(cairo_t* cr, const double c[3], double alpha = 1) {
    cairo_set_source_rgba(cr, c[0], c[1], c[2], alpha);
}

// Adds a closed five-pointed path and leaves the filling to the caller. Points alternate between
// the radius and 0.45 of it, 36 degrees apart; the quarter turn subtracted puts the first tip
// upwards, since y grows downwards.
void star(cairo_t* cr, double cx, double cy, double radius, double rotation) {
    for (int i = 0; i < 10; ++i) {
        const double r = i % 2 ? radius * 0.45 : radius;
        const double a = rotation + i * kPi / 5 - kPi / 2;
        if (i == 0)
            cairo_move_to(cr, cx + r * std::cos(a), cy + r * std::sin(a));
        else
            cairo_line_to(cr, cx + r * std::cos(a), cy + r * std::sin(a));
    }
    cairo_close_path(cr);
}

// The shapes of a style at time t, filled with the given source per shape (or white for masks).
void drawShapes(cairo_t* cr, int width, int height, const ArtPainter::Style& style, double t, bool mask) {
    const double w = width, h = height, unit = std::min(w, h);
    for (const auto& shape : style.shapes) {
        // Shapes rise with time from 1.1, below the picture, to -0.1, above it, and then start
        // again at the bottom. With y 0.5 and t 0 this is fmod(2.5, 1.2) - 0.1 = 0, so y is a
        // starting phase and not the height itself. The 2.0 keeps the operand positive while t *
        // speed * 0.12 stays under 2.
        const double drift = std::fmod(shape.y - t * shape.speed * 0.12 + 2.0, 1.2) - 0.1;
        const double sway = std::sin(t * 2 * kPi * 0.5 * shape.speed + shape.phase) * 0.04;
        const double cx = (shape.x + sway) * w;
        const double pulse = 1 + 0.15 * std::sin(t * 2 * kPi * shape.speed + shape.phase);
        const double size = shape.size * unit * pulse;
        // Masks are more opaque than the coloured shapes: makeStyle()'s alphas of 0.25 to 0.6
        // become 0.6 to 0.95.
        if (mask)
            cairo_set_source_rgba(cr, 1, 1, 1, std::min(1.0, shape.alpha + 0.35));
        else
            setColour(cr, shape.colour, shape.alpha);
        switch (style.motif) {
            case ArtPainter::Motif::Bubbles:
                cairo_arc(cr, cx, drift * h, size, 0, 2 * kPi);
                cairo_fill(cr);
                break;
            case ArtPainter::Motif::Stars:
                star(cr, cx, drift * h, size, t * shape.speed + shape.phase);
                cairo_fill(cr);
                break;
            case ArtPainter::Motif::Rings:
                cairo_set_line_width(cr, std::max(1.0, size * 0.18));
                // Rings stay at their own height; the radius grows from 0.6 to 1.0 of the size and
                // then jumps back.
                cairo_arc(cr, cx, shape.y * h,
                          size * (0.6 + 0.4 * std::fmod(t * shape.speed * 0.5 + shape.phase, 1.0)), 0,
                          2 * kPi);
                cairo_stroke(cr);
                break;
            case ArtPainter::Motif::Waves: {
                const double baseY = shape.y * h;
                cairo_move_to(cr, 0, h);
                // The step is at least 1, since width / 48 is 0 for pictures narrower than 48
                // pixels and the loop would not end.
                for (int x = 0; x <= width; x += std::max(1, width / 48)) {
                    const double y = baseY + std::sin(x / w * 2 * kPi * (1 + shape.speed) +
                                                      t * 2 * kPi * 0.4 + shape.phase) *
                                                 size * 0.5;
                    cairo_line_to(cr, x, y);
                }
                // Closing the path along the lower edge fills everything beneath the curve, so
                // later waves lie over earlier ones.
                cairo_line_to(cr, w, h);
                cairo_close_path(cr);
                cairo_fill(cr);
                break;
            }
            case ArtPainter::Motif::Stripes: {
                // The rotation about the centre must not carry over to the next shape.
                cairo_save(cr);
                cairo_translate(cr, w / 2, h / 2);
                cairo_rotate(cr, style.angle);
                // Runs from -h up to h and wraps: x 0.25 at t 0 with h 100 gives 50 - 100 = -50.
                const double offset = std::fmod(shape.x * 2 * h + t * shape.speed * 0.2 * h, 2 * h) - h;
                cairo_rectangle(cr, -h, offset, 2 * h, size * 0.8);
                cairo_fill(cr);
                cairo_restore(cr);
                break;
            }
        }
    }
}

}  // namespace

ArtPainter::Style ArtPainter::makeStyle(SeededRandom& random, std::optional<std::uint32_t> base) {
    Style style;
    // Drawn even when base replaces them, so the later draws take the same place in the random
    // sequence either way.
    double hue = random.unit(), saturation = random.range(0.45, 0.85), value = random.range(0.55, 0.95);
    if (base) {
        // Splits 0xRRGGBB into fractions: 0x3366CC becomes 0.2, 0.4, 0.8.
        const double rgb[3] = {((*base >> 16) & 255) / 255.0, ((*base >> 8) & 255) / 255.0,
                               (*base & 255) / 255.0};
        rgbToHsv(rgb, hue, saturation, value);
    }
    const double spread = random.range(0.06, 0.18);
    // A given base varies less, so that the gradient stays near the requested colour.
    const double vary = base ? 0.12 : 0.25;
    hsvToRgb(hue, saturation, value, style.middle);
    // The top is paler and brighter, the bottom stronger and darker: with a base of value 0.8 they
    // get 0.92 and 0.56.
    hsvToRgb(hue - spread, std::clamp(saturation - vary, 0.0, 1.0), std::clamp(value + vary, 0.0, 1.0),
             style.top);
    hsvToRgb(hue + spread, std::clamp(saturation + vary / 2, 0.0, 1.0),
             std::clamp(value - 2 * vary, 0.05, 1.0), style.bottom);
    // The bound has to equal the number of Motif enumerators.
    style.motif = static_cast<Motif>(random.below(5));
    style.angle = random.range(-0.6, 0.6);
    const long count = style.motif == Motif::Waves ? random.between(3, 5) : random.between(7, 14);
    for (long i = 0; i < count; ++i) {
        Shape shape{};
        shape.x = random.unit();
        // Waves are spread evenly downwards, four of them at 0.45, 0.575, 0.7 and 0.825.
        shape.y = style.motif == Motif::Waves
                      ? 0.45 + 0.5 * static_cast<double>(i) / static_cast<double>(count)
                      : random.unit();
        shape.size = style.motif == Motif::Waves ? random.range(0.05, 0.12) : random.range(0.03, 0.14);
        shape.speed = random.range(0.4, 1.6);
        shape.phase = random.range(0, 2 * kPi);
        hsvToRgb(hue + random.range(-0.3, 0.3), random.range(0.1, 0.6), random.range(0.8, 1.0), shape.colour);
        shape.alpha = random.range(0.25, 0.6);
        style.shapes.push_back(shape);
    }
    return style;
}

void ArtPainter::paintBackground(cairo_t* cr, int width, int height, const Style& style) {
    cairo_pattern_t* gradient = cairo_pattern_create_linear(0, 0, width * 0.3, height);
    cairo_pattern_add_color_stop_rgb(gradient, 0, style.top[0], style.top[1], style.top[2]);
    cairo_pattern_add_color_stop_rgb(gradient, 0.55, style.middle[0], style.middle[1], style.middle[2]);
    cairo_pattern_add_color_stop_rgb(gradient, 1, style.bottom[0], style.bottom[1], style.bottom[2]);
    cairo_set_source(cr, gradient);
    cairo_paint(cr);
    // The context keeps its own reference to the pattern; this gives up ours.
    cairo_pattern_destroy(gradient);
}

void ArtPainter::paintShapes(cairo_t* cr, int width, int height, const Style& style, double t) {
    drawShapes(cr, width, height, style, t, false);
}

void ArtPainter::paintScene(cairo_t* cr, int width, int height, const Style& style, double t) {
    paintBackground(cr, width, height, style);
    paintShapes(cr, width, height, style, t);
}

void ArtPainter::paintImage(cairo_t* cr, const CGImage& image) {
    cairo_set_source_surface(cr, image.surface(), 0, 0);
    cairo_paint(cr);
}

void ArtPainter::paintMask(cairo_t* cr, int width, int height, const Style& style, double t) {
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_paint(cr);
    drawShapes(cr, width, height, style, t, true);
}

void ArtPainter::paintAvatar(cairo_t* cr, int width, int height, const Style& style) {
    paintScene(cr, width, height, style, 0);
    const double w = width, h = height;
    cairo_set_source_rgba(cr, 1, 1, 1, 0.85);
    cairo_arc(cr, w / 2, h * 0.42, std::min(w, h) * 0.2, 0, 2 * kPi);
    cairo_fill(cr);
    // Scaling turns the unit half circle into an ellipse. The path is not part of the saved state,
    // so it survives the restore and is filled afterwards. On a 100 by 100 picture the head spans
    // 22 to 62 and the shoulders begin at 66.
    cairo_save(cr);
    cairo_translate(cr, w / 2, h * 1.02);
    cairo_scale(cr, w * 0.36, h * 0.36);
    cairo_arc(cr, 0, 0, 1, kPi, 2 * kPi);
    cairo_restore(cr);
    cairo_fill(cr);
}

void ArtPainter::paintCaption(cairo_t* cr, int width, int height, const std::string& text, double pixelSize,
                              double yFraction) {
    if (text.empty() || pixelSize < 4) return;
    TextStyle style;
    style.font = UIFont::boldSystemFontOfSize(pixelSize);
    style.color = CGColor{1, 1, 1, 0.95};
    style.alignment = NSTextAlignment::Center;
    style.numberOfLines = 0;
    style.shadow =
        TextShadow{{std::max(1.0, pixelSize / 14), std::max(1.0, pixelSize / 14)}, 0, CGColor{0, 0, 0, 0.35}};
    const TextLayout layout(text, style);
    const double boxWidth = width * 0.9;
    const CGSize size = layout.sizeThatFits(CGSize{boxWidth, 0});
    CGContext context(cr);
    // The top edge is the wanted middle less half the text's height: 120 high at 0.5 of 1000
    // starts at 440.
    layout.drawInRect(context,
                      CGRect{{width * 0.05, height * yFraction - size.height / 2}, {boxWidth, size.height}});
}

cairo_t* ArtPainter::contextFor(CGImage& image) {
    return cairo_create(image.surface());
}

// Ends what contextFor() began. The flush completes pending drawing before the pixels are read
// directly.
void ArtPainter::finish(cairo_t* cr, CGImage& image) {
    cairo_destroy(cr);
    cairo_surface_flush(image.surface());
}
