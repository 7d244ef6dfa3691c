/*
 * Reads, writes and does arithmetic on the layer values that animations name by key path. A path
 * string is resolved to an enum value once, and that value then selects the field of a
 * CALayerState to read into a variant or to write from one. Interpolating, adding and subtracting
 * work on the variants alone and know nothing of layers. Paths that name one part of a transform
 * go through decompose and compose, so writing one part keeps the others, while any shear is lost.
 */
#include "UIKit/CAPropertyAnimation.hpp"

#include <cmath>
#include <map>

namespace {
// A transform as scale, then rotation, then translation (no shear, as the animations make them).
struct Parts {
    // The defaults describe the identity transform; rotation is in radians.
    double sx = 1, sy = 1, rotation = 0, tx = 0, ty = 0;
};

// Reverses compose: (a, b) is the rotated x axis, so its length is the x scale and its angle the
// rotation. When that length is 0 there is no angle to read, so rotation is 0 and sy falls back to
// the plain length of (c, d).
Parts decompose(const CGAffineTransform& t) {
    Parts p;
    p.sx = std::hypot(t.a, t.b);
    p.rotation = p.sx > 0 ? std::atan2(t.b, t.a) : 0;
    // Dividing the determinant by sx keeps the sign of a mirrored transform, which ends up in sy
    // because sx is a length. A horizontal flip (a = -1, d = 1) becomes sx = 1, sy = -1 and a
    // rotation of pi, and compose turns these back into the same matrix.
    p.sy = p.sx > 0 ? (t.a * t.d - t.b * t.c) / p.sx : std::hypot(t.c, t.d);
    p.tx = t.tx;
    p.ty = t.ty;
    return p;
}

// The translation is copied as it is because it is applied last, so scale and rotation do not
// affect it. The signs here must stay matched to those decompose assumes.
CGAffineTransform compose(const Parts& p) {
    const double c = std::cos(p.rotation), s = std::sin(p.rotation);
    return {p.sx * c, p.sx * s, -p.sy * s, p.sy * c, p.tx, p.ty};
}

double lerp(double a, double b, double t) {
    return a + (b - a) * t;
}

// Gives null when the variant holds another kind, which is how the callers below test for a kind.
template <class T>
const T* as(const CAAnimationValue& v) {
    return std::get_if<T>(&v);
}

// Applies a binary operation to two values of the same kind; a mismatch keeps a.
template <class Op>
CAAnimationValue combine(const CAAnimationValue& a, const CAAnimationValue& b, Op op) {
    // The dereferences of b further down rely on this check, since they do not test the pointer
    // themselves.
    if (a.index() != b.index()) return a;
    if (auto x = as<double>(a)) return op(*x, *as<double>(b));
    if (auto x = as<CGPoint>(a)) {
        auto y = *as<CGPoint>(b);
        return CGPoint{op(x->x, y.x), op(x->y, y.y)};
    }
    if (auto x = as<CGSize>(a)) {
        auto y = *as<CGSize>(b);
        return CGSize{op(x->width, y.width), op(x->height, y.height)};
    }
    if (auto x = as<CGRect>(a)) {
        auto y = *as<CGRect>(b);
        return CGRect{{op(x->origin.x, y.origin.x), op(x->origin.y, y.origin.y)},
                      {op(x->size.width, y.size.width), op(x->size.height, y.size.height)}};
    }
    // Only interpolation gets here with two transforms, as adding and subtracting concatenate them
    // instead. Blending matrix entries would shrink a layer in mid-turn: halfway from identity to
    // a quarter turn, (a, b) would be (0.5, 0.5), a scale of about 0.71, while blending the parts
    // gives scale 1 at 45 degrees.
    if (auto x = as<CGAffineTransform>(a)) {
        const Parts p = decompose(*x), q = decompose(*as<CGAffineTransform>(b));
        return compose(
            {op(p.sx, q.sx), op(p.sy, q.sy), op(p.rotation, q.rotation), op(p.tx, q.tx), op(p.ty, q.ty)});
    }
    return a;  // colours do not add
}
}  // namespace

// The match is exact, including case. "transform.rotation" and "transform.rotation.z" share one
// value because a flat transform turns only about z.
CAKeyPath CAKeyPathNamed(const std::string& keyPath) {
    static const std::map<std::string, CAKeyPath> names = {
        {"position", CAKeyPath::Position},
        {"position.x", CAKeyPath::PositionX},
        {"position.y", CAKeyPath::PositionY},
        {"bounds", CAKeyPath::Bounds},
        {"bounds.size", CAKeyPath::BoundsSize},
        {"bounds.size.width", CAKeyPath::BoundsSizeWidth},
        {"bounds.size.height", CAKeyPath::BoundsSizeHeight},
        {"bounds.origin", CAKeyPath::BoundsOrigin},
        {"frame", CAKeyPath::Frame},
        {"anchorPoint", CAKeyPath::AnchorPoint},
        {"transform", CAKeyPath::Transform},
        {"transform.scale", CAKeyPath::TransformScale},
        {"transform.scale.x", CAKeyPath::TransformScaleX},
        {"transform.scale.y", CAKeyPath::TransformScaleY},
        {"transform.rotation", CAKeyPath::TransformRotation},
        {"transform.rotation.z", CAKeyPath::TransformRotation},
        {"transform.translation", CAKeyPath::TransformTranslation},
        {"transform.translation.x", CAKeyPath::TransformTranslationX},
        {"transform.translation.y", CAKeyPath::TransformTranslationY},
        {"opacity", CAKeyPath::Opacity},
        {"backgroundColor", CAKeyPath::BackgroundColor},
        {"cornerRadius", CAKeyPath::CornerRadius},
        {"borderWidth", CAKeyPath::BorderWidth},
        {"borderColor", CAKeyPath::BorderColor},
        {"shadowColor", CAKeyPath::ShadowColor},
        {"shadowOpacity", CAKeyPath::ShadowOpacity},
        {"shadowOffset", CAKeyPath::ShadowOffset},
        {"shadowRadius", CAKeyPath::ShadowRadius},
    };
    auto it = names.find(keyPath);
    return it == names.end() ? CAKeyPath::Unknown : it->second;
}

// The kind returned for a path is the kind the setter expects for it, so a value read here can be
// blended and written back. An unknown path gives the number 0, which the setter ignores.
CAAnimationValue CAAnimationValueForKeyPath(const CALayerState& s, CAKeyPath path) {
    const Parts parts = decompose(s.transform);
    switch (path) {
        case CAKeyPath::Unknown:
            return 0.0;
        case CAKeyPath::Position:
            return s.position;
        case CAKeyPath::PositionX:
            return s.position.x;
        case CAKeyPath::PositionY:
            return s.position.y;
        case CAKeyPath::Bounds:
            return s.bounds;
        case CAKeyPath::BoundsSize:
            return s.bounds.size;
        case CAKeyPath::BoundsSizeWidth:
            return s.bounds.size.width;
        case CAKeyPath::BoundsSizeHeight:
            return s.bounds.size.height;
        case CAKeyPath::BoundsOrigin:
            return s.bounds.origin;
        case CAKeyPath::Frame:
            return s.frame();
        case CAKeyPath::AnchorPoint:
            return s.anchorPoint;
        case CAKeyPath::Transform:
            return s.transform;
        // Two different scales are reported as their mean: 2 and 1 read as 1.5. Writing 1.5 back
        // sets both axes to 1.5, so the round trip is exact only for equal scales.
        case CAKeyPath::TransformScale:
            return (parts.sx + parts.sy) / 2;
        case CAKeyPath::TransformScaleX:
            return parts.sx;
        case CAKeyPath::TransformScaleY:
            return parts.sy;
        case CAKeyPath::TransformRotation:
            return parts.rotation;
        case CAKeyPath::TransformTranslation:
            return CGSize{parts.tx, parts.ty};
        case CAKeyPath::TransformTranslationX:
            return parts.tx;
        case CAKeyPath::TransformTranslationY:
            return parts.ty;
        case CAKeyPath::Opacity:
            return s.opacity;
        case CAKeyPath::BackgroundColor:
            return s.backgroundColor;
        case CAKeyPath::CornerRadius:
            return s.cornerRadius;
        case CAKeyPath::BorderWidth:
            return s.borderWidth;
        case CAKeyPath::BorderColor:
            return s.borderColor;
        case CAKeyPath::ShadowColor:
            return s.shadowColor;
        case CAKeyPath::ShadowOpacity:
            return s.shadowOpacity;
        case CAKeyPath::ShadowOffset:
            return s.shadowOffset;
        case CAKeyPath::ShadowRadius:
            return s.shadowRadius;
    }
    return 0.0;
}

// At most one of these pointers is set, and each case tests the one it needs, so a value of the
// wrong kind leaves the state unchanged. A colour value may itself hold a null pointer, which is
// stored and clears the colour.
void CAAnimationSetValueForKeyPath(CALayerState& s, CAKeyPath path, const CAAnimationValue& v) {
    const double* number = as<double>(v);
    const CGPoint* point = as<CGPoint>(v);
    const CGSize* size = as<CGSize>(v);
    const CGRect* rect = as<CGRect>(v);
    const UIColorPtr* color = as<UIColorPtr>(v);
    // Changes one part of the transform in place: the matrix is split, the callback edits the
    // parts, and the matrix is rebuilt from them.
    auto setParts = [&](auto change) {
        Parts p = decompose(s.transform);
        change(p);
        s.transform = compose(p);
    };
    switch (path) {
        case CAKeyPath::Unknown:
            break;
        case CAKeyPath::Position:
            if (point) s.position = *point;
            break;
        case CAKeyPath::PositionX:
            if (number) s.position.x = *number;
            break;
        case CAKeyPath::PositionY:
            if (number) s.position.y = *number;
            break;
        case CAKeyPath::Bounds:
            if (rect) s.bounds = *rect;
            break;
        case CAKeyPath::BoundsSize:
            if (size) s.bounds.size = *size;
            break;
        case CAKeyPath::BoundsSizeWidth:
            if (number) s.bounds.size.width = *number;
            break;
        case CAKeyPath::BoundsSizeHeight:
            if (number) s.bounds.size.height = *number;
            break;
        case CAKeyPath::BoundsOrigin:
            if (point) s.bounds.origin = *point;
            break;
        case CAKeyPath::Frame:
            // A frame animates the bounds' size and the position, as setting a layer's frame does.
            if (rect) {
                // The origin of the bounds is kept, so a scrolled layer stays scrolled. With the
                // anchor at (0.5, 0.5), a frame at (10, 20) of size 100 x 50 gives position (60,
                // 45). The transform plays no part in this calculation.
                s.bounds.size = rect->size;
                s.position = {rect->origin.x + s.anchorPoint.x * rect->size.width,
                              rect->origin.y + s.anchorPoint.y * rect->size.height};
            }
            break;
        case CAKeyPath::AnchorPoint:
            if (point) s.anchorPoint = *point;
            break;
        case CAKeyPath::Transform:
            if (auto t = as<CGAffineTransform>(v)) s.transform = *t;
            break;
        case CAKeyPath::TransformScale:
            if (number) setParts([&](Parts& p) { p.sx = p.sy = *number; });
            break;
        case CAKeyPath::TransformScaleX:
            if (number) setParts([&](Parts& p) { p.sx = *number; });
            break;
        case CAKeyPath::TransformScaleY:
            if (number) setParts([&](Parts& p) { p.sy = *number; });
            break;
        case CAKeyPath::TransformRotation:
            if (number) setParts([&](Parts& p) { p.rotation = *number; });
            break;
        // Reading this path gives a size, but a point is accepted as well, with x and y as the
        // offsets.
        case CAKeyPath::TransformTranslation:
            if (size)
                setParts([&](Parts& p) { p.tx = size->width, p.ty = size->height; });
            else if (point)
                setParts([&](Parts& p) { p.tx = point->x, p.ty = point->y; });
            break;
        case CAKeyPath::TransformTranslationX:
            if (number) setParts([&](Parts& p) { p.tx = *number; });
            break;
        case CAKeyPath::TransformTranslationY:
            if (number) setParts([&](Parts& p) { p.ty = *number; });
            break;
        case CAKeyPath::Opacity:
            if (number) s.opacity = *number;
            break;
        case CAKeyPath::BackgroundColor:
            if (color) s.backgroundColor = *color;
            break;
        case CAKeyPath::CornerRadius:
            if (number) s.cornerRadius = *number;
            break;
        case CAKeyPath::BorderWidth:
            if (number) s.borderWidth = *number;
            break;
        case CAKeyPath::BorderColor:
            if (color) s.borderColor = *color;
            break;
        case CAKeyPath::ShadowColor:
            if (color) s.shadowColor = *color;
            break;
        case CAKeyPath::ShadowOpacity:
            if (number) s.shadowOpacity = *number;
            break;
        case CAKeyPath::ShadowOffset:
            if (size) s.shadowOffset = *size;
            break;
        case CAKeyPath::ShadowRadius:
            if (number) s.shadowRadius = *number;
            break;
    }
}

// Colours come first because one colour is enough to choose this branch: a side that is not a
// colour is passed on as null.
CAAnimationValue CAAnimationValueInterpolate(const CAAnimationValue& a, const CAAnimationValue& b, double t) {
    if (auto x = as<UIColorPtr>(a)) {
        auto y = as<UIColorPtr>(b);
        return UIColorInterpolate(*x, y ? *y : nullptr, t);
    }
    if (auto x = as<UIColorPtr>(b)) return UIColorInterpolate(nullptr, *x, t);
    // Values of different kinds cannot be blended, so the result jumps from a to b at the halfway
    // point.
    if (a.index() != b.index()) return t < 0.5 ? a : b;
    // t is not clamped here, so a pacing curve that overshoots carries numbers past the end: from
    // 0 to 10 at t = 1.2 gives 12.
    return combine(a, b, [t](double p, double q) { return lerp(p, q, t); });
}

// Transforms are combined by applying a and then b, so scales multiply: 2 and 3 give 6, and adding
// the identity changes nothing, whereas summing the parts would turn two identities into a scale
// of 2. Other kinds add per component; two colours, or values of different kinds, give a back.
CAAnimationValue CAAnimationValueAdd(const CAAnimationValue& a, const CAAnimationValue& b) {
    if (auto x = as<CGAffineTransform>(a); x && as<CGAffineTransform>(b))
        return CGAffineTransformConcat(*x, *as<CGAffineTransform>(b));
    return combine(a, b, [](double p, double q) { return p + q; });
}

// For transforms this is a followed by the inverse of b, so adding b to the result gives a again
// when b can be inverted. The order matters: the difference has to be the first argument of that
// addition.
CAAnimationValue CAAnimationValueSubtract(const CAAnimationValue& a, const CAAnimationValue& b) {
    if (auto x = as<CGAffineTransform>(a); x && as<CGAffineTransform>(b))
        return CGAffineTransformConcat(*x, CGAffineTransformInvert(*as<CGAffineTransform>(b)));
    return combine(a, b, [](double p, double q) { return p - q; });
}

CAPropertyAnimation::CAPropertyAnimation(std::string keyPath) {
    setKeyPath(std::move(keyPath));
}

// The string and its enum value change only together here, and the constructor goes through this
// method too, so path() always matches keyPath().
void CAPropertyAnimation::setKeyPath(std::string keyPath) {
    keyPath_ = std::move(keyPath);
    // Looks up the member, since the parameter has just been moved from.
    path_ = CAKeyPathNamed(keyPath_);
}
