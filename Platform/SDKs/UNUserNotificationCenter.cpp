/*
 * Puts each delivery on the main queue, asks the delegate there, and appends to a list once the
 * completion is called, which may be much later or on another thread. The lists therefore follow
 * the order of the answers, not of the deliveries.
 */
#include "SDKs/UNUserNotificationCenter.hpp"

#include <atomic>

#include "Foundation/DispatchQueue.hpp"

UNUserNotificationCenter& UNUserNotificationCenter::currentNotificationCenter() {
    // The sole instance is static, so the queued blocks can capture this.
    static UNUserNotificationCenter center;
    return center;
}

void UNUserNotificationCenter::deliverInForeground(UNNotification notification) {
    DispatchQueue::main()->async([this, notification = std::move(notification)] {
        // Shared because std::function may copy the completion, and the copies must agree on
        // whether an answer was given.
        auto answered = std::make_shared<std::atomic<bool>>(false);
        auto completion = [this, answered, identifier = notification.request.identifier](
                              UNNotificationPresentationOptions options) {
            // exchange returns the old value: false for the first call, true for later ones, even
            // when two threads race.
            if (answered->exchange(true)) return;
            std::lock_guard lock(mutex_);
            presented_.push_back({identifier, options});
        };
        // Holds the delegate alive for the length of the call.
        if (auto target = delegate.lock())
            target->userNotificationCenterWillPresentNotificationWithCompletionHandler(*this, notification,
                                                                                       completion);
        else
            completion(UNNotificationPresentationOptionNone);
    });
}

void UNUserNotificationCenter::deliverResponse(UNNotificationResponse response) {
    // Works as deliverInForeground does, but records the identifier alone, not the action chosen.
    DispatchQueue::main()->async([this, response = std::move(response)] {
        auto answered = std::make_shared<std::atomic<bool>>(false);
        auto completion = [this, answered, identifier = response.notification.request.identifier] {
            if (answered->exchange(true)) return;
            std::lock_guard lock(mutex_);
            responses_.push_back(identifier);
        };
        if (auto target = delegate.lock())
            target->userNotificationCenterDidReceiveNotificationResponseWithCompletionHandler(*this, response,
                                                                                              completion);
        else
            completion();
    });
}

std::vector<UNPresentationRecord> UNUserNotificationCenter::presentedNotifications() const {
    std::lock_guard lock(mutex_);
    return presented_;
}

std::vector<std::string> UNUserNotificationCenter::completedResponses() const {
    std::lock_guard lock(mutex_);
    return responses_;
}

// A delivery still queued is not cancelled: it runs with the delegate set by then and adds to the
// emptied lists.
void UNUserNotificationCenter::reset() {
    std::lock_guard lock(mutex_);
    delegate.reset();
    presented_.clear();
    responses_.clear();
}
