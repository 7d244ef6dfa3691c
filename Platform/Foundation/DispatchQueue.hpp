#pragma once
// Dispatch queues: the main queue (the main run loop), serial and concurrent queues with labels over a
// shared pool of worker threads, groups, semaphores and once-only flags. Posting is safe from any thread.

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

class DispatchQueue;
using DispatchQueuePtr = std::shared_ptr<DispatchQueue>;

class DispatchQueue : public std::enable_shared_from_this<DispatchQueue> {
public:
    enum class Kind { Main, Serial, Concurrent };

    static DispatchQueuePtr main();
    // The global concurrent pool (dispatch_get_global_queue).
    static DispatchQueuePtr global();
    static DispatchQueuePtr serial(std::string label);
    static DispatchQueuePtr concurrent(std::string label);

    const std::string& label() const { return label_; }
    Kind kind() const { return kind_; }
    bool isMain() const { return kind_ == Kind::Main; }
    // The label of the queue running the calling code, "com.apple.main-thread" on the main thread,
    // the empty text elsewhere.
    static std::string currentLabel();

    void async(std::function<void()> task);
    // Runs task after delay seconds of the main run loop's clock.
    void after(double delay, std::function<void()> task);
    // Runs task and waits for it. On the main queue from the main thread, runs it at once.
    void sync(const std::function<void()>& task);

    DispatchQueue(Kind kind, std::string label);
    ~DispatchQueue();

private:
    void drainSerial();

    Kind kind_;
    std::string label_;
    std::mutex mutex_;
    std::deque<std::function<void()>> pending_;
    bool draining_ = false;
};

// dispatch_group: counts work in flight and calls notify blocks when the count returns to zero.
class DispatchGroup {
public:
    void enter();
    void leave();
    void async(const DispatchQueuePtr& queue, std::function<void()> task);
    void notify(const DispatchQueuePtr& queue, std::function<void()> block);
    // Waits up to timeout real seconds (negative: for ever). True when the group emptied.
    bool wait(double timeout = -1);

private:
    std::mutex mutex_;
    std::condition_variable emptied_;
    long count_ = 0;
    std::vector<std::pair<DispatchQueuePtr, std::function<void()>>> notify_;
};

class DispatchSemaphore {
public:
    explicit DispatchSemaphore(long value = 0) : value_(value) {}
    void signal();
    // Waits up to timeout real seconds (negative: for ever). True when it got the semaphore.
    bool wait(double timeout = -1);

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    long value_;
};

// dispatch_once.
class DispatchOnce {
public:
    template <class F>
    void operator()(F&& f) {
        std::call_once(flag_, std::forward<F>(f));
    }

private:
    std::once_flag flag_;
};

// performSelector:afterDelay: and cancelPreviousPerformRequestsWithTarget: on the main run loop.
// A target is any address that identifies the object asking.
void performAfterDelay(const void* target, double delay, std::function<void()> call);
void cancelPreviousPerformRequests(const void* target);
