#pragma once
// The main run loop: main-queue tasks, timers and delayed calls measured on one clock, and the
// per-iteration hooks that animation steps and redraws use. The clock is real in the application and
// manual in tests, where advance() runs everything that falls due, in time order, at no real cost.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

using NSTimeInterval = double;

class RunLoop {
public:
    using TimerId = std::uint64_t;
    using HookId = std::uint64_t;

    // The start of the manual clock: 2026-01-01 00:00:00 UTC, in seconds since 1970.
    static constexpr double kManualClockStart = 1767225600.0;

    // The process's main run loop. The thread that first asks for it is the main thread unless
    // bindToCurrentThread() says otherwise. isMainThread() is one atomic compare: the UI layer's
    // thread checks call it on every change.
    static RunLoop& main();
    static bool isMainThread();
    void bindToCurrentThread();

    // Seconds since 1970 on this loop's clock. Thread-safe.
    double now() const;
    void useManualClock(double start = kManualClockStart);
    void useRealClock();
    bool isManual() const;

    // A task for the next turn of the loop. Thread-safe.
    void post(std::function<void()> task);
    // A one-shot call at an absolute time of the loop's clock; calls due at the same time run in the
    // order they were scheduled. Thread-safe; cancel() is a no-op for a call that ran or was cancelled.
    TimerId schedule(double fireTime, std::function<void()> call);
    TimerId scheduleAfter(double delay, std::function<void()> call);
    bool cancel(TimerId id);

    // Called once after each batch of tasks and timers (animation steps, redraws). Main thread only.
    HookId addIterationHook(std::function<void()> hook);
    void removeIterationHook(HookId id);
    // Asks the loop to run its hooks soon even if nothing else happens (a redraw request).
    void wake();

    // Input sources (a window's events, a script's steps): polled whenever the loop spins, in run(),
    // runUntil() and waitFor(), nested runs included, so input keeps flowing while a caller waits on
    // the main thread by running the loop. On the real clock the loop sleeps at most interval seconds
    // between two polls. A source may spin the loop itself (an input that waits): it is then polled
    // again from inside. Main thread only.
    HookId addInputSource(std::function<void()> poll, double interval);
    void removeInputSource(HookId id);

    // Runs until stop(); on the real clock it sleeps between events.
    void run();
    void stop();
    // A nested run on the main thread until the clock reaches date. On the manual clock this moves the
    // clock to date (firing what falls due) and gives background threads a moment when nothing ran.
    void runUntil(double date);
    // Manual clock only: runs everything due up to now + seconds, in time order, including what those
    // calls schedule inside the window, and leaves the clock at now + seconds.
    void advance(double seconds);
    // Runs the posted tasks and the calls due at the current time, without moving the clock.
    void drain();
    // The same for the calls due up to limit (at most the current time).
    void drainUpTo(double limit);
    // Runs posted tasks (without moving a manual clock) until condition() holds or realTimeout real
    // seconds pass; for tests that wait on real work such as I/O on other threads. True when it held.
    bool waitFor(const std::function<bool()>& condition, double realTimeout = 10.0);

    // Drops every pending task, timer, hook and input source (between tests).
    void reset();

    std::size_t pendingTimerCount() const;

private:
    RunLoop();
    struct Timer {
        double when;
        std::uint64_t seq;
        std::function<void()> call;
    };
    using TimerKey = std::pair<double, std::uint64_t>;

    bool runPostedTasks();
    bool fireNextDue(double limit);
    void runHooks();
    void pollInput();
    // How long a real-clock wait may last before the input sources are due (infinity without any).
    double inputIntervalLocked() const;
    double realNow() const;

    mutable std::mutex mutex_;
    std::condition_variable wakeup_;
    std::vector<std::function<void()>> tasks_;
    std::map<TimerKey, TimerId> timerOrder_;
    std::map<TimerId, Timer> timers_;
    std::vector<std::pair<HookId, std::function<void()>>> hooks_;
    struct InputSource {
        HookId id;
        std::function<void()> poll;
        double interval;
    };
    std::vector<InputSource> inputs_;
    std::uint64_t nextSeq_ = 1;
    std::uint64_t nextHook_ = 1;
    bool manual_ = false;
    double manualNow_ = kManualClockStart;
    double realOffset_ = 0;
    bool stopRequested_ = false;
    bool woken_ = false;
    std::atomic<std::thread::id> mainThread_;
};
