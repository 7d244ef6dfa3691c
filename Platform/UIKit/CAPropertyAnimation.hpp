#pragma once
// CAPropertyAnimation: an animation of one layer value named by a key path ("position", "opacity",
// "transform.scale"...), and the values such animations carry.

#include <string>
#include <variant>

#include "UIKit/CATimedAnimation.hpp"

// A value of an animatable layer property.
using CAAnimationValue = std::variant<double, CGPoint, CGSize, CGRect, CGAffineTransform, UIColorPtr>;

// The key paths that layers animate. Unknown paths animate nothing.
enum class CAKeyPath {
    Unknown,
    Position,
    PositionX,
    PositionY,
    Bounds,
    BoundsSize,
    BoundsSizeWidth,
    BoundsSizeHeight,
    BoundsOrigin,
    Frame,
    AnchorPoint,
    Transform,
    TransformScale,
    TransformScaleX,
    TransformScaleY,
    TransformRotation,
    TransformTranslation,
    TransformTranslationX,
    TransformTranslationY,
    Opacity,
    BackgroundColor,
    CornerRadius,
    BorderWidth,
    BorderColor,
    ShadowColor,
    ShadowOpacity,
    ShadowOffset,
    ShadowRadius,
};

CAKeyPath CAKeyPathNamed(const std::string& keyPath);
// The value at the key path of a layer state, and the state with a value set there (a value of the
// wrong kind is ignored).
CAAnimationValue CAAnimationValueForKeyPath(const CALayerState& state, CAKeyPath path);
void CAAnimationSetValueForKeyPath(CALayerState& state, CAKeyPath path, const CAAnimationValue& value);
// a + (b - a) * t, per component; transforms interpolate their scale, rotation and translation.
CAAnimationValue CAAnimationValueInterpolate(const CAAnimationValue& a, const CAAnimationValue& b, double t);
CAAnimationValue CAAnimationValueAdd(const CAAnimationValue& a, const CAAnimationValue& b);
CAAnimationValue CAAnimationValueSubtract(const CAAnimationValue& a, const CAAnimationValue& b);

class CAPropertyAnimation : public CATimedAnimation {
public:
    explicit CAPropertyAnimation(std::string keyPath = {});

    const std::string& keyPath() const { return keyPath_; }
    void setKeyPath(std::string keyPath);
    CAKeyPath path() const { return path_; }

private:
    std::string keyPath_;
    CAKeyPath path_ = CAKeyPath::Unknown;
};
