#pragma once
// CAAnimationGroup: animations that run together on one timeline; each child's begin time is an offset
// into the group, and the group's duration cuts them off.

#include <memory>
#include <vector>

#include "UIKit/CATimedAnimation.hpp"

class CAAnimationGroup;
using CAAnimationGroupPtr = std::shared_ptr<CAAnimationGroup>;

class CAAnimationGroup : public CATimedAnimation {
public:
    static CAAnimationGroupPtr animation() { return std::make_shared<CAAnimationGroup>(); }

    // Children other than the layer animations of this library are ignored.
    std::vector<CAAnimationPtr> animations;

protected:
    void applyAtCycleTime(CALayerState& state, double cycleTime) const override;
};
