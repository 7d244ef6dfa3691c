#pragma once
// CATimedAnimation: the timing model the layer animations share (the platform's media timing): begin
// time, speed, time offset, duration, repeat count, autoreverse, fill mode and a timing function turn
// the run loop's time into progress through one cycle.

#include <optional>

#include "UIKit/CALayer.hpp"
#include "UIKit/CAMediaTimingFunction.hpp"

class CATimedAnimation : public CAAnimation {
public:
    CATimedAnimation();

    // Null: linear.
    CAMediaTimingFunctionPtr timingFunction;

    void applyTo(CALayerState& state, double now) const override;
    bool isFinishedAt(double now) const override;

    // The animation's own time at now (before repeats), and its length with all repeats and reversals
    // (infinite for repeatCount HUGE_VALF).
    double localTime(double now) const { return (now - beginTime) * speed + timeOffset; }
    double activeDuration() const;
    // When it ends on the run loop's clock (infinite when it never does).
    double endTime() const;
    // Applies the animation at a time of its own timeline (groups drive their children this way).
    void applyAtLocalTime(CALayerState& state, double local) const;

protected:
    // Changes state to what the animation shows at a time within one cycle, 0...duration.
    virtual void applyAtCycleTime(CALayerState& state, double cycleTime) const = 0;
    // The cycle time as a fraction of the duration, through the timing function.
    double easedProgress(double cycleTime) const;

private:
    std::optional<double> cycleTime(double local) const;
};
