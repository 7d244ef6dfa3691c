/*
 * Supplies points, sizes, rectangles, insets and affine transforms as plain values, with free
 * functions that return new values instead of changing their arguments. Rectangle tests and
 * combinations read edges through the CGRectGetMin and CGRectGetMax functions, so a rectangle with
 * a negative width or height still counts as the area it covers. Scaling, translating and rotating
 * a transform all go through CGAffineTransformConcat, which fixes the order in which steps apply.
 */
#pragma once
// Geometry and scalar types with the platform's names: plain value types.

#include <cmath>

using CGFloat = double;
using NSInteger = long;
using NSUInteger = unsigned long;

struct CGPoint {
    CGFloat x = 0, y = 0;
    // Equality here and in the types below is exact, member by member, with no tolerance for
    // rounding.
    bool operator==(const CGPoint&) const = default;
};

struct CGSize {
    CGFloat width = 0, height = 0;
    bool operator==(const CGSize&) const = default;
};

struct CGRect {
    CGPoint origin;
    CGSize size;
    bool operator==(const CGRect&) const = default;
};

struct UIEdgeInsets {
    // The order is top, left, bottom, right, so the vertical inset comes first, unlike the x-first
    // order of points and rectangles. Brace initialisers depend on it.
    CGFloat top = 0, left = 0, bottom = 0, right = 0;
    bool operator==(const UIEdgeInsets&) const = default;
};

inline constexpr CGPoint CGPointZero{};
inline constexpr CGSize CGSizeZero{};
inline constexpr CGRect CGRectZero{};
inline constexpr UIEdgeInsets UIEdgeInsetsZero{};

inline CGPoint CGPointMake(CGFloat x, CGFloat y) {
    return {x, y};
}
inline CGSize CGSizeMake(CGFloat w, CGFloat h) {
    return {w, h};
}
inline CGRect CGRectMake(CGFloat x, CGFloat y, CGFloat w, CGFloat h) {
    return {{x, y}, {w, h}};
}
inline UIEdgeInsets UIEdgeInsetsMake(CGFloat t, CGFloat l, CGFloat b, CGFloat r) {
    return {t, l, b, r};
}

// std::fmin and std::fmax, inline: a NaN operand yields the other one. (The library calls cost more
// than the rectangle arithmetic around them in the renderer's walks.)
inline CGFloat cgFmin(CGFloat a, CGFloat b) { return (a < b || b != b) ? a : b; }
inline CGFloat cgFmax(CGFloat a, CGFloat b) { return (a > b || b != b) ? a : b; }

// Taking the smaller of both ends handles negative sizes: origin 10 with width -4 has its minimum
// at 6 and its maximum at 10.
inline CGFloat CGRectGetMinX(const CGRect& r) {
    return cgFmin(r.origin.x, r.origin.x + r.size.width);
}
inline CGFloat CGRectGetMinY(const CGRect& r) {
    return cgFmin(r.origin.y, r.origin.y + r.size.height);
}
inline CGFloat CGRectGetMaxX(const CGRect& r) {
    return cgFmax(r.origin.x, r.origin.x + r.size.width);
}
inline CGFloat CGRectGetMaxY(const CGRect& r) {
    return cgFmax(r.origin.y, r.origin.y + r.size.height);
}
// Needs no minimum or maximum, since half a signed width leads to the middle from either end: 10
// with width -4 gives 8.
inline CGFloat CGRectGetMidX(const CGRect& r) {
    return r.origin.x + r.size.width / 2;
}
inline CGFloat CGRectGetMidY(const CGRect& r) {
    return r.origin.y + r.size.height / 2;
}
inline CGFloat CGRectGetWidth(const CGRect& r) {
    return std::fabs(r.size.width);
}
inline CGFloat CGRectGetHeight(const CGRect& r) {
    return std::fabs(r.size.height);
}

// Affine transforms with the platform's matrix layout: x' = a*x + c*y + tx, y' = b*x + d*y + ty.
struct CGAffineTransform {
    // The defaults form the identity, so a value-initialised transform leaves points where they
    // are.
    CGFloat a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
    bool operator==(const CGAffineTransform&) const = default;
};

inline constexpr CGAffineTransform CGAffineTransformIdentity{};

inline CGAffineTransform CGAffineTransformMake(CGFloat a, CGFloat b, CGFloat c, CGFloat d, CGFloat tx,
                                               CGFloat ty) {
    return {a, b, c, d, tx, ty};
}
inline CGAffineTransform CGAffineTransformMakeScale(CGFloat sx, CGFloat sy) {
    return {sx, 0, 0, sy, 0, 0};
}
inline CGAffineTransform CGAffineTransformMakeTranslation(CGFloat tx, CGFloat ty) {
    return {1, 0, 0, 1, tx, ty};
}
// The angle is in radians. A positive one turns the x axis towards the y axis, which looks
// clockwise where y grows downwards.
inline CGAffineTransform CGAffineTransformMakeRotation(CGFloat angle) {
    const CGFloat c = std::cos(angle), s = std::sin(angle);
    return {c, s, -s, c, 0, 0};
}
// t1 then t2.
inline CGAffineTransform CGAffineTransformConcat(const CGAffineTransform& t1, const CGAffineTransform& t2) {
    // The translation of t1 passes through t2 as well, so swapping the arguments generally gives
    // another result.
    return {t1.a * t2.a + t1.b * t2.c,           t1.a * t2.b + t1.b * t2.d,
            t1.c * t2.a + t1.d * t2.c,           t1.c * t2.b + t1.d * t2.d,
            t1.tx * t2.a + t1.ty * t2.c + t2.tx, t1.tx * t2.b + t1.ty * t2.d + t2.ty};
}
// The new step is put before t, as in the two functions below: it acts in t's own coordinates.
// Translating a scale of 2 by 5 therefore gives tx = 10, not 5.
inline CGAffineTransform CGAffineTransformScale(const CGAffineTransform& t, CGFloat sx, CGFloat sy) {
    return CGAffineTransformConcat(CGAffineTransformMakeScale(sx, sy), t);
}
inline CGAffineTransform CGAffineTransformTranslate(const CGAffineTransform& t, CGFloat tx, CGFloat ty) {
    return CGAffineTransformConcat(CGAffineTransformMakeTranslation(tx, ty), t);
}
inline CGAffineTransform CGAffineTransformRotate(const CGAffineTransform& t, CGFloat angle) {
    return CGAffineTransformConcat(CGAffineTransformMakeRotation(angle), t);
}
// An exact comparison: a rotation by a full turn computed in floating point may miss the identity
// by a rounding error.
inline bool CGAffineTransformIsIdentity(const CGAffineTransform& t) {
    return t == CGAffineTransformIdentity;
}
inline CGAffineTransform CGAffineTransformInvert(const CGAffineTransform& t) {
    // For a scale of 2 with tx = 10 the determinant is 4, and the inverse has a = 0.5 and tx = -20
    // / 4 = -5. A point at x = 3 goes to 16 and comes back as 0.5 * 16 - 5 = 3.
    const CGFloat det = t.a * t.d - t.b * t.c;
    if (det == 0) return t;  // the platform returns a non-invertible transform unchanged
    return {t.d / det,
            -t.b / det,
            -t.c / det,
            t.a / det,
            (t.c * t.ty - t.d * t.tx) / det,
            (t.b * t.tx - t.a * t.ty) / det};
}
inline CGPoint CGPointApplyAffineTransform(const CGPoint& p, const CGAffineTransform& t) {
    return {t.a * p.x + t.c * p.y + t.tx, t.b * p.x + t.d * p.y + t.ty};
}
// A size has no position, so the translation is left out. The result may be negative: a quarter
// turn makes 10 by 20 into about -20 by 10.
inline CGSize CGSizeApplyAffineTransform(const CGSize& s, const CGAffineTransform& t) {
    return {t.a * s.width + t.c * s.height, t.b * s.width + t.d * s.height};
}
// The smallest rectangle holding the transformed corners.
inline CGRect CGRectApplyAffineTransform(const CGRect& r, const CGAffineTransform& t) {
    // All four corners are needed, because after a rotation any of them may be the outermost. A
    // quarter turn of a 10 by 20 rectangle at the origin gives about x = -20, y = 0, width 20,
    // height 10.
    const CGPoint p[4] = {CGPointApplyAffineTransform({CGRectGetMinX(r), CGRectGetMinY(r)}, t),
                          CGPointApplyAffineTransform({CGRectGetMaxX(r), CGRectGetMinY(r)}, t),
                          CGPointApplyAffineTransform({CGRectGetMinX(r), CGRectGetMaxY(r)}, t),
                          CGPointApplyAffineTransform({CGRectGetMaxX(r), CGRectGetMaxY(r)}, t)};
    CGFloat minX = p[0].x, maxX = p[0].x, minY = p[0].y, maxY = p[0].y;
    for (const auto& q : p) {
        minX = cgFmin(minX, q.x);
        maxX = cgFmax(maxX, q.x);
        minY = cgFmin(minY, q.y);
        maxY = cgFmax(maxY, q.y);
    }
    return {{minX, minY}, {maxX - minX, maxY - minY}};
}

// Tests for a side of exactly zero; a negative size is not empty.
inline bool CGRectIsEmpty(const CGRect& r) {
    return r.size.width == 0 || r.size.height == 0;
}
// The lower edges belong to the rectangle and the upper ones do not, so a point on the border
// between two adjoining rectangles lies in just one of them.
inline bool CGRectContainsPoint(const CGRect& r, const CGPoint& p) {
    return p.x >= CGRectGetMinX(r) && p.x < CGRectGetMaxX(r) && p.y >= CGRectGetMinY(r) &&
           p.y < CGRectGetMaxY(r);
}
// Strict comparisons mean that rectangles that merely touch do not intersect. A zero-width
// rectangle strictly inside another does pass this test, although CGRectIntersection then gives
// CGRectZero.
inline bool CGRectIntersectsRect(const CGRect& a, const CGRect& b) {
    return CGRectGetMinX(a) < CGRectGetMaxX(b) && CGRectGetMinX(b) < CGRectGetMaxX(a) &&
           CGRectGetMinY(a) < CGRectGetMaxY(b) && CGRectGetMinY(b) < CGRectGetMaxY(a);
}
inline CGRect CGRectIntersection(const CGRect& a, const CGRect& b) {
    // The overlap runs from the larger minimum to the smaller maximum: spans 0 to 10 and 6 to 20
    // give 6 to 10.
    const CGFloat x0 = cgFmax(CGRectGetMinX(a), CGRectGetMinX(b)),
                  y0 = cgFmax(CGRectGetMinY(a), CGRectGetMinY(b));
    const CGFloat x1 = cgFmin(CGRectGetMaxX(a), CGRectGetMaxX(b)),
                  y1 = cgFmin(CGRectGetMaxY(a), CGRectGetMaxY(b));
    if (x1 <= x0 || y1 <= y0)
        return CGRectZero;  // the platform gives CGRectNull; callers here test emptiness
    return {{x0, y0}, {x1 - x0, y1 - y0}};
}
inline CGRect CGRectUnion(const CGRect& a, const CGRect& b) {
    // Empty operands are skipped; otherwise a CGRectZero used as a starting value would stretch
    // the union to the origin.
    if (CGRectIsEmpty(a)) return b;
    if (CGRectIsEmpty(b)) return a;
    const CGFloat x0 = cgFmin(CGRectGetMinX(a), CGRectGetMinX(b)),
                  y0 = cgFmin(CGRectGetMinY(a), CGRectGetMinY(b));
    const CGFloat x1 = cgFmax(CGRectGetMaxX(a), CGRectGetMaxX(b)),
                  y1 = cgFmax(CGRectGetMaxY(a), CGRectGetMaxY(b));
    return {{x0, y0}, {x1 - x0, y1 - y0}};
}
// Negative amounts enlarge the rectangle. Too large an inset is not clamped: a width of 10 from x
// = 0 with dx = 6 gives origin 6 and width -2, which the edge functions read as 4 to 6.
inline CGRect CGRectInset(const CGRect& r, CGFloat dx, CGFloat dy) {
    return {{r.origin.x + dx, r.origin.y + dy}, {r.size.width - 2 * dx, r.size.height - 2 * dy}};
}
inline CGRect CGRectOffset(const CGRect& r, CGFloat dx, CGFloat dy) {
    return {{r.origin.x + dx, r.origin.y + dy}, r.size};
}
// As with CGRectInset, insets larger than the rectangle leave a negative size rather than an empty
// one.
inline CGRect UIEdgeInsetsInsetRect(const CGRect& r, const UIEdgeInsets& i) {
    return {{r.origin.x + i.left, r.origin.y + i.top},
            {r.size.width - i.left - i.right, r.size.height - i.top - i.bottom}};
}
