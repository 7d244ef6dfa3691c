/*
 * Works out the two ends of the animation, blends them by eased progress and writes the result
 * into the state.
 */
#include "UIKit/CABasicAnimation.hpp"

void CABasicAnimation::applyAtCycleTime(CALayerState& state, double cycleTime) const {
    if (path() == CAKeyPath::Unknown) return;
    const CAAnimationValue current = CAAnimationValueForKeyPath(state, path());
    // Both ends default to the current value. When all three are set, by is ignored; to 10 with by
    // 4 runs from 6 to 10.
    CAAnimationValue from = current, to = current;
    if (fromValue && toValue) {
        from = *fromValue, to = *toValue;
    } else if (fromValue && byValue) {
        from = *fromValue, to = CAAnimationValueAdd(*fromValue, *byValue);
    } else if (byValue && toValue) {
        from = CAAnimationValueSubtract(*toValue, *byValue), to = *toValue;
    } else if (fromValue) {
        from = *fromValue;
    } else if (toValue) {
        to = *toValue;
    } else if (byValue) {
        to = CAAnimationValueAdd(current, *byValue);
    }
    CAAnimationSetValueForKeyPath(state, path(),
                                  CAAnimationValueInterpolate(from, to, easedProgress(cycleTime)));
}
