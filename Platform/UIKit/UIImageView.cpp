/*
 * Turns a view's images and state into contents for its layer. The setters store what they are
 * given and call updateContents, which picks the plain or highlighted image, tints a template one
 * and hands the result to the layer with its scale. Placement is left to the layer's gravity, set
 * from the content mode; CAGravityRect works out the same placement by arithmetic, so imageFrame
 * and drawnPixelSize need no drawing.
 */
#include "UIKit/UIImageView.hpp"

#include <cairo.h>

#include <algorithm>
#include <cmath>

#include "UIKit/UIScreen.hpp"

namespace {

CAGravity gravityFor(UIViewContentMode mode) {
    return contentsGravityForContentMode(mode);
}

// The image in one colour where it has alpha.
CGImageRef tinted(const CGImageRef& image, const CGColor& color) {
    // The tint goes into a new image of the same pixel size, because the source may be shared with
    // other views. If none can be created, the untinted image is used.
    auto out = CGImage::create(image->width(), image->height());
    if (!out) return image;
    cairo_t* cr = cairo_create(out->surface());
    cairo_set_source_rgba(cr, color.red, color.green, color.blue, color.alpha);
    cairo_mask_surface(cr, image->surface(), 0, 0);
    cairo_destroy(cr);
    out->markDirty();
    return out;
}

}  // namespace

CGRect CAGravityRect(CAGravity gravity, CGSize content, const CGRect& b) {
    const CGFloat w = b.size.width, h = b.size.height, cw = content.width, ch = content.height;
    if (cw <= 0 || ch <= 0) return b;
    switch (gravity) {
        case CAGravity::Resize:
            return b;
        case CAGravity::ResizeAspect:
        case CAGravity::ResizeAspectFill: {
            const CGFloat sx = w / cw, sy = h / ch;
            // Content of 100 x 50 in bounds of 200 x 200 gives sx 2 and sy 4. Aspect takes 2, so
            // 200 x 100 starting 50 down; fill takes 4, so 400 x 200 starting at -100 across.
            const CGFloat s = gravity == CAGravity::ResizeAspect ? std::min(sx, sy) : std::max(sx, sy);
            const CGSize size{cw * s, ch * s};
            return {{b.origin.x + (w - size.width) / 2, b.origin.y + (h - size.height) / 2}, size};
        }
        default:
            break;
    }
    // The other gravities keep the content's size. Both axes start centred and each switch below
    // overrides one, so Top keeps the centred x and TopLeft changes both.
    CGFloat x = b.origin.x + (w - cw) / 2, y = b.origin.y + (h - ch) / 2;
    switch (gravity) {
        case CAGravity::Left:
        case CAGravity::TopLeft:
        case CAGravity::BottomLeft:
            x = b.origin.x;
            break;
        case CAGravity::Right:
        case CAGravity::TopRight:
        case CAGravity::BottomRight:
            x = b.origin.x + w - cw;
            break;
        default:
            break;
    }
    switch (gravity) {
        case CAGravity::Top:
        case CAGravity::TopLeft:
        case CAGravity::TopRight:
            y = b.origin.y;
            break;
        case CAGravity::Bottom:
        case CAGravity::BottomLeft:
        case CAGravity::BottomRight:
            y = b.origin.y + h - ch;
            break;
        default:
            break;
    }
    return {{x, y}, {cw, ch}};
}

UIImageView::UIImageView(const CGRect& frame) : UIView(frame) {
    setUserInteractionEnabled(false);
}

UIImageView::UIImageView(UIImagePtr image) : UIImageView(CGRectZero) {
    // The size has to be read before the move below empties the pointer.
    if (image) setFrame({{0, 0}, image->size()});
    setImage(std::move(image));
}

void UIImageView::setImage(UIImagePtr image) {
    if (image == image_) return;
    image_ = std::move(image);
    updateContents();
    // The size methods depend on image_ alone, so only this setter asks the parent for layout.
    if (UIView* parent = superviewPtr()) parent->setNeedsLayout();
}

void UIImageView::setHighlightedImage(UIImagePtr image) {
    highlightedImage_ = std::move(image);
    updateContents();
}

void UIImageView::setHighlighted(bool highlighted) {
    highlighted_ = highlighted;
    updateContents();
}

void UIImageView::setContentMode(UIViewContentMode mode) {
    UIView::setContentMode(mode);
    layer()->setContentsGravity(gravityFor(mode));
}

void UIImageView::tintColorDidChange() {
    // Must choose the same image as updateContents; one that is not a template ignores the tint
    // and needs no new contents.
    const UIImagePtr& shown = highlighted_ && highlightedImage_ ? highlightedImage_ : image_;
    if (shown && shown->renderingMode() == UIImageRenderingMode::AlwaysTemplate) updateContents();
}

// The inherited tint may differ in the new place.
void UIImageView::didMoveToWindow() {
    tintColorDidChange();
}

void UIImageView::updateContents() {
    const UIImagePtr& shown = highlighted_ && highlightedImage_ ? highlightedImage_ : image_;
    if (!shown || !shown->CGImage()) {
        layer()->setContents(nullptr);
        return;
    }
    layer()->setContentsScale(shown->scale());
    if (shown->renderingMode() == UIImageRenderingMode::AlwaysTemplate)
        layer()->setContents(tinted(shown->CGImage(), tintColor()->cgColor()));
    else
        layer()->setContents(shown->CGImage());
}

CGSize UIImageView::sizeThatFits(const CGSize&) const {
    return image_ ? image_->size() : CGSizeZero;
}

CGSize UIImageView::intrinsicContentSize() const {
    return image_ ? image_->size() : CGSize{-1, -1};
}

CGRect UIImageView::imageFrame() const {
    if (!image_) return CGRectZero;
    return CAGravityRect(layer()->contentsGravity(), image_->size(), bounds());
}

ImageDisplaySize drawnPixelSize(CAGravity gravity, const CGRect& bounds) {
    if (bounds.size.width <= 0 || bounds.size.height <= 0) return nullptr;
    const CGFloat scale = UIScreen::mainScreen().scale();
    // Bounds and scale are captured by value, so later resizing has no effect. A 400 x 200 picture
    // fitted by aspect into 100 x 100 at scale 2 covers 100 x 50 points, hence 200 x 100 pixels.
    return [gravity, bounds, scale](CGSize picture) {
        const CGRect drawn = CAGravityRect(gravity, picture, bounds);
        return CGSize{std::ceil(drawn.size.width * scale), std::ceil(drawn.size.height * scale)};
    };
}
