#pragma once
// WorkInFlight: how much work the application has in flight: every job posted to a dispatch queue
// (the main queue included) until it has run, and every network transfer until its completion is
// queued. A job that starts the next step of a chain before it ends keeps the count above zero for
// the whole chain, so a count of zero means no chain is under way. Timers and delayed jobs are not
// work in flight. A headless script's `settle` step waits for zero (and for the animations to end).

#include <atomic>

namespace WorkInFlight {

long count();

// Counts one piece of work for its lifetime.
class Token {
public:
    Token();
    ~Token() { reset(); }
    Token(const Token&) = delete;
    Token& operator=(const Token&) = delete;
    // Ends the count early (idempotent).
    void reset();

private:
    std::atomic<bool> held_{true};
};

}  // namespace WorkInFlight
