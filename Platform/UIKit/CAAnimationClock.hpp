#pragma once
// CAAnimationClock: steps animations on the run loop. While a layer has an animation running (or a
// ticker such as a spring wants frames) it schedules frames at 60 per second, and exactly at the
// moments animations end, so completions land on time on the manual clock too; it stops when nothing
// is left.

#include <functional>
#include <memory>
#include <vector>

#include "Foundation/RunLoop.hpp"

class CALayer;

// The run loop's clock, as animation begin times are given.
double CACurrentMediaTime();

class CAAnimationClock {
public:
    static constexpr double kFrameInterval = 1.0 / 60;

    static CAAnimationClock& shared();
    // Connects the clock to the layers (idempotent); made animations call it.
    static void install();

    // A layer got an animation: frames until its animations are over.
    void layerAnimating(CALayer& layer);
    // A per-frame callback given the clock's time; it returns false when it wants no more frames.
    void addTicker(std::function<bool(double now)> ticker);
    // Makes sure a frame comes soon (after the run loop lost its timers, say).
    void requestFrameSoon();
    bool isRunning() const { return !layers_.empty() || !tickers_.empty(); }

private:
    void frame();
    void requestFrame(double at);
    // The next time something needs drawing, or infinity.
    double nextFrameAfter(double now);

    std::vector<std::weak_ptr<CALayer>> layers_;
    std::vector<std::function<bool(double)>> tickers_;
    RunLoop::TimerId timer_ = 0;
    double timerTime_ = 0;
};
