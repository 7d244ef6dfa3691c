/*
 * Keeps one process-wide atomic count of requests, so calls from several threads are not lost.
 */
#include "SDKs/SKStoreReviewController.hpp"

#include <atomic>

namespace {
std::atomic<int> gRequests{0};
}

void SKStoreReviewController::requestReview() {
    ++gRequests;
}

int SKStoreReviewController::requestCount() {
    return gRequests.load();
}

void SKStoreReviewController::reset() {
    gRequests = 0;
}
