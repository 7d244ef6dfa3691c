/*
 * The spinner is one fixed wheel of spokes painted by drawRect and turned by an endless rotation
 * animation on the layer. The style decides the size and the default colour, while starting and
 * stopping add or remove the rotation and adjust the hidden flag. A new view is hidden until it is
 * started or told not to hide when stopped.
 */
#include "UIKit/UIActivityIndicatorView.hpp"

#include <cmath>
#include <numbers>

#include "Graphics/CGContext.hpp"
#include "Graphics/UIGraphics.hpp"
#include "UIKit/CABasicAnimation.hpp"

namespace {

constexpr const char* kSpinKey = "UIActivityIndicatorViewSpin";
constexpr int kSpokes = 12;

bool isLarge(UIActivityIndicatorViewStyle style) {
    return style == UIActivityIndicatorViewStyle::WhiteLarge || style == UIActivityIndicatorViewStyle::Large;
}

UIColorPtr defaultColor(UIActivityIndicatorViewStyle style) {
    switch (style) {
        case UIActivityIndicatorViewStyle::WhiteLarge:
        case UIActivityIndicatorViewStyle::White:
            return UIColor::whiteColor();
        default:
            return UIColor::grayColor();
    }
}

}  // namespace

// The base class is built before style_ is set, so the size comes from the parameter and not from
// side().
UIActivityIndicatorView::UIActivityIndicatorView(UIActivityIndicatorViewStyle style)
    : UIView(CGRectMake(0, 0, isLarge(style) ? 37 : 20, isLarge(style) ? 37 : 20)),
      style_(style),
      color_(defaultColor(style)) {
    setUserInteractionEnabled(false);
    setHidden(true);
}

CGFloat UIActivityIndicatorView::side() const {
    return isLarge(style_) ? 37 : 20;
}

// A real change of style also discards a custom colour. The view grows about its centre: centred
// at 50, going from 20 to 37 points moves the origin from 40 to 31.5.
void UIActivityIndicatorView::setActivityIndicatorViewStyle(UIActivityIndicatorViewStyle style) {
    if (style == style_) return;
    style_ = style;
    color_ = defaultColor(style);
    const CGPoint c = center();
    setFrame(CGRectMake(c.x - side() / 2, c.y - side() / 2, side(), side()));
    setNeedsDisplay();
}

// Null goes back to the current style's default, so color_ can be used without a check in
// drawRect.
void UIActivityIndicatorView::setColor(UIColorPtr color) {
    color_ = color ? std::move(color) : defaultColor(style_);
    setNeedsDisplay();
}

void UIActivityIndicatorView::setHidesWhenStopped(bool hides) {
    hidesWhenStopped_ = hides;
    // While the wheel spins the setting is only stored, and stopAnimating applies it.
    if (!animating_) setHidden(hides);
}

void UIActivityIndicatorView::startAnimating() {
    // Unhiding comes before the early return, so a spinning view that was hidden reappears. The
    // return itself keeps the rotation from starting over with a visible jump.
    setHidden(false);
    if (animating_) return;
    animating_ = true;
    // The wheel turns as a whole; the model stays unrotated so that frames and hit tests are plain.
    auto spin = CABasicAnimation::animationWithKeyPath("transform.rotation");
    spin->fromValue = 0.0;
    spin->toValue = 2 * std::numbers::pi;
    spin->duration = kRevolutionDuration;
    // Infinity repeats the turn until the animation is removed; a full circle ends where it began,
    // so the repeats join smoothly.
    spin->repeatCount = HUGE_VALF;
    layer()->addAnimation(spin, kSpinKey);
}

void UIActivityIndicatorView::stopAnimating() {
    animating_ = false;
    layer()->removeAnimationForKey(kSpinKey);
    if (hidesWhenStopped_) setHidden(true);
}

CGSize UIActivityIndicatorView::sizeThatFits(const CGSize&) const {
    return {side(), side()};
}

CGSize UIActivityIndicatorView::intrinsicContentSize() const {
    return {side(), side()};
}

void UIActivityIndicatorView::drawRect(const CGRect&) {
    CGContext* context = UIGraphicsGetCurrentContext();
    if (!context) return;
    const CGRect b = bounds();
    const CGFloat radius = std::min(b.size.width, b.size.height) / 2;
    // A 20-point wheel has radius 10, inner end 4.5 and line width 1.7. The minimum of 1.5 keeps
    // spokes visible in small bounds.
    const CGFloat inner = radius * 0.45, width = std::max(1.5, radius * 0.17);
    const CGColor base = color_->cgColor();
    context->saveGState();
    context->setLineWidth(width);
    context->setLineCap(CGLineCap::Round);
    for (int i = 0; i < kSpokes; ++i) {
        // Spokes fade behind the leading one, which points up.
        const double angle = -std::numbers::pi / 2 + i * 2 * std::numbers::pi / kSpokes;
        CGColor c = base;
        // The factor rises from 0.25 at i = 0 to 1 at i = 11 and scales the colour's own alpha.
        c.alpha = base.alpha * (1.0 - 0.75 * double(kSpokes - 1 - i) / (kSpokes - 1));
        context->setStrokeColor(c);
        context->beginPath();
        const CGFloat cx = CGRectGetMidX(b), cy = CGRectGetMidY(b);
        // The round cap adds half a line width, so the spoke stops short by that much to stay
        // inside the bounds: 9.15 for radius 10.
        const CGFloat outer = radius - width / 2;
        context->moveToPoint(cx + std::cos(angle) * inner, cy + std::sin(angle) * inner);
        context->addLineToPoint(cx + std::cos(angle) * outer, cy + std::sin(angle) * outer);
        context->strokePath();
    }
    context->restoreGState();
}
