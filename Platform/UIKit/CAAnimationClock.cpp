/*
 * Drives animated layers and tickers from a single run loop timer. An added animation or ticker
 * requests a frame; frame() steps everything, drops what is over and asks nextFrameAfter() when to
 * come back, so the timer lapses once nothing is pending. Layers are held weakly, so the clock
 * does not keep them alive.
 */
#include "UIKit/CAAnimationClock.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "UIKit/CALayer.hpp"
#include "UIKit/CATimedAnimation.hpp"

double CACurrentMediaTime() {
    return RunLoop::main().now();
}

CAAnimationClock& CAAnimationClock::shared() {
    static CAAnimationClock* clock = new CAAnimationClock();
    return *clock;
}

// The static's initialiser registers the observer on the first call; later calls do nothing.
void CAAnimationClock::install() {
    static const bool installed = [] {
        CALayer::setAnimationObserver([](CALayer& layer) { shared().layerAnimating(layer); });
        return true;
    }();
    (void)installed;
}

void CAAnimationClock::layerAnimating(CALayer& layer) {
    auto self = layer.weak_from_this();
    if (self.expired()) return;  // a layer not owned by a shared pointer cannot be followed
    const bool known =
        std::any_of(layers_.begin(), layers_.end(), [&](auto& w) { return w.lock().get() == &layer; });
    if (!known) layers_.push_back(self);
    const double now = RunLoop::main().now();
    // At most one interval away, even if the animation begins much later, and sooner when one ends
    // or begins within it.
    requestFrame(std::min(now + kFrameInterval, std::max(now, nextFrameAfter(now))));
}

void CAAnimationClock::addTicker(std::function<bool(double)> ticker) {
    if (!ticker) return;
    tickers_.push_back(std::move(ticker));
    requestFrame(RunLoop::main().now() + kFrameInterval);
}

void CAAnimationClock::requestFrameSoon() {
    requestFrame(RunLoop::main().now() + kFrameInterval);
}

void CAAnimationClock::requestFrame(double at) {
    auto& loop = RunLoop::main();
    // cancel() tells whether the pending frame still exists (the run loop may have been reset).
    if (timer_ && loop.cancel(timer_) && timerTime_ < at) at = timerTime_;
    timerTime_ = at;
    timer_ = loop.schedule(at, [this] {
        // Cleared first, so requests made during frame() do not try to cancel the timer now
        // firing.
        timer_ = 0;
        frame();
    });
}

double CAAnimationClock::nextFrameAfter(double now) {
    double next = std::numeric_limits<double>::infinity();
    for (auto& weak : layers_) {
        auto layer = weak.lock();
        if (!layer) continue;
        for (auto& a : layer->animations()) {
            if (a->isFinishedAt(now)) continue;
            if (now < a->beginTime) {
                next = std::min(next, a->beginTime);  // nothing moves before it begins
                continue;
            }
            double step = now + kFrameInterval;
            if (auto* timed = dynamic_cast<const CATimedAnimation*>(a.get())) {
                const double end = timed->endTime();
                if (end > now) step = std::min(step, end);
            }
            next = std::min(next, step);
        }
    }
    return next;
}

void CAAnimationClock::frame() {
    const double now = RunLoop::main().now();
    // Iterates over a copy, since callbacks run by a tick may add animations and so grow layers_.
    for (auto& weak : std::vector(layers_))
        if (auto layer = weak.lock()) layer->tickAnimations(now);
    // Moved out so that a ticker can call addTicker() without disturbing this loop.
    auto tickers = std::move(tickers_);
    tickers_.clear();
    for (auto& ticker : tickers)
        if (ticker(now)) tickers_.push_back(std::move(ticker));
    // Tickers added during this frame were pushed into tickers_ already; keep both.
    std::erase_if(layers_, [&](auto& weak) {
        auto layer = weak.lock();
        if (!layer) return true;
        auto list = layer->animations();
        return std::all_of(list.begin(), list.end(), [&](auto& a) { return a->isFinishedAt(now); });
    });
    RunLoop::main().wake();
    double next = nextFrameAfter(now);
    if (!tickers_.empty()) next = std::min(next, now + kFrameInterval);
    // Infinity means nothing is left, and no timer is set.
    if (std::isfinite(next)) requestFrame(std::max(next, now));
}
