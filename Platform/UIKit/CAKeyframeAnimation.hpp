#pragma once
// CAKeyframeAnimation: a value animated through a list of values at key times, each segment with its
// own timing function, linearly or in discrete steps.

#include <memory>
#include <vector>

#include "UIKit/CAPropertyAnimation.hpp"

class CAKeyframeAnimation;
using CAKeyframeAnimationPtr = std::shared_ptr<CAKeyframeAnimation>;

inline const std::string kCAAnimationLinear = "linear";
inline const std::string kCAAnimationDiscrete = "discrete";
inline const std::string kCAAnimationPaced = "paced";
inline const std::string kCAAnimationCubic = "cubic";
inline const std::string kCAAnimationCubicPaced = "cubicPaced";

class CAKeyframeAnimation : public CAPropertyAnimation {
public:
    using CAPropertyAnimation::CAPropertyAnimation;
    static CAKeyframeAnimationPtr animationWithKeyPath(const std::string& keyPath) {
        return std::make_shared<CAKeyframeAnimation>(keyPath);
    }

    std::vector<CAAnimationValue> values;
    // Fractions of the duration, one per value, increasing from 0 to 1; empty spaces the values evenly.
    std::vector<double> keyTimes;
    // One per segment (values - 1); missing ones are linear.
    std::vector<CAMediaTimingFunctionPtr> timingFunctions;
    // Linear and discrete; paced and cubic are drawn as linear.
    std::string calculationMode = kCAAnimationLinear;

protected:
    void applyAtCycleTime(CALayerState& state, double cycleTime) const override;
};
