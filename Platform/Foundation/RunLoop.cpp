/*
 * Spins a queue of posted tasks, a time-ordered set of one-shot calls, polled input sources and
 * iteration hooks on the thread that runs the loop. Other threads change the shared state under
 * mutex_ and then signal wakeup_. run(), runUntil() and waitFor() poll input, drain tasks and due
 * timers until none is left, run the hooks once, then sleep or return. Callbacks are taken out
 * under the mutex but called after it is released; the mutex is not recursive, so this is what
 * lets them post, schedule, cancel or spin the loop again.
 */
#include "Foundation/RunLoop.hpp"

#include <algorithm>
#include <chrono>
#include <limits>

RunLoop::RunLoop() {
    using namespace std::chrono;
    const double wall = duration<double>(system_clock::now().time_since_epoch()).count();
    const double steady = duration<double>(steady_clock::now().time_since_epoch()).count();
    // The wall clock is read once and only the steady clock afterwards, so a later change of the
    // system time cannot make timers jump. With wall 1000 and steady 40 the offset is 960; at
    // steady 45 the loop reads 1005.
    realOffset_ = wall - steady;
    mainThread_ = std::this_thread::get_id();
}

RunLoop& RunLoop::main() {
    static RunLoop* loop = new RunLoop();  // never destroyed: background threads may post until exit
    return *loop;
}

bool RunLoop::isMainThread() {
    // main() builds the loop on first use, so if this is the first call of all, the calling thread
    // becomes the main thread.
    return main().mainThread_.load() == std::this_thread::get_id();
}

void RunLoop::bindToCurrentThread() {
    mainThread_.store(std::this_thread::get_id());
}

double RunLoop::realNow() const {
    using namespace std::chrono;
    return realOffset_ + duration<double>(steady_clock::now().time_since_epoch()).count();
}

double RunLoop::now() const {
    std::lock_guard lock(mutex_);
    return manual_ ? manualNow_ : realNow();
}

void RunLoop::useManualClock(double start) {
    std::lock_guard lock(mutex_);
    manual_ = true;
    manualNow_ = start;
}

void RunLoop::useRealClock() {
    std::lock_guard lock(mutex_);
    manual_ = false;
}

bool RunLoop::isManual() const {
    std::lock_guard lock(mutex_);
    return manual_;
}

void RunLoop::post(std::function<void()> task) {
    {
        std::lock_guard lock(mutex_);
        tasks_.push_back(std::move(task));
    }
    wakeup_.notify_all();
}

RunLoop::TimerId RunLoop::schedule(double fireTime, std::function<void()> call) {
    TimerId id;
    {
        std::lock_guard lock(mutex_);
        // The id doubles as the tie-breaker in the timer key: two calls due at 5.0 with ids 7 and
        // 8 sort as (5.0, 7) before (5.0, 8).
        id = nextSeq_++;
        timers_.emplace(id, Timer{fireTime, id, std::move(call)});
        timerOrder_.emplace(TimerKey{fireTime, id}, id);
    }
    wakeup_.notify_all();
    return id;
}

RunLoop::TimerId RunLoop::scheduleAfter(double delay, std::function<void()> call) {
    // A negative or NaN delay fails the comparison and counts as 0. now() has released the mutex
    // before schedule() takes it.
    return schedule(now() + (delay > 0 ? delay : 0), std::move(call));
}

bool RunLoop::cancel(TimerId id) {
    std::function<void()> dropped;  // destroyed outside the lock: it may own objects that cancel timers
    // Declared after dropped, so it is released first when the function returns.
    std::lock_guard lock(mutex_);
    auto it = timers_.find(id);
    if (it == timers_.end()) return false;
    timerOrder_.erase(TimerKey{it->second.when, it->second.seq});
    dropped = std::move(it->second.call);
    timers_.erase(it);
    return true;
}

RunLoop::HookId RunLoop::addIterationHook(std::function<void()> hook) {
    std::lock_guard lock(mutex_);
    // Hooks and input sources draw ids from one counter, so an id of one kind never matches an
    // entry of the other.
    HookId id = nextHook_++;
    hooks_.emplace_back(id, std::move(hook));
    return id;
}

void RunLoop::removeIterationHook(HookId id) {
    std::lock_guard lock(mutex_);
    std::erase_if(hooks_, [id](const auto& h) { return h.first == id; });
}

RunLoop::HookId RunLoop::addInputSource(std::function<void()> poll, double interval) {
    std::lock_guard lock(mutex_);
    HookId id = nextHook_++;
    // A zero or negative interval becomes a millisecond, which keeps the sleeps between polls from
    // shrinking to nothing.
    inputs_.push_back({id, std::move(poll), interval > 0 ? interval : 0.001});
    return id;
}

void RunLoop::removeInputSource(HookId id) {
    std::lock_guard lock(mutex_);
    std::erase_if(inputs_, [id](const InputSource& s) { return s.id == id; });
}

// The caller must hold mutex_. Infinity is the neutral start for the minimum and also tells run()
// that there is nothing to poll.
double RunLoop::inputIntervalLocked() const {
    double interval = std::numeric_limits<double>::infinity();
    for (const auto& s : inputs_) interval = std::min(interval, s.interval);
    return interval;
}

void RunLoop::pollInput() {
    std::vector<std::pair<HookId, std::function<void()>>> sources;
    {
        std::lock_guard lock(mutex_);
        if (inputs_.empty()) return;
        // Works on a copy, so a source may add or remove sources while it is polled; one added now
        // is first polled in the next pass.
        for (const auto& s : inputs_) sources.emplace_back(s.id, s.poll);
    }
    for (auto& [id, poll] : sources) {
        {
            std::lock_guard lock(mutex_);
            // A source polled earlier in this pass may have removed this one.
            if (std::none_of(inputs_.begin(), inputs_.end(), [id](const InputSource& s) { return s.id == id; }))
                continue;
        }
        poll();
    }
}

void RunLoop::wake() {
    {
        std::lock_guard lock(mutex_);
        // The flag outlasts the signal, so a wake() that arrives while the loop is busy still
        // prevents the next sleep.
        woken_ = true;
    }
    wakeup_.notify_all();
}

bool RunLoop::runPostedTasks() {
    std::vector<std::function<void()>> batch;
    {
        std::lock_guard lock(mutex_);
        // Tasks posted by the batch land in the emptied queue and wait for the next call. A nested
        // run started by a task does not see the rest of its batch.
        batch.swap(tasks_);
    }
    for (auto& task : batch) task();
    return !batch.empty();
}

bool RunLoop::fireNextDue(double limit) {
    std::function<void()> call;
    {
        std::lock_guard lock(mutex_);
        if (timerOrder_.empty()) return false;
        auto first = timerOrder_.begin();
        const double when = first->first.first;
        const double current = manual_ ? manualNow_ : realNow();
        // On the real clock a call must be due both by limit and by now. On the manual clock limit
        // alone decides, and the clock is moved up to the call: at 100 with limit 105, a call due
        // at 103 fires with the clock at 103. An overdue call never moves it back.
        if (when > limit || (!manual_ && when > current)) return false;
        if (manual_ && when > manualNow_) manualNow_ = when;
        auto it = timers_.find(first->second);
        call = std::move(it->second.call);
        // Removed from both maps before it is called, so a nested run cannot fire it twice and
        // cancelling itself returns false.
        timers_.erase(it);
        timerOrder_.erase(first);
    }
    call();
    return true;
}

void RunLoop::runHooks() {
    std::vector<std::pair<HookId, std::function<void()>>> hooks;
    {
        std::lock_guard lock(mutex_);
        hooks = hooks_;
        // Cleared before the hooks run, so a wake() made by a hook asks for another iteration.
        woken_ = false;
    }
    for (auto& [id, hook] : hooks) {
        {
            std::lock_guard lock(mutex_);
            bool present = false;
            for (auto& h : hooks_) present = present || h.first == id;
            if (!present) continue;
        }
        hook();
    }
}

void RunLoop::drain() {
    drainUpTo(now());
}

void RunLoop::drainUpTo(double limit) {
    for (;;) {
        bool ran = runPostedTasks();
        // One timer per pass, so tasks it posts run before the next timer. The call stands left of
        // the || because it must happen even when tasks ran.
        ran = fireNextDue(limit) || ran;
        if (!ran) break;
    }
    runHooks();
}

void RunLoop::advance(double seconds) {
    double target;
    {
        std::lock_guard lock(mutex_);
        // The target is fixed at the start. From 100, advance(10) with calls due at 103 and 107
        // runs hooks at 103, at 107 and finally at 110; a call scheduled at 103 for 105 fires in
        // between.
        target = manualNow_ + (seconds > 0 ? seconds : 0);
    }
    for (;;) {
        runPostedTasks();
        double next;
        {
            std::lock_guard lock(mutex_);
            if (timerOrder_.empty() || timerOrder_.begin()->first.first > target) break;
            next = timerOrder_.begin()->first.first;
        }
        // Everything due at one instant runs before the hooks see that instant.
        while (fireNextDue(next)) runPostedTasks();
        runHooks();
    }
    {
        std::lock_guard lock(mutex_);
        // A callback may have advanced the clock beyond target itself; it must not go back.
        if (manualNow_ < target) manualNow_ = target;
    }
    drain();
}

void RunLoop::run() {
    {
        std::lock_guard lock(mutex_);
        stopRequested_ = false;
    }
    for (;;) {
        pollInput();
        drain();
        std::unique_lock lock(mutex_);
        if (stopRequested_) {
            // Consumed here, so one stop() ends only the innermost run().
            stopRequested_ = false;
            return;
        }
        // Work that arrived after drain() but before the lock was taken would otherwise be slept
        // on.
        if (!tasks_.empty() || woken_) continue;
        if (manual_) {
            // Manual time does not pass by itself, so this is only a short real pause before
            // looking again.
            wakeup_.wait_for(lock, std::chrono::milliseconds(5));
            continue;
        }
        // Until the next timer or the next poll of the input sources, whichever comes first.
        const double poll = inputIntervalLocked();
        if (timerOrder_.empty()) {
            auto due = [&] { return !tasks_.empty() || stopRequested_ || woken_ || !timerOrder_.empty(); };
            // An infinite duration cannot be converted to clock ticks, so this case needs the wait
            // without a time limit.
            if (poll == std::numeric_limits<double>::infinity())
                wakeup_.wait(lock, due);
            else
                wakeup_.wait_for(lock, std::chrono::duration<double>(poll), due);
        } else {
            // With a poll interval of 0.016 and a timer due in 0.5 the loop sleeps 0.016. An
            // overdue timer gives a negative wait and the loop goes round at once.
            const double wait = std::min(poll, timerOrder_.begin()->first.first - realNow());
            if (wait > 0) {
                wakeup_.wait_for(lock, std::chrono::duration<double>(wait),
                                 [&] { return !tasks_.empty() || stopRequested_ || woken_; });
            }
        }
    }
}

void RunLoop::stop() {
    {
        std::lock_guard lock(mutex_);
        stopRequested_ = true;
    }
    wakeup_.notify_all();
}

void RunLoop::runUntil(double date) {
    pollInput();
    if (isManual()) {
        const double before = now();
        bool anything;
        {
            std::lock_guard lock(mutex_);
            // Noted beforehand, because advancing or draining empties the queues. If nothing was
            // waiting, the thread pauses below for up to a real millisecond so that others can
            // post.
            anything = !tasks_.empty() || (!timerOrder_.empty() && timerOrder_.begin()->first.first <= date);
        }
        if (date > before)
            advance(date - before);
        else
            drain();
        if (!anything) {
            std::unique_lock lock(mutex_);
            wakeup_.wait_for(lock, std::chrono::milliseconds(1), [&] { return !tasks_.empty(); });
        }
    } else {
        // Calls due after date wait for the next run even when this thread wakes late: a caller's
        // own step due at date (a finger lifted, a pause ended) keeps its place before them.
        const double limit = std::max(date, now());
        for (bool first = true;; first = false) {
            if (!first) pollInput();
            // With date 10 and a late wake at 10.3, a call due at 10.2 stays queued. If the run
            // itself starts at 12, limit is 12 and calls due by then fire.
            drainUpTo(std::min(limit, now()));
            std::unique_lock lock(mutex_);
            // realNow() rather than now(), which would lock mutex_ a second time.
            const double current = realNow();
            if (current >= date) break;
            double until = std::min(date, current + inputIntervalLocked());
            if (!timerOrder_.empty()) until = std::min(until, timerOrder_.begin()->first.first);
            if (!tasks_.empty() || woken_) continue;
            if (until > current) {
                wakeup_.wait_for(lock, std::chrono::duration<double>(until - current),
                                 [&] { return !tasks_.empty() || woken_; });
            }
        }
    }
}

bool RunLoop::waitFor(const std::function<bool()>& condition, double realTimeout) {
    using clock = std::chrono::steady_clock;
    const auto deadline = clock::now() + std::chrono::duration_cast<clock::duration>(
                                             std::chrono::duration<double>(realTimeout));
    for (;;) {
        if (isManual()) {
            pollInput();
            drain();
        } else {
            // On the real clock a date that has already been reached gives one poll and one drain
            // without sleeping.
            runUntil(now());
        }
        // Checked before the deadline, so even a zero timeout gets one drain and one test.
        if (condition()) return true;
        std::unique_lock lock(mutex_);
        if (clock::now() >= deadline) return false;
        // Sleeps at most 20 ms at a time, since the condition may come true without anything being
        // posted to the loop.
        wakeup_.wait_until(lock, std::min(deadline, clock::now() + std::chrono::milliseconds(20)),
                           [&] { return !tasks_.empty(); });
    }
}

void RunLoop::reset() {
    std::vector<std::function<void()>> tasks;
    std::map<TimerId, Timer> timers;
    std::vector<std::pair<HookId, std::function<void()>>> hooks;
    std::vector<InputSource> inputs;
    {
        // Contents are swapped into locals that outlive this lock, because destroying a callback
        // may release objects that call back into the loop. The id counters and the clock are left
        // alone, so an old id cannot match a later timer or hook.
        std::lock_guard lock(mutex_);
        inputs.swap(inputs_);
        tasks.swap(tasks_);
        timers.swap(timers_);
        timerOrder_.clear();
        hooks.swap(hooks_);
        stopRequested_ = false;
        woken_ = false;
    }
    // destroyed here, outside the lock
}

std::size_t RunLoop::pendingTimerCount() const {
    std::lock_guard lock(mutex_);
    return timers_.size();
}
