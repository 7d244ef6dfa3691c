#pragma once
// The system's notification values: content with its user info, the trigger that caused it (a push
// from a server or a local trigger), the request, the delivered notification and the user's response.

#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

class UNNotificationTrigger {
public:
    virtual ~UNNotificationTrigger() = default;
    bool repeats = false;
};
using UNNotificationTriggerPtr = std::shared_ptr<UNNotificationTrigger>;

// A notification that came from a server (a remote, push notification).
class UNPushNotificationTrigger : public UNNotificationTrigger {};

class UNTimeIntervalNotificationTrigger : public UNNotificationTrigger {
public:
    static std::shared_ptr<UNTimeIntervalNotificationTrigger> triggerWithTimeInterval(double timeInterval,
                                                                                      bool repeats) {
        auto trigger = std::make_shared<UNTimeIntervalNotificationTrigger>();
        trigger->timeInterval = timeInterval;
        trigger->repeats = repeats;
        return trigger;
    }
    double timeInterval = 0;
};

struct UNNotificationContent {
    std::string title;
    std::string subtitle;
    std::string body;
    std::optional<long> badge;
    nlohmann::json userInfo = nlohmann::json::object();
};

struct UNNotificationRequest {
    static UNNotificationRequest requestWithIdentifier(std::string identifier, UNNotificationContent content,
                                                       UNNotificationTriggerPtr trigger) {
        return {std::move(identifier), std::move(content), std::move(trigger)};
    }
    std::string identifier;
    UNNotificationContent content;
    UNNotificationTriggerPtr trigger;  // null: delivered at once
};

struct UNNotification {
    double date = 0;  // seconds since 1970
    UNNotificationRequest request;
};

inline constexpr const char* UNNotificationDefaultActionIdentifier =
    "com.apple.UNNotificationDefaultActionIdentifier";
inline constexpr const char* UNNotificationDismissActionIdentifier =
    "com.apple.UNNotificationDismissActionIdentifier";

struct UNNotificationResponse {
    UNNotification notification;
    std::string actionIdentifier = UNNotificationDefaultActionIdentifier;
};
