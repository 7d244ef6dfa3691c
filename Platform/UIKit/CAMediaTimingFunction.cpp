/*
 * Turns a fraction of an animation's time into progress along a cubic Bézier curve. The curve
 * gives both time x and progress y from a parameter s, so evaluate solves x(s) = t first and then
 * returns y(s). The named curves are built once and shared as const objects.
 */
#include "UIKit/CAMediaTimingFunction.hpp"

#include <algorithm>
#include <cmath>

namespace {
// One coordinate of the Bézier with end points 0 and 1.
CGFloat bezier(CGFloat p1, CGFloat p2, CGFloat s) {
    const CGFloat u = 1 - s;
    return 3 * u * u * s * p1 + 3 * u * s * s * p2 + s * s * s;
}
CGFloat bezierSlope(CGFloat p1, CGFloat p2, CGFloat s) {
    const CGFloat u = 1 - s;
    return 3 * u * u * p1 + 6 * u * s * (p2 - p1) + 3 * s * s * (1 - p2);
}
}  // namespace

// With both x values in 0...1, x(s) never decreases, which the bisection in evaluate relies on.
// The y values stay free so that progress can overshoot.
CAMediaTimingFunction::CAMediaTimingFunction(CGFloat c1x, CGFloat c1y, CGFloat c2x, CGFloat c2y)
    : c1x_(std::clamp(c1x, 0.0, 1.0)), c1y_(c1y), c2x_(std::clamp(c2x, 0.0, 1.0)), c2y_(c2y) {}

CAMediaTimingFunctionPtr CAMediaTimingFunction::functionWithName(const std::string& name) {
    static const auto linear = std::make_shared<const CAMediaTimingFunction>(0, 0, 1, 1);
    static const auto easeIn = std::make_shared<const CAMediaTimingFunction>(0.42, 0, 1, 1);
    static const auto easeOut = std::make_shared<const CAMediaTimingFunction>(0, 0, 0.58, 1);
    static const auto easeInOut = std::make_shared<const CAMediaTimingFunction>(0.42, 0, 0.58, 1);
    static const auto standard = std::make_shared<const CAMediaTimingFunction>(0.25, 0.1, 0.25, 1);
    if (name == kCAMediaTimingFunctionEaseIn) return easeIn;
    if (name == kCAMediaTimingFunctionEaseOut) return easeOut;
    if (name == kCAMediaTimingFunctionEaseInEaseOut) return easeInOut;
    if (name == kCAMediaTimingFunctionDefault) return standard;
    return linear;
}

CAMediaTimingFunctionPtr CAMediaTimingFunction::functionWithControlPoints(CGFloat c1x, CGFloat c1y,
                                                                          CGFloat c2x, CGFloat c2y) {
    return std::make_shared<const CAMediaTimingFunction>(c1x, c1y, c2x, c2y);
}

CGFloat CAMediaTimingFunction::evaluate(CGFloat t) const {
    t = std::clamp(t, 0.0, 1.0);
    if (c1x_ == c1y_ && c2x_ == c2y_) return t;  // the straight line
    // Solve x(s) = t: Newton's method, falling back to bisection where the slope is flat.
    CGFloat s = t;
    // For easeIn at t = 0.5, x(0.5) is 0.6575, so the error is 0.1575; the slope is 1.185 and the
    // next s is about 0.367.
    for (int i = 0; i < 8; ++i) {
        const CGFloat error = bezier(c1x_, c2x_, s) - t;
        if (std::fabs(error) < 1e-9) return bezier(c1y_, c2y_, s);
        const CGFloat slope = bezierSlope(c1x_, c2x_, s);
        if (std::fabs(slope) < 1e-6) break;
        s -= error / slope;
    }
    // x(0) = 0 and x(1) = 1 bracket the answer, so halving closes in on it without needing a
    // slope. The search starts again from t and drops whatever s Newton's method had reached.
    CGFloat lo = 0, hi = 1;
    s = t;
    for (int i = 0; i < 60; ++i) {
        const CGFloat x = bezier(c1x_, c2x_, s);
        if (std::fabs(x - t) < 1e-9) break;
        if (x < t)
            lo = s;
        else
            hi = s;
        s = (lo + hi) / 2;
    }
    return bezier(c1y_, c2y_, s);
}
