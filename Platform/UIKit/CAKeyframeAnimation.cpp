/*
 * Finds the pair of keyframes around the eased progress and blends them, or holds one value in
 * discrete mode.
 */
#include "UIKit/CAKeyframeAnimation.hpp"

#include <algorithm>

void CAKeyframeAnimation::applyAtCycleTime(CALayerState& state, double cycleTime) const {
    if (path() == CAKeyPath::Unknown || values.empty()) return;
    const std::size_t n = values.size();
    if (n == 1) return CAAnimationSetValueForKeyPath(state, path(), values[0]);
    std::vector<double> times = keyTimes;
    // A list of the wrong length counts as missing: four values fall at 0, 1/3, 2/3 and 1.
    if (times.size() != n) {
        times.resize(n);
        for (std::size_t i = 0; i < n; ++i) times[i] = double(i) / double(n - 1);
    }
    const double t = easedProgress(cycleTime);
    if (calculationMode == kCAAnimationDiscrete) {
        // Each value holds until the next key time.
        std::size_t i = 0;
        while (i + 1 < n && t >= times[i + 1]) ++i;
        return CAAnimationSetValueForKeyPath(state, path(), values[i]);
    }
    // Stops at the last segment. With times 0, 0.25, 1 and t = 0.4, i is 1 and local is 0.15 /
    // 0.75 = 0.2.
    std::size_t i = 0;
    while (i + 2 < n && t > times[i + 1]) ++i;
    const double span = times[i + 1] - times[i];
    double local = span > 0 ? std::clamp((t - times[i]) / span, 0.0, 1.0) : 1.0;
    if (t <= times[i]) local = 0;
    if (i < timingFunctions.size() && timingFunctions[i]) local = timingFunctions[i]->evaluate(local);
    CAAnimationSetValueForKeyPath(state, path(),
                                  CAAnimationValueInterpolate(values[i], values[i + 1], local));
}
