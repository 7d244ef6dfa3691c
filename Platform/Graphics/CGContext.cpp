/*
 * Turns Quartz-style drawing calls into Cairo ones. The transform, clip and path live in the
 * cairo_t, while colours, line style, alpha, blend mode and shadow live in a stack of State and
 * reach Cairo when something is painted. saveGState and restoreGState move both stacks together,
 * so they must stay paired. For a shadow, beginShadowGroup swaps cr_ for a context on a temporary
 * bitmap, the drawing goes there, and endShadowGroup puts the old cr_ back and paints the blurred
 * silhouette and then the content.
 */
#include "Graphics/CGContext.hpp"

#include <cairo.h>

#include <algorithm>
#include <cmath>

#include "Graphics/GaussianBlur.hpp"

// What one saved level holds beyond Cairo's own state. The defaults draw in opaque black, and a
// shadow colour with alpha 0 means no shadow.
struct CGContext::State {
    CGColor fill{0, 0, 0, 1};
    CGColor stroke{0, 0, 0, 1};
    CGFloat lineWidth = 1;
    CGLineCap cap = CGLineCap::Butt;
    CGLineJoin join = CGLineJoin::Miter;
    std::vector<CGFloat> dash;
    CGFloat dashPhase = 0;
    CGFloat alpha = 1;
    CGBlendMode blend = CGBlendMode::Normal;
    CGInterpolationQuality quality = CGInterpolationQuality::Default;
    CGSize shadowOffset{0, 0};
    CGFloat shadowBlur = 0;
    CGColor shadowColor{0, 0, 0, 0};
    // While a shadow group is open: the context drawn into before it and the group's origin.
    cairo_t* shadowParent = nullptr;
    // Copied by saveGState, unlike shadowParent, so drawing at a deeper level inside a group still
    // knows not to start another shadow.
    bool inShadowGroup = false;
    int groupX = 0, groupY = 0;
};

namespace {
cairo_operator_t toCairo(CGBlendMode mode) {
    switch (mode) {
        case CGBlendMode::Multiply:
            return CAIRO_OPERATOR_MULTIPLY;
        case CGBlendMode::Screen:
            return CAIRO_OPERATOR_SCREEN;
        case CGBlendMode::Overlay:
            return CAIRO_OPERATOR_OVERLAY;
        case CGBlendMode::Darken:
            return CAIRO_OPERATOR_DARKEN;
        case CGBlendMode::Lighten:
            return CAIRO_OPERATOR_LIGHTEN;
        case CGBlendMode::Clear:
            return CAIRO_OPERATOR_CLEAR;
        case CGBlendMode::Copy:
            return CAIRO_OPERATOR_SOURCE;
        // In Cairo, IN, OUT and DEST_IN are not bounded by the shape: they also clear what lies
        // outside it, as far as the clip reaches.
        case CGBlendMode::SourceIn:
            return CAIRO_OPERATOR_IN;
        case CGBlendMode::SourceOut:
            return CAIRO_OPERATOR_OUT;
        case CGBlendMode::SourceAtop:
            return CAIRO_OPERATOR_ATOP;
        case CGBlendMode::DestinationOver:
            return CAIRO_OPERATOR_DEST_OVER;
        case CGBlendMode::DestinationIn:
            return CAIRO_OPERATOR_DEST_IN;
        case CGBlendMode::DestinationOut:
            return CAIRO_OPERATOR_DEST_OUT;
        case CGBlendMode::Normal:
            break;
    }
    return CAIRO_OPERATOR_OVER;
}

// pixelScale is device pixels per image pixel. A 400-pixel image drawn over 100 device pixels has
// 0.25 and gets GOOD; one drawn at twice its size gets BILINEAR. The limit of 0.99 instead of 1
// keeps rounding from turning an unscaled image into a shrunk one.
cairo_filter_t filterFor(CGInterpolationQuality quality, double pixelScale) {
    switch (quality) {
        case CGInterpolationQuality::None:
            return CAIRO_FILTER_NEAREST;
        case CGInterpolationQuality::Low:
            return CAIRO_FILTER_BILINEAR;
        case CGInterpolationQuality::High:
            return CAIRO_FILTER_BEST;
        default:
            // GOOD averages properly when shrinking; for enlargements bilinear looks the same and is
            // cheaper.
            return pixelScale < 0.99 ? CAIRO_FILTER_GOOD : CAIRO_FILTER_BILINEAR;
    }
}

// Reads one location per colour, which CGGradient::create guarantees by rebuilding a list of
// another length.
void addColorStops(cairo_pattern_t* pattern, const CGGradient& g, double alpha) {
    const auto& colors = g.colors();
    const auto& locations = g.locations();
    for (std::size_t i = 0; i < colors.size(); ++i) {
        const CGColor& c = colors[i];
        cairo_pattern_add_color_stop_rgba(pattern, locations[i], c.red, c.green, c.blue, c.alpha * alpha);
    }
}
}  // namespace

CGGradient::CGGradient(std::vector<CGColor> colors, std::vector<CGFloat> locations)
    : colors_(std::move(colors)), locations_(std::move(locations)) {}

CGGradientRef CGGradient::create(std::vector<CGColor> colors, std::vector<CGFloat> locations) {
    if (colors.empty()) return nullptr;
    if (locations.size() != colors.size()) {
        locations.clear();
        for (std::size_t i = 0; i < colors.size(); ++i)
            locations.push_back(colors.size() == 1 ? 0 : CGFloat(i) / CGFloat(colors.size() - 1));
    }
    for (auto& l : locations) l = std::clamp(l, 0.0, 1.0);
    return std::make_shared<const CGGradient>(std::move(colors), std::move(locations));
}

// Takes its own reference to cr, so the caller still has to release the one it holds. A scale that
// is not positive becomes 1. The first state is pushed here and restoreGState never pops it, so
// state() always has an entry to return.
CGContext::CGContext(cairo_t* cr, CGFloat scale) : cr_(cairo_reference(cr)), scale_(scale > 0 ? scale : 1) {
    states_.emplace_back();
}

// Undoes the saves still open first: the cairo_t may outlive this object through other references,
// and its save and restore calls have to balance.
CGContext::~CGContext() {
    while (states_.size() > 1) restoreGState();
    cairo_destroy(cr_);
}

// The reference is to the top of the stack, so it must not be kept across a save or restore.
CGContext::State& CGContext::state() {
    return states_.back();
}
const CGContext::State& CGContext::state() const {
    return states_.back();
}

// cairo_save covers the transform and clip, and the copied State the rest. The current path
// belongs to neither, so it carries on through a save and a restore.
void CGContext::saveGState() {
    cairo_save(cr_);
    State next = state();
    // The parent belongs just to the entry that beginShadowGroup pushed, where endShadowGroup
    // looks for it.
    next.shadowParent = nullptr;
    states_.push_back(next);
}

void CGContext::restoreGState() {
    // An extra restore is ignored, so it cannot undo a cairo_save made outside this object.
    if (states_.size() <= 1) return;
    cairo_restore(cr_);
    states_.pop_back();
}

void CGContext::translateCTM(CGFloat tx, CGFloat ty) {
    cairo_translate(cr_, tx, ty);
}
void CGContext::scaleCTM(CGFloat sx, CGFloat sy) {
    // A zero factor would make the matrix singular, which puts the cairo_t into an error state
    // that it does not leave; later drawing would be lost.
    if (sx != 0 && sy != 0) cairo_scale(cr_, sx, sy);
}
void CGContext::rotateCTM(CGFloat angle) {
    cairo_rotate(cr_, angle);
}
void CGContext::concatCTM(const CGAffineTransform& t) {
    cairo_matrix_t m;
    cairo_matrix_init(&m, t.a, t.b, t.c, t.d, t.tx, t.ty);
    // The inversion is just a test for a singular matrix, which Cairo would answer with a lasting
    // error. On failure the current transform stays as it was.
    if (cairo_matrix_invert(&m) != CAIRO_STATUS_SUCCESS) return;  // a degenerate transform draws nothing
    // The test overwrote m with its inverse, so it is filled in again.
    cairo_matrix_init(&m, t.a, t.b, t.c, t.d, t.tx, t.ty);
    cairo_transform(cr_, &m);
}

CGAffineTransform CGContext::getCTM() const {
    cairo_matrix_t m;
    cairo_get_matrix(cr_, &m);
    // Cairo's yx comes second because it matches b; swapping yx and xy would mirror rotations.
    return {m.xx, m.yx, m.xy, m.yy, m.x0, m.y0};
}

void CGContext::setFillColor(const CGColor& color) {
    state().fill = color;
}
void CGContext::setStrokeColor(const CGColor& color) {
    state().stroke = color;
}
void CGContext::setLineWidth(CGFloat width) {
    state().lineWidth = std::max(0.0, width);
}
void CGContext::setLineCap(CGLineCap cap) {
    state().cap = cap;
}
void CGContext::setLineJoin(CGLineJoin join) {
    state().join = join;
}
void CGContext::setLineDash(CGFloat phase, const std::vector<CGFloat>& lengths) {
    state().dash = lengths;
    state().dashPhase = phase;
}
void CGContext::setAlpha(CGFloat alpha) {
    state().alpha = std::clamp(alpha, 0.0, 1.0);
}
CGFloat CGContext::alpha() const {
    return state().alpha;
}
void CGContext::setBlendMode(CGBlendMode mode) {
    state().blend = mode;
}
void CGContext::setInterpolationQuality(CGInterpolationQuality quality) {
    state().quality = quality;
}
CGInterpolationQuality CGContext::interpolationQuality() const {
    return state().quality;
}

// Offset and blur are later multiplied by scale_ and not by the current transform, so scaling or
// rotating the context does not change them. A colour with alpha 0 turns the shadow off.
void CGContext::setShadow(const CGSize& offset, CGFloat blur, const CGColor& color) {
    state().shadowOffset = offset;
    state().shadowBlur = std::max(0.0, blur);
    state().shadowColor = color;
}

// False inside a group, so that the drawing which makes up a shadow's content does not ask for a
// shadow of its own.
bool CGContext::hasShadow() const {
    return state().shadowColor.alpha > 0 && !state().inShadowGroup;
}

// Has to be matched by endShadowGroup, with any state saved in between restored first, since that
// method expects the entry pushed here on top.
void CGContext::beginShadowGroup() {
    // Draw into a bitmap of the clip's device extent; its alpha, blurred, becomes the shadow.
    double x1, y1, x2, y2;
    cairo_save(cr_);
    // With the identity matrix the clip extents come back in device pixels, the unit of the
    // bitmap, and not in user units.
    cairo_identity_matrix(cr_);
    cairo_clip_extents(cr_, &x1, &y1, &x2, &y2);
    cairo_restore(cr_);
    const State& s = state();
    // How far the box grows on each side, so that content just outside the clip can still cast its
    // shadow into it. With scale 2, offset (0, 3) and blur 4 it is 0 + 6 + 16 = 22 pixels.
    const double reach = std::abs(s.shadowOffset.width * scale_) + std::abs(s.shadowOffset.height * scale_) +
                         s.shadowBlur * scale_ * 2;
    const int gx = int(std::floor(x1 - reach)), gy = int(std::floor(y1 - reach));
    // At least one pixel each way, so an empty clip still yields a usable bitmap.
    const int gw = std::max(1, int(std::ceil(x2 + reach)) - gx),
              gh = std::max(1, int(std::ceil(y2 + reach)) - gy);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, gw, gh);
    cairo_t* group = cairo_create(surface);
    cairo_surface_destroy(surface);
    cairo_matrix_t m;
    cairo_get_matrix(cr_, &m);
    // Moves device pixel (gx, gy) to the bitmap's (0, 0). The rest of the matrix stays, so the
    // drawing code can use the same user coordinates as before.
    m.x0 -= gx;
    m.y0 -= gy;
    cairo_set_matrix(group, &m);
    State inner = state();
    inner.shadowParent = cr_;
    inner.inShadowGroup = true;
    inner.groupX = gx;
    inner.groupY = gy;
    states_.push_back(inner);
    // From here the drawing methods paint into the bitmap without knowing it, as they all go
    // through cr_.
    cr_ = group;
}

void CGContext::endShadowGroup() {
    // A copy, because the pop destroys the entry while its shadow values and origin are still
    // needed.
    State inner = state();
    states_.pop_back();
    cairo_t* group = cr_;
    cr_ = inner.shadowParent;
    cairo_surface_t* content = cairo_get_target(group);
    cairo_surface_flush(content);
    const int w = cairo_image_surface_get_width(content), h = cairo_image_surface_get_height(content);

    cairo_surface_t* shadow = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* sc = cairo_create(shadow);
    const CGColor& c = inner.shadowColor;
    cairo_set_source_rgba(sc, c.red, c.green, c.blue, c.alpha);
    // Uses the alpha of the content as a stencil for the shadow colour, so half-transparent
    // content casts a fainter shadow.
    cairo_mask_surface(sc, content, 0, 0);
    cairo_destroy(sc);
    // Half the blur, in device pixels: a blur of 4 at scale 2 passes 4.
    gaussianBlurSurface(shadow, inner.shadowBlur * scale_ / 2);

    cairo_save(cr_);
    // Both bitmaps are already in device pixels, so the user transform must not apply to them
    // again. The clip of the outer context still does.
    cairo_identity_matrix(cr_);
    cairo_set_operator(cr_, toCairo(state().blend));
    cairo_set_source_surface(cr_, shadow, inner.groupX + inner.shadowOffset.width * scale_,
                             inner.groupY + inner.shadowOffset.height * scale_);
    cairo_paint(cr_);
    // Painted after the shadow, so in the normal blend mode the content covers it.
    cairo_set_source_surface(cr_, content, inner.groupX, inner.groupY);
    cairo_paint(cr_);
    cairo_restore(cr_);
    cairo_surface_destroy(shadow);
    // Comes last because the group holds the only reference to the content surface.
    cairo_destroy(group);
}

// Source and operator are set again for each paint, since the cairo_t keeps whatever the last
// drawing left there. Colour alpha and context alpha multiply: 0.5 and 0.5 paint at 0.25.
void CGContext::applyFill() {
    const State& s = state();
    cairo_set_source_rgba(cr_, s.fill.red, s.fill.green, s.fill.blue, s.fill.alpha * s.alpha);
    cairo_set_operator(cr_, toCairo(s.blend));
}

void CGContext::applyStroke() {
    const State& s = state();
    cairo_set_source_rgba(cr_, s.stroke.red, s.stroke.green, s.stroke.blue, s.stroke.alpha * s.alpha);
    cairo_set_operator(cr_, toCairo(s.blend));
    cairo_set_line_width(cr_, s.lineWidth);
    cairo_set_line_cap(cr_, s.cap == CGLineCap::Round    ? CAIRO_LINE_CAP_ROUND
                            : s.cap == CGLineCap::Square ? CAIRO_LINE_CAP_SQUARE
                                                         : CAIRO_LINE_CAP_BUTT);
    cairo_set_line_join(cr_, s.join == CGLineJoin::Round   ? CAIRO_LINE_JOIN_ROUND
                             : s.join == CGLineJoin::Bevel ? CAIRO_LINE_JOIN_BEVEL
                                                           : CAIRO_LINE_JOIN_MITER);
    // An empty list passes a count of 0, which turns dashing off again after an earlier dashed
    // stroke.
    cairo_set_dash(cr_, s.dash.data(), int(s.dash.size()), s.dashPhase);
}

void CGContext::fillRect(const CGRect& rect) {
    withShadow([&] {
        // Keeps the segments of a path begun earlier out of this fill.
        cairo_new_path(cr_);
        cairo_rectangle(cr_, rect.origin.x, rect.origin.y, rect.size.width, rect.size.height);
        applyFill();
        cairo_fill(cr_);
    });
}

void CGContext::strokeRect(const CGRect& rect) {
    withShadow([&] {
        cairo_new_path(cr_);
        cairo_rectangle(cr_, rect.origin.x, rect.origin.y, rect.size.width, rect.size.height);
        applyStroke();
        cairo_stroke(cr_);
    });
}

// Ignores shadow, alpha and blend mode; the save and restore keep the CLEAR operator from reaching
// later drawing.
void CGContext::clearRect(const CGRect& rect) {
    cairo_save(cr_);
    cairo_new_path(cr_);
    cairo_rectangle(cr_, rect.origin.x, rect.origin.y, rect.size.width, rect.size.height);
    cairo_set_operator(cr_, CAIRO_OPERATOR_CLEAR);
    cairo_fill(cr_);
    cairo_restore(cr_);
}

void CGContext::fillEllipseInRect(const CGRect& rect) {
    beginPath();
    addEllipseInRect(rect);
    fillPath();
}

void CGContext::strokeEllipseInRect(const CGRect& rect) {
    beginPath();
    addEllipseInRect(rect);
    strokePath();
}

void CGContext::beginPath() {
    cairo_new_path(cr_);
}
void CGContext::moveToPoint(CGFloat x, CGFloat y) {
    cairo_move_to(cr_, x, y);
}
void CGContext::addLineToPoint(CGFloat x, CGFloat y) {
    if (!cairo_has_current_point(cr_))
        cairo_move_to(cr_, x, y);
    else
        cairo_line_to(cr_, x, y);
}
void CGContext::addCurveToPoint(CGFloat cp1x, CGFloat cp1y, CGFloat cp2x, CGFloat cp2y, CGFloat x,
                                CGFloat y) {
    // With no point to start from, the curve begins at its first control point.
    if (!cairo_has_current_point(cr_)) cairo_move_to(cr_, cp1x, cp1y);
    cairo_curve_to(cr_, cp1x, cp1y, cp2x, cp2y, x, y);
}
// Cairo has just cubic curves, so the control points go two thirds of the way from each end to the
// quadratic one. From (0, 0) through (3, 3) to (6, 0) they are (2, 2) and (4, 2), which gives the
// same curve.
void CGContext::addQuadCurveToPoint(CGFloat cpx, CGFloat cpy, CGFloat x, CGFloat y) {
    double x0 = cpx, y0 = cpy;
    if (cairo_has_current_point(cr_))
        cairo_get_current_point(cr_, &x0, &y0);
    else
        cairo_move_to(cr_, x0, y0);
    cairo_curve_to(cr_, x0 + 2.0 / 3 * (cpx - x0), y0 + 2.0 / 3 * (cpy - y0), x + 2.0 / 3 * (cpx - x),
                   y + 2.0 / 3 * (cpy - y), x, y);
}
// Cairo joins the arc to the current point, if there is one, with a straight line. It also shifts
// the end angle by whole turns until it lies in the drawing direction from the start angle.
void CGContext::addArc(CGFloat x, CGFloat y, CGFloat radius, CGFloat startAngle, CGFloat endAngle,
                       bool clockwise) {
    // With y downwards, increasing angles turn clockwise on screen.
    if (clockwise)
        cairo_arc(cr_, x, y, radius, startAngle, endAngle);
    else
        cairo_arc_negative(cr_, x, y, radius, startAngle, endAngle);
}
void CGContext::addRect(const CGRect& rect) {
    cairo_rectangle(cr_, rect.origin.x, rect.origin.y, rect.size.width, rect.size.height);
}
void CGContext::addEllipseInRect(const CGRect& rect) {
    // Besides adding nothing for an empty rectangle, this keeps a zero scale away from Cairo.
    if (rect.size.width <= 0 || rect.size.height <= 0) return;
    // Draws a unit circle under a temporary transform: a rectangle at (10, 20) of 40 × 20 gives
    // centre (30, 30) and scales 20 and 10. The points are transformed as they are added, so the
    // restore leaves the ellipse in the path and a later stroke keeps an even width.
    cairo_save(cr_);
    cairo_translate(cr_, rect.origin.x + rect.size.width / 2, rect.origin.y + rect.size.height / 2);
    cairo_scale(cr_, rect.size.width / 2, rect.size.height / 2);
    // Without it Cairo would draw a line from the current point to the start of the arc.
    cairo_new_sub_path(cr_);
    cairo_arc(cr_, 0, 0, 1, 0, 2 * M_PI);
    cairo_close_path(cr_);
    cairo_restore(cr_);
}
void CGContext::addRoundedRect(const CGRect& rect, CGFloat radius) {
    const double x = rect.origin.x, y = rect.origin.y, w = rect.size.width, h = rect.size.height;
    // Limits the radius to half the shorter side, so corners never overlap: 100 × 40 with radius
    // 50 uses 20 and gets round ends. A negative radius becomes 0 and gives a plain rectangle.
    const double r = std::clamp(radius, 0.0, std::min(std::abs(w), std::abs(h)) / 2);
    if (r <= 0) {
        cairo_rectangle(cr_, x, y, w, h);
        return;
    }
    cairo_new_sub_path(cr_);
    // Four quarter turns from the top right corner clockwise on screen; the straight sides are the
    // lines Cairo adds between one arc and the next.
    cairo_arc(cr_, x + w - r, y + r, r, -M_PI / 2, 0);
    cairo_arc(cr_, x + w - r, y + h - r, r, 0, M_PI / 2);
    cairo_arc(cr_, x + r, y + h - r, r, M_PI / 2, M_PI);
    cairo_arc(cr_, x + r, y + r, r, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr_);
}
void CGContext::closePath() {
    cairo_close_path(cr_);
}
bool CGContext::isPathEmpty() const {
    double x1, y1, x2, y2;
    cairo_path_extents(cr_, &x1, &y1, &x2, &y2);
    // The current point matters because a path with just a starting point has extents of no size,
    // yet is not empty.
    return x1 == x2 && y1 == y2 && !cairo_has_current_point(cr_);
}

void CGContext::fillPath() {
    if (hasShadow()) {
        // The path belongs to the cairo_t it was built in, and the shadow group draws in another
        // one, so it is carried over as a copy in user coordinates.
        cairo_path_t* path = cairo_copy_path(cr_);
        withShadow([&] {
            cairo_new_path(cr_);
            cairo_append_path(cr_, path);
            applyFill();
            cairo_fill(cr_);
        });
        cairo_path_destroy(path);
        // The fill used up the copy in the group, not the path out here. Dropping it leaves the
        // path empty, as in the case without a shadow.
        cairo_new_path(cr_);
        return;
    }
    applyFill();
    cairo_set_fill_rule(cr_, CAIRO_FILL_RULE_WINDING);
    cairo_fill(cr_);
}

void CGContext::eoFillPath() {
    cairo_set_fill_rule(cr_, CAIRO_FILL_RULE_EVEN_ODD);
    applyFill();
    cairo_fill(cr_);
    // Back to winding, because fillRect relies on the rule already set in the cairo_t.
    cairo_set_fill_rule(cr_, CAIRO_FILL_RULE_WINDING);
}

void CGContext::strokePath() {
    if (hasShadow()) {
        // Carried into the shadow group as a copy, as in fillPath.
        cairo_path_t* path = cairo_copy_path(cr_);
        withShadow([&] {
            cairo_new_path(cr_);
            cairo_append_path(cr_, path);
            applyStroke();
            cairo_stroke(cr_);
        });
        cairo_path_destroy(path);
        cairo_new_path(cr_);
        return;
    }
    applyStroke();
    cairo_stroke(cr_);
}

// Narrows the current clip and uses up the path. A clip can only grow again by restoring a state
// saved before it.
void CGContext::clip() {
    cairo_set_fill_rule(cr_, CAIRO_FILL_RULE_WINDING);
    cairo_clip(cr_);
}

void CGContext::eoClip() {
    cairo_set_fill_rule(cr_, CAIRO_FILL_RULE_EVEN_ODD);
    cairo_clip(cr_);
    cairo_set_fill_rule(cr_, CAIRO_FILL_RULE_WINDING);
}

void CGContext::clipToRect(const CGRect& rect) {
    cairo_new_path(cr_);
    cairo_rectangle(cr_, rect.origin.x, rect.origin.y, rect.size.width, rect.size.height);
    cairo_clip(cr_);
}

void CGContext::clipToMask(const CGRect& rect, const CGImageRef& mask) {
    // Cairo clips to paths only; a mask clip becomes an intermediate group masked when the state is
    // restored. Here the common use (an opaque shape) is approximated by the mask's bounds.
    if (!mask) return;
    clipToRect(rect);
}

// In user coordinates, so the same clip gives other numbers after the transform changes.
CGRect CGContext::getClipBoundingBox() const {
    double x1, y1, x2, y2;
    cairo_clip_extents(cr_, &x1, &y1, &x2, &y2);
    return {{x1, y1}, {x2 - x1, y2 - y1}};
}

void CGContext::drawImage(const CGRect& rect, const CGImageRef& image) {
    // A side of zero would give a zero scale and with it a lasting Cairo error.
    if (!image || rect.size.width == 0 || rect.size.height == 0) return;
    withShadow([&] {
        cairo_save(cr_);
        cairo_translate(cr_, rect.origin.x, rect.origin.y);
        const double sx = rect.size.width / image->width(), sy = rect.size.height / image->height();
        cairo_scale(cr_, sx, sy);
        cairo_new_path(cr_);
        cairo_rectangle(cr_, 0, 0, image->width(), image->height());
        // Needed because the padded source has no edge of its own: without the clip the paint
        // would spread the border pixels over everything around the image.
        cairo_clip(cr_);
        cairo_set_source_surface(cr_, image->surface(), 0, 0);
        // Read after the scaling above, so it maps image pixels to device pixels. An image 400
        // pixels wide drawn 100 wide under a transform of 2 gives 0.5. The smaller axis decides,
        // so shrinking in one direction is enough for the better filter.
        const CGAffineTransform ctm = getCTM();
        const double pixelScale = std::min(std::hypot(ctm.a, ctm.b), std::hypot(ctm.c, ctm.d));
        cairo_pattern_set_filter(cairo_get_source(cr_), filterFor(state().quality, pixelScale));
        // Pad so that the edges of a scaled image do not fade into transparency.
        cairo_pattern_set_extend(cairo_get_source(cr_), CAIRO_EXTEND_PAD);
        cairo_set_operator(cr_, toCairo(state().blend));
        cairo_paint_with_alpha(cr_, state().alpha);
        cairo_restore(cr_);
    });
}

// Paints the given colour through the alpha of the image; the image's own colours do not show, and
// the fill colour plays no part. No clip is needed, as the mask is transparent outside the image.
void CGContext::drawImageMask(const CGRect& rect, const CGImageRef& image, const CGColor& color) {
    if (!image || rect.size.width == 0 || rect.size.height == 0) return;
    withShadow([&] {
        cairo_save(cr_);
        cairo_translate(cr_, rect.origin.x, rect.origin.y);
        cairo_scale(cr_, rect.size.width / image->width(), rect.size.height / image->height());
        cairo_set_source_rgba(cr_, color.red, color.green, color.blue, color.alpha * state().alpha);
        cairo_set_operator(cr_, toCairo(state().blend));
        cairo_pattern_t* mask = cairo_pattern_create_for_surface(image->surface());
        const CGAffineTransform ctm = getCTM();
        cairo_pattern_set_filter(mask, filterFor(state().quality, std::hypot(ctm.a, ctm.b)));
        cairo_mask(cr_, mask);
        cairo_pattern_destroy(mask);
        cairo_restore(cr_);
    });
}

void CGContext::drawLinearGradient(const CGGradientRef& gradient, CGPoint start, CGPoint end,
                                   CGGradientDrawingOptions options) {
    if (!gradient) return;
    cairo_pattern_t* pattern = cairo_pattern_create_linear(start.x, start.y, end.x, end.y);
    addColorStops(pattern, *gradient, 1);
    // Makes the band clip and the operator below temporary.
    cairo_save(cr_);
    const bool before = options & kCGGradientDrawsBeforeStartLocation;
    const bool after = options & kCGGradientDrawsAfterEndLocation;
    if (before && after) {
        cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
    } else {
        // Limit the paint to the band between the two perpendiculars (extended on the chosen side).
        cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
        const double dx = end.x - start.x, dy = end.y - start.y, len = std::hypot(dx, dy);
        if (len > 0) {
            const double ux = dx / len, uy = dy / len, far = 1e5;
            // Distances along the axis from start. From (0, 0) to (0, 100) with neither option the
            // band covers y from 0 to 100; with just the option for after the end it reaches to
            // 100100. far stands in for no limit.
            const double from = before ? -far : 0, to = after ? len + far : len;
            cairo_new_path(cr_);
            // Turns a distance along the axis and one across it into a point, (-uy, ux) being the
            // axis turned by a right angle.
            auto pt = [&](double along, double across) {
                return CGPoint{start.x + ux * along - uy * across, start.y + uy * along + ux * across};
            };
            const CGPoint a = pt(from, -far), b = pt(to, -far), c = pt(to, far), d = pt(from, far);
            cairo_move_to(cr_, a.x, a.y);
            cairo_line_to(cr_, b.x, b.y);
            cairo_line_to(cr_, c.x, c.y);
            cairo_line_to(cr_, d.x, d.y);
            cairo_close_path(cr_);
            cairo_clip(cr_);
        }
    }
    cairo_set_source(cr_, pattern);
    cairo_set_operator(cr_, toCairo(state().blend));
    // The context alpha is applied here, which is why the colour stops are added with a factor of
    // 1.
    cairo_paint_with_alpha(cr_, state().alpha);
    cairo_restore(cr_);
    cairo_pattern_destroy(pattern);
}

void CGContext::drawRadialGradient(const CGGradientRef& gradient, CGPoint startCenter, CGFloat startRadius,
                                   CGPoint endCenter, CGFloat endRadius, CGGradientDrawingOptions options) {
    if (!gradient) return;
    cairo_pattern_t* pattern = cairo_pattern_create_radial(startCenter.x, startCenter.y, startRadius,
                                                           endCenter.x, endCenter.y, endRadius);
    addColorStops(pattern, *gradient, 1);
    cairo_save(cr_);
    if (options & kCGGradientDrawsAfterEndLocation) {
        // PAD goes on with the first colour inside the start circle as well as the last one beyond
        // the end circle.
        cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
    } else {
        cairo_pattern_set_extend(pattern, CAIRO_EXTEND_NONE);
        // Keeps the paint within the end circle; the restore below lifts this clip again.
        cairo_new_path(cr_);
        cairo_arc(cr_, endCenter.x, endCenter.y, endRadius, 0, 2 * M_PI);
        cairo_clip(cr_);
    }
    cairo_set_source(cr_, pattern);
    cairo_set_operator(cr_, toCairo(state().blend));
    cairo_paint_with_alpha(cr_, state().alpha);
    cairo_restore(cr_);
    cairo_pattern_destroy(pattern);
}

// Replaces the current path and leaves color as the fill colour of the context, so a caller who
// needs the old one has to save the state around it. Shadow, alpha and blend mode apply as in any
// fillPath.
void CGContextFillRoundedRect(CGContext& context, const CGRect& rect, CGFloat radius, const CGColor& color) {
    context.beginPath();
    context.addRoundedRect(rect, radius);
    context.setFillColor(color);
    context.fillPath();
}
