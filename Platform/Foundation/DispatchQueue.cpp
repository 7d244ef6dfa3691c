#include "Foundation/DispatchQueue.hpp"

#include <algorithm>
#include <chrono>
#include <map>
#include <thread>
#include <vector>

#include "Foundation/RunLoop.hpp"
#include "Foundation/WorkInFlight.hpp"

namespace {

thread_local const DispatchQueue* tCurrentQueue = nullptr;

// The worker pool behind every queue but the main one. It grows when every worker is busy (work that
// blocks, such as a writer waiting for its input, must not starve the rest) and lets extra workers go
// when they have been idle for a while.
class WorkerPool {
public:
    static WorkerPool& shared() {
        static WorkerPool* pool = new WorkerPool();  // lives until exit; workers may still be running
        return *pool;
    }

    void submit(std::function<void()> job) {
        std::unique_lock lock(mutex_);
        jobs_.push_back(std::move(job));
        // Idle workers that were woken but have not taken their job yet still count as idle, so compare
        // the waiting jobs with the idle workers, not the idle workers with zero.
        if (jobs_.size() > std::size_t(idle_) && workers_ < kMaxWorkers) {
            ++workers_;
            std::thread([this] { work(); }).detach();
        } else {
            available_.notify_one();
        }
    }

private:
    static constexpr int kMaxWorkers = 64;

    void work() {
        const int keep = std::max(2u, std::thread::hardware_concurrency());
        std::unique_lock lock(mutex_);
        for (;;) {
            if (jobs_.empty()) {
                ++idle_;
                const bool got =
                    available_.wait_for(lock, std::chrono::seconds(5), [&] { return !jobs_.empty(); });
                --idle_;
                if (!got && workers_ > keep) {
                    --workers_;
                    return;
                }
                if (!got) continue;
            }
            auto job = std::move(jobs_.front());
            jobs_.pop_front();
            lock.unlock();
            job();
            job = nullptr;
            lock.lock();
        }
    }

    std::mutex mutex_;
    std::condition_variable available_;
    std::deque<std::function<void()>> jobs_;
    int workers_ = 0;
    int idle_ = 0;
};

}  // namespace

DispatchQueue::DispatchQueue(Kind kind, std::string label) : kind_(kind), label_(std::move(label)) {}

DispatchQueue::~DispatchQueue() = default;

DispatchQueuePtr DispatchQueue::main() {
    // Never destroyed: worker threads may still use it while the process exits.
    static auto* queue =
        new DispatchQueuePtr(std::make_shared<DispatchQueue>(Kind::Main, "com.apple.main-thread"));
    return *queue;
}

DispatchQueuePtr DispatchQueue::global() {
    // Never destroyed: worker threads may still use it while the process exits.
    static auto* queue =
        new DispatchQueuePtr(std::make_shared<DispatchQueue>(Kind::Concurrent, "com.apple.root.default-qos"));
    return *queue;
}

DispatchQueuePtr DispatchQueue::serial(std::string label) {
    return std::make_shared<DispatchQueue>(Kind::Serial, std::move(label));
}

DispatchQueuePtr DispatchQueue::concurrent(std::string label) {
    return std::make_shared<DispatchQueue>(Kind::Concurrent, std::move(label));
}

std::string DispatchQueue::currentLabel() {
    if (tCurrentQueue) return tCurrentQueue->label();
    if (RunLoop::isMainThread()) return main()->label();
    return {};
}

void DispatchQueue::async(std::function<void()> task) {
    // The job counts as work in flight until it has run (or is dropped unrun at exit).
    task = [inFlight = std::make_shared<WorkInFlight::Token>(), task = std::move(task)] {
        task();
        inFlight->reset();
    };
    switch (kind_) {
        case Kind::Main:
            RunLoop::main().post(std::move(task));
            return;
        case Kind::Concurrent: {
            auto self = shared_from_this();
            WorkerPool::shared().submit([self, task = std::move(task)] {
                auto previous = tCurrentQueue;
                tCurrentQueue = self.get();
                task();
                tCurrentQueue = previous;
            });
            return;
        }
        case Kind::Serial: {
            bool start;
            {
                std::lock_guard lock(mutex_);
                pending_.push_back(std::move(task));
                start = !draining_;
                draining_ = true;
            }
            if (start) {
                auto self = shared_from_this();
                WorkerPool::shared().submit([self] { self->drainSerial(); });
            }
            return;
        }
    }
}

void DispatchQueue::drainSerial() {
    auto previous = tCurrentQueue;
    tCurrentQueue = this;
    for (;;) {
        std::function<void()> task;
        {
            std::lock_guard lock(mutex_);
            if (pending_.empty()) {
                draining_ = false;
                break;
            }
            task = std::move(pending_.front());
            pending_.pop_front();
        }
        task();
    }
    tCurrentQueue = previous;
}

void DispatchQueue::after(double delay, std::function<void()> task) {
    auto self = shared_from_this();
    RunLoop::main().scheduleAfter(delay, [self, task = std::move(task)]() mutable {
        if (self->isMain())
            task();
        else
            self->async(std::move(task));
    });
}

void DispatchQueue::sync(const std::function<void()>& task) {
    if (isMain() && RunLoop::isMainThread()) {
        task();
        return;
    }
    if (tCurrentQueue == this) {
        // A serial queue calling sync on itself would deadlock on the platform; run in place instead.
        task();
        return;
    }
    DispatchSemaphore done;
    async([&] {
        task();
        done.signal();
    });
    done.wait();
}

void DispatchGroup::enter() {
    std::lock_guard lock(mutex_);
    ++count_;
}

void DispatchGroup::leave() {
    std::vector<std::pair<DispatchQueuePtr, std::function<void()>>> blocks;
    {
        // Notified under the lock: a waiter may destroy the group as soon as it sees the count at zero.
        std::lock_guard lock(mutex_);
        if (count_ > 0) --count_;
        if (count_ != 0) return;
        blocks.swap(notify_);
        emptied_.notify_all();
    }
    for (auto& [queue, block] : blocks) queue->async(std::move(block));
}

void DispatchGroup::async(const DispatchQueuePtr& queue, std::function<void()> task) {
    enter();
    queue->async([this, task = std::move(task)] {
        task();
        leave();
    });
}

void DispatchGroup::notify(const DispatchQueuePtr& queue, std::function<void()> block) {
    {
        std::lock_guard lock(mutex_);
        if (count_ != 0) {
            notify_.emplace_back(queue, std::move(block));
            return;
        }
    }
    queue->async(std::move(block));
}

bool DispatchGroup::wait(double timeout) {
    std::unique_lock lock(mutex_);
    if (timeout < 0) {
        emptied_.wait(lock, [&] { return count_ == 0; });
        return true;
    }
    return emptied_.wait_for(lock, std::chrono::duration<double>(timeout), [&] { return count_ == 0; });
}

void DispatchSemaphore::signal() {
    std::lock_guard lock(mutex_);  // notified under the lock: the waiter may destroy the semaphore
    ++value_;
    cv_.notify_one();
}

bool DispatchSemaphore::wait(double timeout) {
    std::unique_lock lock(mutex_);
    if (timeout < 0) {
        cv_.wait(lock, [&] { return value_ > 0; });
    } else if (!cv_.wait_for(lock, std::chrono::duration<double>(timeout), [&] { return value_ > 0; })) {
        return false;
    }
    --value_;
    return true;
}

namespace {
std::mutex gPerformMutex;
std::multimap<const void*, RunLoop::TimerId> gPerforms;
}  // namespace

void performAfterDelay(const void* target, double delay, std::function<void()> call) {
    std::lock_guard lock(gPerformMutex);
    auto holder = std::make_shared<RunLoop::TimerId>(0);
    auto id = RunLoop::main().scheduleAfter(delay, [target, holder, call = std::move(call)] {
        {
            std::lock_guard lock(gPerformMutex);
            auto range = gPerforms.equal_range(target);
            for (auto it = range.first; it != range.second; ++it) {
                if (it->second == *holder) {
                    gPerforms.erase(it);
                    break;
                }
            }
        }
        call();
    });
    *holder = id;
    gPerforms.emplace(target, id);
}

void cancelPreviousPerformRequests(const void* target) {
    std::vector<RunLoop::TimerId> ids;
    {
        std::lock_guard lock(gPerformMutex);
        auto range = gPerforms.equal_range(target);
        for (auto it = range.first; it != range.second; ++it) ids.push_back(it->second);
        gPerforms.erase(target);
    }
    for (auto id : ids) RunLoop::main().cancel(id);
}
