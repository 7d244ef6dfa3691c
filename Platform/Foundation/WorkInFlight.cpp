/*
 * Keeps one process-wide atomic total that each Token raises when made and lowers when it ends.
 */
#include "Foundation/WorkInFlight.hpp"

namespace WorkInFlight {
namespace {

std::atomic<long>& counter() {
    static std::atomic<long> value{0};
    return value;
}

}  // namespace

long count() {
    return counter().load();
}

Token::Token() {
    counter().fetch_add(1);
}

void Token::reset() {
    // exchange lets just the first call subtract.
    if (held_.exchange(false)) counter().fetch_sub(1);
}

}  // namespace WorkInFlight
