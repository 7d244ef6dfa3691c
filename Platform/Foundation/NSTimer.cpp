/*
 * Keeps at most one entry per timer on the main run loop: arm() books a callback for fireDate_,
 * and timerFired() runs the block. A one-shot timer is invalidated after its block, while a
 * repeating one books its next date before the block is called. While scheduled, a timer owns a
 * reference to itself, which invalidate() gives up; the run loop's callback holds only a weak one.
 */
#include "Foundation/NSTimer.hpp"

#include <cmath>

NSTimer::NSTimer(NSTimeInterval interval, bool repeats, Block block)
    : interval_(interval <= 0 ? 0.0001 : interval), repeats_(repeats), block_(std::move(block)) {}

NSTimer::~NSTimer() {
    disarm();
}

NSTimerPtr NSTimer::timerWithTimeInterval(NSTimeInterval interval, bool repeats, Block block) {
    auto timer = std::make_shared<NSTimer>(interval, repeats, std::move(block));
    timer->fireDate_ = RunLoop::main().now() + timer->interval_;
    return timer;
}

NSTimerPtr NSTimer::scheduledTimer(NSTimeInterval interval, bool repeats, Block block) {
    auto timer = timerWithTimeInterval(interval, repeats, std::move(block));
    timer->addToRunLoop();
    return timer;
}

void NSTimer::addToRunLoop() {
    if (!valid_ || scheduled_) return;
    scheduled_ = true;
    selfWhileScheduled_ = shared_from_this();
    arm();
}

void NSTimer::arm() {
    disarm();
    if (!valid_ || !scheduled_ || fireDate_ >= distantFuture()) return;
    std::weak_ptr<NSTimer> weak = weak_from_this();
    pending_ = RunLoop::main().schedule(fireDate_, [weak] {
        if (auto self = weak.lock()) self->timerFired();
    });
}

void NSTimer::disarm() {
    if (pending_) RunLoop::main().cancel(pending_);
    pending_ = 0;
}

void NSTimer::timerFired() {
    pending_ = 0;
    if (!valid_) return;
    auto keepAlive = shared_from_this();
    if (repeats_) {
        // The next date keeps the original phase; ticks missed while the loop was busy are skipped.
        const double now = RunLoop::main().now();
        double next = fireDate_ + interval_;
        // Skips whole intervals to land after now. With fireDate_ 100, interval 10 and now 130,
        // next starts at 110; 20 / 10 + 1e-9 rounds up to 3, giving 140, where a bare 2 would give
        // 130, which is already due.
        if (next <= now) next += std::ceil((now - next) / interval_ + 1e-9) * interval_;
        if (next <= now) next += interval_;
        fireDate_ = next;
        // Booked before the block runs, so an invalidate() or setFireDate() inside the block acts
        // on the new entry.
        arm();
        auto block = block_;  // the block may invalidate the timer, which drops block_
        block(*this);
    } else {
        auto block = block_;
        block(*this);
        invalidate();
    }
}

void NSTimer::fire() {
    if (!valid_) return;
    auto keepAlive = shared_from_this();
    auto block = block_;
    block(*this);
    if (!repeats_) invalidate();
}

void NSTimer::invalidate() {
    if (!valid_) return;
    valid_ = false;
    disarm();
    block_ = nullptr;  // drops whatever the block captured, as the platform releases its target
    scheduled_ = false;
    // Released at the end of the scope, because this may be the last reference and destroy the
    // timer.
    auto drop = std::move(selfWhileScheduled_);
}

void NSTimer::setFireDate(double date) {
    fireDate_ = date;
    if (valid_ && scheduled_) arm();
}
