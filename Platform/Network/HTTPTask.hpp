#pragma once
// One request in flight on an HTTPClient: its identity, its state and the way to cancel it.

#include <atomic>
#include <memory>

#include "Network/HTTPRequest.hpp"

class HTTPTask;
using HTTPTaskPtr = std::shared_ptr<HTTPTask>;

class HTTPTask : public std::enable_shared_from_this<HTTPTask> {
public:
    enum class State { Running, Canceling, Completed };

    virtual ~HTTPTask() = default;

    long taskIdentifier() const { return identifier_; }
    const HTTPRequest& originalRequest() const { return request_; }
    State state() const { return state_.load(); }

    // Asks the task to stop; it then completes with NSURLErrorCancelled unless it had already
    // finished. Safe from any thread, any number of times.
    virtual void cancel() = 0;

protected:
    HTTPTask(long identifier, HTTPRequest request) : identifier_(identifier), request_(std::move(request)) {}

    const long identifier_;
    const HTTPRequest request_;
    std::atomic<State> state_{State::Running};
};
