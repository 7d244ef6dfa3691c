#pragma once
// NSTimer on the main run loop: one-shot and repeating timers, invalidation, and fire dates that can be
// moved (the distant future pauses a timer, now resumes it). The run loop keeps a scheduled timer alive
// until it is invalidated or, for a one-shot timer, has fired.

#include <functional>
#include <memory>

#include "Foundation/RunLoop.hpp"

class NSTimer;
using NSTimerPtr = std::shared_ptr<NSTimer>;

class NSTimer : public std::enable_shared_from_this<NSTimer> {
public:
    using Block = std::function<void(NSTimer&)>;

    // A timer scheduled on the main run loop, first firing interval seconds from now.
    static NSTimerPtr scheduledTimer(NSTimeInterval interval, bool repeats, Block block);
    // A timer that waits for addToRunLoop() (NSRunLoop addTimer:forMode:).
    static NSTimerPtr timerWithTimeInterval(NSTimeInterval interval, bool repeats, Block block);
    void addToRunLoop();

    // A date later than any the application reaches: a timer set to it does not fire.
    static double distantFuture() { return 64092211200.0; }

    void
    fire();  // runs the block now; a one-shot timer is then invalidated, a repeating one keeps its schedule
    void invalidate();
    bool isValid() const { return valid_; }
    double fireDate() const { return fireDate_; }
    void setFireDate(double date);
    NSTimeInterval timeInterval() const { return interval_; }
    bool repeats() const { return repeats_; }

    NSTimer(NSTimeInterval interval, bool repeats, Block block);
    ~NSTimer();

private:
    void arm();
    void disarm();
    void timerFired();

    NSTimeInterval interval_;
    bool repeats_;
    Block block_;
    bool valid_ = true;
    bool scheduled_ = false;
    double fireDate_ = 0;
    RunLoop::TimerId pending_ = 0;
    NSTimerPtr selfWhileScheduled_;  // the run loop's reference
};
