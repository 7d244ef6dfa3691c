#pragma once
// The system notification centre's stand-in. The host (or a test) delivers a notification while the
// application is in front, or the user's response to one; the centre asks its delegate on the main
// queue and records what the delegate answered.

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "SDKs/UNNotification.hpp"

using UNNotificationPresentationOptions = unsigned long;
inline constexpr UNNotificationPresentationOptions UNNotificationPresentationOptionNone = 0;
inline constexpr UNNotificationPresentationOptions UNNotificationPresentationOptionBadge = 1 << 0;
inline constexpr UNNotificationPresentationOptions UNNotificationPresentationOptionSound = 1 << 1;
inline constexpr UNNotificationPresentationOptions UNNotificationPresentationOptionAlert = 1 << 2;

class UNUserNotificationCenter;

// Both call-backs are optional; without them a notification in front is not presented and a response
// is simply completed.
class UNUserNotificationCenterDelegate {
public:
    virtual ~UNUserNotificationCenterDelegate() = default;
    virtual void userNotificationCenterWillPresentNotificationWithCompletionHandler(
        UNUserNotificationCenter& center, const UNNotification& notification,
        std::function<void(UNNotificationPresentationOptions options)> completionHandler) {
        completionHandler(UNNotificationPresentationOptionNone);
    }
    virtual void userNotificationCenterDidReceiveNotificationResponseWithCompletionHandler(
        UNUserNotificationCenter& center, const UNNotificationResponse& response,
        std::function<void()> completionHandler) {
        completionHandler();
    }
};

// One notification delivered in front and how the delegate chose to present it.
struct UNPresentationRecord {
    std::string identifier;
    UNNotificationPresentationOptions options = UNNotificationPresentationOptionNone;
};

class UNUserNotificationCenter {
public:
    static UNUserNotificationCenter& currentNotificationCenter();

    std::weak_ptr<UNUserNotificationCenterDelegate> delegate;

    // The host's side. Each asks the delegate in a later turn of the main queue; a delegate that has
    // gone by then counts as none. The delegate's first completion call is recorded, later ones are
    // ignored.
    void deliverInForeground(UNNotification notification);
    void deliverResponse(UNNotificationResponse response);

    // Tests: presentations answered, identifiers of responses completed, in order.
    std::vector<UNPresentationRecord> presentedNotifications() const;
    std::vector<std::string> completedResponses() const;
    void reset();

private:
    UNUserNotificationCenter() = default;
    mutable std::mutex mutex_;
    std::vector<UNPresentationRecord> presented_;
    std::vector<std::string> responses_;
};
