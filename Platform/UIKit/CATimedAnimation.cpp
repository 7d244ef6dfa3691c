#include "UIKit/CATimedAnimation.hpp"

#include <cmath>
#include <limits>

#include "UIKit/CAAnimationClock.hpp"

namespace {
// Times within a microsecond count as reached: the clock lands on end times computed by addition, and
// at clock values near 1.8e9 s (seconds since 1970) one step of a double is already about 2.4e-7 s.
constexpr double kEpsilon = 1e-6;
}  // namespace

CATimedAnimation::CATimedAnimation() {
    CAAnimationClock::install();
}

double CATimedAnimation::activeDuration() const {
    const double cycles = repeatCount > 0 ? double(repeatCount) : 1.0;
    if (std::isinf(cycles)) return std::numeric_limits<double>::infinity();
    return std::max(0.0, duration) * (autoreverses ? 2 : 1) * cycles;
}

double CATimedAnimation::endTime() const {
    const double active = activeDuration();
    if (std::isinf(active) || speed <= 0) return std::numeric_limits<double>::infinity();
    return beginTime + (active - timeOffset) / speed;
}

bool CATimedAnimation::isFinishedAt(double now) const {
    return localTime(now) >= activeDuration() - kEpsilon;
}

std::optional<double> CATimedAnimation::cycleTime(double local) const {
    const double d = std::max(0.0, duration);
    const double single = d * (autoreverses ? 2 : 1);
    const double active = activeDuration();
    auto fold = [&](double t) {
        if (single <= 0) return d;
        double phase = std::fmod(t, single);
        if (autoreverses && phase > d) phase = 2 * d - phase;
        return phase;
    };
    if (local < 0) {
        if (fillMode == FillMode::Backwards || fillMode == FillMode::Both) return 0.0;
        return std::nullopt;
    }
    if (local >= active - kEpsilon) {
        if (fillMode != FillMode::Forwards && fillMode != FillMode::Both) return std::nullopt;
        // Where the last cycle stops: the end of a forward pass, the start after a reversal, or the
        // point a fractional repeat count reaches.
        const double cycles = repeatCount > 0 ? double(repeatCount) : 1.0;
        if (cycles == std::floor(cycles)) return autoreverses ? 0.0 : d;
        return fold(active);
    }
    return fold(local);
}

void CATimedAnimation::applyAtLocalTime(CALayerState& state, double local) const {
    if (auto t = cycleTime(local)) applyAtCycleTime(state, *t);
}

void CATimedAnimation::applyTo(CALayerState& state, double now) const {
    applyAtLocalTime(state, localTime(now));
}

double CATimedAnimation::easedProgress(double cycleTime) const {
    const double d = std::max(0.0, duration);
    const double t = d > 0 ? cycleTime / d : 1.0;
    return timingFunction ? timingFunction->evaluate(t) : t;
}
