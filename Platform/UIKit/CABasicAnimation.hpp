#pragma once
// CABasicAnimation: one value animated between two points (from, to or by, as the platform combines
// them; a missing end is the layer's current value).

#include <memory>
#include <optional>

#include "UIKit/CAPropertyAnimation.hpp"

class CABasicAnimation;
using CABasicAnimationPtr = std::shared_ptr<CABasicAnimation>;

class CABasicAnimation : public CAPropertyAnimation {
public:
    using CAPropertyAnimation::CAPropertyAnimation;
    static CABasicAnimationPtr animationWithKeyPath(const std::string& keyPath) {
        return std::make_shared<CABasicAnimation>(keyPath);
    }

    std::optional<CAAnimationValue> fromValue;
    std::optional<CAAnimationValue> toValue;
    std::optional<CAAnimationValue> byValue;

protected:
    void applyAtCycleTime(CALayerState& state, double cycleTime) const override;
};
