/*
 * Turns the group's eased progress into seconds, then gives each timed child its local time,
 * shifted, scaled and offset.
 */
#include "UIKit/CAAnimationGroup.hpp"

void CAAnimationGroup::applyAtCycleTime(CALayerState& state, double cycleTime) const {
    const double t = easedProgress(cycleTime) * duration;
    for (auto& child : animations) {
        auto* timed = dynamic_cast<const CATimedAnimation*>(child.get());
        if (!timed) continue;
        timed->applyAtLocalTime(state, (t - timed->beginTime) * timed->speed + timed->timeOffset);
    }
}
