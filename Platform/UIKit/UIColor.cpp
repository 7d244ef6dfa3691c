/*
 * Builds immutable shared colours and reads them back as RGB, hue or grey. The factories all end
 * in the constructor, which clamps the four components to 0 to 1, so the getters and the mixer can
 * rely on that range. HSB input is converted to RGB on creation, and HSB output is computed from
 * the stored RGB. With a pattern image set, getRed, getHue and getWhite return false and leave
 * their outputs unwritten.
 */
#include "UIKit/UIColor.hpp"

#include <algorithm>
#include <cmath>

namespace {
// NaN is tested first because std::clamp would hand it back unchanged; here it becomes 0.
CGFloat clamp01(CGFloat v) {
    return std::isnan(v) ? 0 : std::clamp(v, 0.0, 1.0);
}
}  // namespace

UIColor::UIColor(CGFloat r, CGFloat g, CGFloat b, CGFloat a, UIImagePtr pattern)
    : r_(clamp01(r)), g_(clamp01(g)), b_(clamp01(b)), a_(clamp01(a)), pattern_(std::move(pattern)) {}

UIColorPtr UIColor::colorWithRed(CGFloat red, CGFloat green, CGFloat blue, CGFloat alpha) {
    return std::make_shared<const UIColor>(red, green, blue, alpha);
}

UIColorPtr UIColor::colorWithWhite(CGFloat white, CGFloat alpha) {
    return colorWithRed(white, white, white, alpha);
}

// Hue wraps at 1 and negatives become 0. The circle is cut into six sectors: i picks the sector
// and f is the position in it, while p is the lowest channel, q falls and t rises across the
// sector. Hue 0.5 at full saturation and brightness gives h = 3, i = 3, f = 0, p = 0 and q = 1,
// hence (0, 1, 1), cyan.
UIColorPtr UIColor::colorWithHue(CGFloat hue, CGFloat saturation, CGFloat brightness, CGFloat alpha) {
    const CGFloat h = std::fmod(std::fmax(hue, 0.0), 1.0) * 6, s = clamp01(saturation),
                  v = clamp01(brightness);
    const int i = int(std::floor(h)) % 6;
    const CGFloat f = h - std::floor(h), p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
    switch (i) {
        case 0:
            return colorWithRed(v, t, p, alpha);
        case 1:
            return colorWithRed(q, v, p, alpha);
        case 2:
            return colorWithRed(p, v, t, alpha);
        case 3:
            return colorWithRed(p, q, v, alpha);
        case 4:
            return colorWithRed(t, p, v, alpha);
        default:
            return colorWithRed(v, p, q, alpha);
    }
}

UIColorPtr UIColor::colorWithPatternImage(UIImagePtr image) {
    return std::make_shared<const UIColor>(0, 0, 0, 1, std::move(image));
}

// The function-local static builds the colour on the first call; later calls share that object.
#define WP_NAMED_COLOR(name, r, g, b, a)                                             \
    UIColorPtr UIColor::name() {                                                     \
        static const UIColorPtr color = std::make_shared<const UIColor>(r, g, b, a); \
        return color;                                                                \
    }
WP_NAMED_COLOR(clearColor, 0, 0, 0, 0)
WP_NAMED_COLOR(blackColor, 0, 0, 0, 1)
WP_NAMED_COLOR(whiteColor, 1, 1, 1, 1)
WP_NAMED_COLOR(grayColor, 0.5, 0.5, 0.5, 1)
WP_NAMED_COLOR(lightGrayColor, 2.0 / 3, 2.0 / 3, 2.0 / 3, 1)
WP_NAMED_COLOR(darkGrayColor, 1.0 / 3, 1.0 / 3, 1.0 / 3, 1)
WP_NAMED_COLOR(redColor, 1, 0, 0, 1)
WP_NAMED_COLOR(greenColor, 0, 1, 0, 1)
WP_NAMED_COLOR(blueColor, 0, 0, 1, 1)
WP_NAMED_COLOR(yellowColor, 1, 1, 0, 1)
WP_NAMED_COLOR(orangeColor, 1, 0.5, 0, 1)
WP_NAMED_COLOR(cyanColor, 0, 1, 1, 1)
WP_NAMED_COLOR(magentaColor, 1, 0, 1, 1)
WP_NAMED_COLOR(purpleColor, 0.5, 0, 0.5, 1)
WP_NAMED_COLOR(brownColor, 0.6, 0.4, 0.2, 1)
#undef WP_NAMED_COLOR

UIColorPtr UIColor::colorWithAlphaComponent(CGFloat alpha) const {
    return std::make_shared<const UIColor>(r_, g_, b_, alpha, pattern_);
}

bool UIColor::getRed(CGFloat* red, CGFloat* green, CGFloat* blue, CGFloat* alpha) const {
    if (pattern_) return false;
    if (red) *red = r_;
    if (green) *green = g_;
    if (blue) *blue = b_;
    if (alpha) *alpha = a_;
    return true;
}

bool UIColor::getHue(CGFloat* hue, CGFloat* saturation, CGFloat* brightness, CGFloat* alpha) const {
    if (pattern_) return false;
    const CGFloat mx = std::max({r_, g_, b_}), mn = std::min({r_, g_, b_}), d = mx - mn;
    CGFloat h = 0;
    // A grey has d = 0 and keeps hue 0, which also avoids dividing by zero.
    if (d > 0) {
        if (mx == r_)
            h = std::fmod((g_ - b_) / d, 6.0);
        else if (mx == g_)
            h = (b_ - r_) / d + 2;
        else
            h = (r_ - g_) / d + 4;
        h /= 6;
        // Magenta (1, 0, 1) gives (0 - 1) / 1 = -1, then -1/6, and wraps to 5/6.
        if (h < 0) h += 1;
    }
    if (hue) *hue = h;
    if (saturation) *saturation = mx > 0 ? d / mx : 0;
    if (brightness) *brightness = mx;
    if (alpha) *alpha = a_;
    return true;
}

bool UIColor::getWhite(CGFloat* white, CGFloat* alpha) const {
    if (pattern_) return false;
    // The weights add up to 1, so a grey returns its own level.
    if (white) *white = 0.299 * r_ + 0.587 * g_ + 0.114 * b_;
    if (alpha) *alpha = a_;
    return true;
}

bool UIColor::isEqual(const UIColor& o) const {
    return r_ == o.r_ && g_ == o.g_ && b_ == o.b_ && a_ == o.a_ && pattern_ == o.pattern_;
}

// Patterns mix by their stored components and are not carried over. From null to opaque red at t =
// 0.5, alpha is 0.5 and red is 0.5 / 0.5 = 1: full red at half strength.
UIColorPtr UIColorInterpolate(const UIColorPtr& a, const UIColorPtr& b, CGFloat t) {
    const UIColor clear(0, 0, 0, 0);
    const UIColor& x = a ? *a : clear;
    const UIColor& y = b ? *b : clear;
    auto mix = [t](CGFloat p, CGFloat q) { return p + (q - p) * t; };
    // Mixing premultiplied values keeps a fade from clear free of a dark fringe.
    const CGFloat alpha = mix(x.alpha(), y.alpha());
    // Fully clear results stop here, since the division below needs a nonzero alpha.
    if (alpha <= 0) return UIColor::colorWithRed(0, 0, 0, 0);
    return UIColor::colorWithRed(mix(x.red() * x.alpha(), y.red() * y.alpha()) / alpha,
                                 mix(x.green() * x.alpha(), y.green() * y.alpha()) / alpha,
                                 mix(x.blue() * x.alpha(), y.blue() * y.alpha()) / alpha, alpha);
}
