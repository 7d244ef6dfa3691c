#include "UIKit/CARenderer.hpp"

#include <cairo.h>

#include <algorithm>
#include <cmath>

#include "Graphics/GaussianBlur.hpp"
#include "Graphics/UIGraphics.hpp"
#include "Network/WebImageManager.hpp"
#include "UIKit/UIImageView.hpp"
#include "UIKit/UIView.hpp"
#include "UIKit/UIVisualEffectView.hpp"

namespace {

bool visibleColor(const UIColorPtr& c) {
    return c && (c->alpha() > 0 || c->patternImage());
}

CGColor withAlpha(const UIColor& c, CGFloat alpha) {
    CGColor out = c.cgColor();
    out.alpha *= alpha;
    return out;
}

CGRect contentsRect(const CALayer& layer, const CALayerState& st) {
    const CGImageRef& image = layer.contents();
    const CGFloat scale = layer.contentsScale();
    return CAGravityRect(layer.contentsGravity(), {image->width() / scale, image->height() / scale},
                         st.bounds);
}

// The picture to draw for rect in ctx: a copy at the pixel size it covers when it would be shrunk
// (or, rendered from an SVG, shown at another size), from the shared cache, so each frame draws about
// 1:1 with a fast filter instead of shrinking with a slow one. Copies are made on the global queue,
// never inside a frame: until a picture's copy is ready the picture itself is drawn with the cheap
// bilinear filter (the frames that first show many pictures stay as fast as the others), and the
// layer is redrawn when the copy comes. Turned or skewed layers, and pictures drawn at their size or
// larger, draw the picture itself.
CGImageRef displayImage(CALayer& layer, const CGImageRef& image, const CGRect& rect, CGContext& ctx) {
    const CGAffineTransform ctm = ctx.getCTM();
    if (ctm.b != 0 || ctm.c != 0) return image;
    const double w = rect.size.width * std::abs(ctm.a), h = rect.size.height * std::abs(ctm.d);
    const long pw = std::lround(w), ph = std::lround(h);
    if (pw < 1 || ph < 1 || pw > 32767 || ph > 32767) return image;
    const bool shrunk = std::min(w / image->width(), h / image->height()) < 0.99;
    const bool resized = pw != image->width() || ph != image->height();
    if (!(shrunk || (image->vectorSource() && resized))) return image;
    auto& cache = WebImageManager::shared().imageCache();
    if (auto copy = cache.scaledCopyFromMemory(image, int(pw), int(ph))) return copy;
    cache.makeScaledCopyInBackground(image, int(pw), int(ph), [weak = layer.weak_from_this()] {
        if (auto layer = weak.lock()) layer->setNeedsDisplay();
    });
    if (ctx.interpolationQuality() == CGInterpolationQuality::Default)
        ctx.setInterpolationQuality(CGInterpolationQuality::Low);
    return image;
}

void fillBackground(CGContext& ctx, const CALayerState& st, CGFloat alpha) {
    const UIColor& color = *st.backgroundColor;
    if (const UIImagePtr& pattern = color.patternImage(); pattern && pattern->CGImage()) {
        // A pattern colour tiles its image from the layer's origin at the image's scale.
        cairo_t* cr = ctx.cairo();
        cairo_save(cr);
        cairo_new_path(cr);
        ctx.addRoundedRect(st.bounds, st.cornerRadius);
        cairo_clip(cr);
        cairo_pattern_t* p = cairo_pattern_create_for_surface(pattern->CGImage()->surface());
        cairo_pattern_set_extend(p, CAIRO_EXTEND_REPEAT);
        cairo_matrix_t m;
        cairo_matrix_init_scale(&m, pattern->scale(), pattern->scale());
        cairo_matrix_translate(&m, -st.bounds.origin.x, -st.bounds.origin.y);
        cairo_pattern_set_matrix(p, &m);
        cairo_set_source(cr, p);
        cairo_paint_with_alpha(cr, alpha * color.alpha());
        cairo_pattern_destroy(p);
        cairo_restore(cr);
        return;
    }
    CGContextFillRoundedRect(ctx, st.bounds, st.cornerRadius, withAlpha(color, alpha));
}

// Blurs what is already drawn under the layer's bounds and lays the tint over it.
void drawBackdrop(CGContext& ctx, const CABackdropLayer& layer, const CALayerState& st, CGFloat alpha) {
    cairo_t* cr = ctx.cairo();
    cairo_surface_t* target = cairo_get_group_target(cr);
    if (cairo_surface_get_type(target) == CAIRO_SURFACE_TYPE_IMAGE && layer.blurRadius() > 0) {
        // The device box of the bounds, within the target.
        double x1 = st.bounds.origin.x, y1 = st.bounds.origin.y;
        double x2 = x1 + st.bounds.size.width, y2 = y1 + st.bounds.size.height;
        cairo_user_to_device(cr, &x1, &y1);
        cairo_user_to_device(cr, &x2, &y2);
        double ox = 0, oy = 0;
        cairo_surface_get_device_offset(target, &ox, &oy);
        const int tw = cairo_image_surface_get_width(target), th = cairo_image_surface_get_height(target);
        const int left = std::clamp(int(std::floor(std::min(x1, x2) + ox)), 0, tw);
        const int top = std::clamp(int(std::floor(std::min(y1, y2) + oy)), 0, th);
        const int right = std::clamp(int(std::ceil(std::max(x1, x2) + ox)), 0, tw);
        const int bottom = std::clamp(int(std::ceil(std::max(y1, y2) + oy)), 0, th);
        if (right > left && bottom > top) {
            cairo_surface_flush(target);
            cairo_surface_t* region =
                cairo_image_surface_create(CAIRO_FORMAT_ARGB32, right - left, bottom - top);
            cairo_t* rc = cairo_create(region);
            cairo_set_source_surface(rc, target, -left, -top);
            cairo_set_operator(rc, CAIRO_OPERATOR_SOURCE);
            cairo_paint(rc);
            cairo_destroy(rc);
            const CGAffineTransform ctm = ctx.getCTM();
            gaussianBlurSurface(region, layer.blurRadius() * std::hypot(ctm.a, ctm.b), BlurEdges::Clamp);
            cairo_save(cr);
            cairo_new_path(cr);
            ctx.addRoundedRect(st.bounds, st.cornerRadius);
            cairo_clip(cr);
            cairo_identity_matrix(cr);
            cairo_set_source_surface(cr, region, left - ox, top - oy);
            cairo_paint_with_alpha(cr, alpha);
            cairo_restore(cr);
            cairo_surface_destroy(region);
        }
    }
    if (visibleColor(layer.tintColor()))
        CGContextFillRoundedRect(ctx, st.bounds, st.cornerRadius, withAlpha(*layer.tintColor(), alpha));
}

void drawLayerBody(CALayer& layer, const CALayerState& st, CGContext& ctx, CGFloat alpha);

void drawLayer(CALayer& layer, CGContext& ctx, bool placed, bool ignoreHidden) {
    const CALayerState st = layer.presentation();
    if (st.hidden && !ignoreHidden) return;
    if (st.opacity <= 0.002) return;
    cairo_t* cr = ctx.cairo();
    const CGAffineTransform toSuperlayer =
        placed ? CARenderer::transformToSuperlayer(st) : CGAffineTransformIdentity;

    // Skip what lies wholly outside the clip (before any state is saved, as most layers of a partial
    // redraw are): the layer's own box when nothing can overflow it, in the superlayer's space.
    if (layer.sublayers().empty() || layer.masksToBounds()) {
        const CGRect box = CGRectApplyAffineTransform(CARenderer::ownDrawingBox(layer, st), toSuperlayer);
        double x1, y1, x2, y2;
        cairo_clip_extents(cr, &x1, &y1, &x2, &y2);
        if (!CGRectIntersectsRect(box, {{x1, y1}, {x2 - x1, y2 - y1}})) return;
    }
    ctx.saveGState();
    if (placed) ctx.concatCTM(toSuperlayer);

    const bool shadow = !layer.masksToBounds() && st.shadowOpacity > 0 && visibleColor(st.shadowColor);
    // Several things drawn at partial opacity must be composited first, or overlaps would show.
    const bool simpleLeaf = layer.sublayers().empty() && !layer.hasCustomDrawing() && st.borderWidth <= 0 &&
                            !(visibleColor(st.backgroundColor) && layer.contents());
    const bool group = st.opacity < 1 && !simpleLeaf;
    if (group) cairo_push_group(cr);
    const CGFloat alpha = group ? 1 : st.opacity;

    if (shadow) {
        CGColor color = st.shadowColor->cgColor();
        color.alpha *= st.shadowOpacity;
        ctx.setShadow(st.shadowOffset, st.shadowRadius, color);
        ctx.withShadow([&] { drawLayerBody(layer, st, ctx, alpha); });
        ctx.setShadow({0, 0}, 0, {0, 0, 0, 0});
    } else {
        drawLayerBody(layer, st, ctx, alpha);
    }

    if (group) {
        cairo_pop_group_to_source(cr);
        cairo_paint_with_alpha(cr, st.opacity);
    }
    ctx.restoreGState();
}

void drawLayerBody(CALayer& layer, const CALayerState& st, CGContext& ctx, CGFloat alpha) {
    cairo_t* cr = ctx.cairo();
    if (auto* backdrop = dynamic_cast<CABackdropLayer*>(&layer)) drawBackdrop(ctx, *backdrop, st, alpha);
    if (visibleColor(st.backgroundColor)) fillBackground(ctx, st, alpha);

    ctx.saveGState();
    if (layer.masksToBounds()) {
        ctx.beginPath();
        ctx.addRoundedRect(st.bounds, st.cornerRadius);
        ctx.clip();
    }
    if (const CGImageRef& image = layer.contents()) {
        ctx.saveGState();
        ctx.setAlpha(alpha);
        const CGRect rect = contentsRect(layer, st);
        ctx.drawImage(rect, displayImage(layer, image, rect, ctx));
        ctx.restoreGState();
    }
    if (layer.hasCustomDrawing()) {
        ctx.saveGState();
        // Custom drawing fills the layer's backing store, which is the size of its bounds.
        ctx.clipToRect(st.bounds);
        const bool fade = alpha < 1;
        if (fade) cairo_push_group(cr);
        UIGraphicsPushContext(ctx);
        layer.drawInContext(ctx);
        UIGraphicsPopContext();
        if (fade) {
            cairo_pop_group_to_source(cr);
            cairo_paint_with_alpha(cr, alpha);
        }
        ctx.restoreGState();
    }
    // Sublayers lie in the bounds' coordinate space; the list is copied as drawing may not change it.
    const std::vector<CALayerPtr> sublayers = layer.sublayers();
    for (const auto& sub : sublayers) drawLayer(*sub, ctx, true, false);
    ctx.restoreGState();

    if (st.borderWidth > 0 && visibleColor(st.borderColor)) {
        // The border lies inside the bounds, above the sublayers.
        const CGFloat w = st.borderWidth;
        ctx.beginPath();
        ctx.addRoundedRect(CGRectInset(st.bounds, w / 2, w / 2), std::max(0.0, st.cornerRadius - w / 2));
        ctx.setStrokeColor(withAlpha(*st.borderColor, alpha));
        ctx.setLineWidth(w);
        ctx.strokePath();
    }
}

}  // namespace

CGAffineTransform CARenderer::transformToSuperlayer(const CALayerState& st) {
    const CGPoint anchor = {st.bounds.origin.x + st.anchorPoint.x * st.bounds.size.width,
                            st.bounds.origin.y + st.anchorPoint.y * st.bounds.size.height};
    CGAffineTransform t = CGAffineTransformMakeTranslation(-anchor.x, -anchor.y);
    t = CGAffineTransformConcat(t, st.transform);
    return CGAffineTransformConcat(t, CGAffineTransformMakeTranslation(st.position.x, st.position.y));
}

CGRect CARenderer::ownDrawingBox(const CALayer& layer, const CALayerState& st) {
    CGRect box = st.bounds;
    if (layer.contents() && !layer.masksToBounds()) box = CGRectUnion(box, contentsRect(layer, st));
    if (!layer.masksToBounds() && st.shadowOpacity > 0 && st.shadowColor) {
        const CGFloat reach = st.shadowRadius * 1.5 + 1;
        box = CGRectUnion(box, CGRectInset(CGRectOffset(box, st.shadowOffset.width, st.shadowOffset.height),
                                           -reach, -reach));
    }
    return box;
}

void CARenderer::renderLayer(CALayer& layer, CGContext& context) {
    drawLayer(layer, context, true, false);
}

void CARenderer::renderLayerContents(CALayer& layer, CGContext& context) {
    // The bounds' origin lands on the context's origin, so a scrolled layer shows what is in view.
    const CGPoint origin = layer.presentation().bounds.origin;
    context.saveGState();
    context.translateCTM(-origin.x, -origin.y);
    drawLayer(layer, context, false, true);
    context.restoreGState();
}

void CALayer::renderInContext(CGContext& context) {
    CARenderer::renderLayerContents(*this, context);
}

bool UIView::drawViewHierarchyInRect(const CGRect& rect, bool) {
    CGContext* context = UIGraphicsGetCurrentContext();
    if (!context) return false;
    layoutIfNeeded();
    const CGRect b = bounds();
    if (b.size.width <= 0 || b.size.height <= 0) return false;
    context->saveGState();
    context->translateCTM(rect.origin.x, rect.origin.y);
    context->scaleCTM(rect.size.width / b.size.width, rect.size.height / b.size.height);
    layer()->renderInContext(*context);
    context->restoreGState();
    return true;
}
