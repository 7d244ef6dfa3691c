/*
 * Paints an image into the current graphics context. The shorter overloads funnel into the
 * three-argument one, which draws nothing without a context or a bitmap.
 */
#include "Graphics/UIGraphics.hpp"
#include "Graphics/UIImage.hpp"

void UIImage::drawInRect(const CGRect& rect) const {
    drawInRect(rect, CGBlendMode::Normal, 1);
}

void UIImage::drawInRect(const CGRect& rect, CGBlendMode blendMode, CGFloat alpha) const {
    CGContext* context = UIGraphicsGetCurrentContext();
    if (!context || !image_) return;
    context->saveGState();
    context->setBlendMode(blendMode);
    // Multiplied, not replaced: 0.5 inside a context at 0.5 draws at 0.25.
    context->setAlpha(context->alpha() * alpha);
    context->drawImage(rect, image_);
    context->restoreGState();
}

void UIImage::drawAtPoint(const CGPoint& point) const {
    drawInRect({point, size()});
}
