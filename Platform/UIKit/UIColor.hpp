#pragma once
// UIColor: an sRGB colour with alpha, or a pattern of an image. Colours are immutable and shared;
// a null UIColorPtr is the platform's nil (nothing drawn).

#include <memory>

#include "Foundation/CGGeometry.hpp"
#include "Graphics/UIImage.hpp"

class UIColor;
using UIColorPtr = std::shared_ptr<const UIColor>;

class UIColor {
public:
    static UIColorPtr colorWithRed(CGFloat red, CGFloat green, CGFloat blue, CGFloat alpha);
    static UIColorPtr colorWithWhite(CGFloat white, CGFloat alpha);
    static UIColorPtr colorWithHue(CGFloat hue, CGFloat saturation, CGFloat brightness, CGFloat alpha);
    static UIColorPtr colorWithPatternImage(UIImagePtr image);

    static UIColorPtr clearColor();
    static UIColorPtr blackColor();
    static UIColorPtr whiteColor();
    static UIColorPtr grayColor();
    static UIColorPtr lightGrayColor();
    static UIColorPtr darkGrayColor();
    static UIColorPtr redColor();
    static UIColorPtr greenColor();
    static UIColorPtr blueColor();
    static UIColorPtr yellowColor();
    static UIColorPtr orangeColor();
    static UIColorPtr cyanColor();
    static UIColorPtr magentaColor();
    static UIColorPtr purpleColor();
    static UIColorPtr brownColor();

    UIColorPtr colorWithAlphaComponent(CGFloat alpha) const;

    // False for a pattern colour, as the platform's getters.
    bool getRed(CGFloat* red, CGFloat* green, CGFloat* blue, CGFloat* alpha) const;
    bool getHue(CGFloat* hue, CGFloat* saturation, CGFloat* brightness, CGFloat* alpha) const;
    bool getWhite(CGFloat* white, CGFloat* alpha) const;

    CGFloat red() const { return r_; }
    CGFloat green() const { return g_; }
    CGFloat blue() const { return b_; }
    CGFloat alpha() const { return a_; }
    const UIImagePtr& patternImage() const { return pattern_; }
    // The colour for drawing (a pattern colour gives its placeholder black).
    CGColor cgColor() const { return {r_, g_, b_, a_}; }
    bool isEqual(const UIColor& other) const;

    UIColor(CGFloat r, CGFloat g, CGFloat b, CGFloat a, UIImagePtr pattern = nullptr);

private:
    CGFloat r_, g_, b_, a_;
    UIImagePtr pattern_;
};

// Two colours mixed at t (0 gives a, 1 gives b); a null colour counts as clear. Used by animations.
UIColorPtr UIColorInterpolate(const UIColorPtr& a, const UIColorPtr& b, CGFloat t);
