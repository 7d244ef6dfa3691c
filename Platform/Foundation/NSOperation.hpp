#pragma once
// A unit of work that can be cancelled (NSOperation): cancelling only marks it, and the work looks at
// the mark. Safe from any thread.

#include <atomic>
#include <memory>

class NSOperation {
public:
    virtual ~NSOperation() = default;
    virtual void cancel() { cancelled_ = true; }
    bool isCancelled() const { return cancelled_; }

private:
    std::atomic<bool> cancelled_{false};
};
using NSOperationPtr = std::shared_ptr<NSOperation>;
