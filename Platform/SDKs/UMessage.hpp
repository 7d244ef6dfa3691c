#pragma once
// The push service's stand-in: registration with the launch options and the kinds of alert wanted,
// the SDK's own alert switch, and the notifications handed to it, all recorded for tests. The
// scenario's "push" section says whether the user allows notifications ({"push": {"allowed": false}};
// allowed when absent).

#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Foundation/NSError.hpp"

enum UMessageAuthorizationOptions : long {
    UMessageAuthorizationOptionBadge = 1 << 0,
    UMessageAuthorizationOptionSound = 1 << 1,
    UMessageAuthorizationOptionAlert = 1 << 2,
};

class UMessageRegisterEntity {
public:
    long types = 0;  // UMessageAuthorizationOptions combined
};

// A notification handed to the SDK and whether the SDK would have shown its own alert for it.
struct UMessageReceipt {
    nlohmann::json userInfo;
    bool autoAlert = true;
};

class UMessage {
public:
    // Answers once on the main queue: granted, and an error only when not granted.
    static void registerForRemoteNotificationsWithLaunchOptions(
        const nlohmann::json& launchOptions, const UMessageRegisterEntity& entity,
        std::function<void(bool granted, const NSError* error)> completionHandler);
    // Whether the SDK shows an alert of its own for a notification it is handed (on by default).
    static void setAutoAlert(bool autoAlert);
    static void didReceiveRemoteNotification(const nlohmann::json& userInfo);

    // Tests.
    static bool isRegistered();
    static long registeredTypes();
    static nlohmann::json registeredLaunchOptions();
    static bool autoAlert();
    static std::vector<UMessageReceipt> receivedNotifications();
    static void reset();
};
