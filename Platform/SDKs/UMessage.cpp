/*
 * Stores what registration was given, answers it on the main queue with the scenario's verdict,
 * and pairs each received notification with the alert switch. The state is process-wide behind one
 * mutex, and the getters return copies.
 */
#include "SDKs/UMessage.hpp"

#include <mutex>

#include "Foundation/DispatchQueue.hpp"
#include "Foundation/Scenario.hpp"

namespace {

std::mutex gMutex;
bool gRegistered = false;
long gTypes = 0;
nlohmann::json gLaunchOptions = nlohmann::json::object();
bool gAutoAlert = true;
std::vector<UMessageReceipt> gReceived;

bool userAllows() {
    const auto push = Scenario::section("push");
    const auto allowed = push.find("allowed");
    // Only a boolean false refuses; a string such as "no" or the number 0 still counts as allowed.
    return allowed == push.end() || !allowed->is_boolean() || allowed->get<bool>();
}

}  // namespace

void UMessage::registerForRemoteNotificationsWithLaunchOptions(
    const nlohmann::json& launchOptions, const UMessageRegisterEntity& entity,
    std::function<void(bool granted, const NSError* error)> completionHandler) {
    {
        std::lock_guard lock(gMutex);
        // Set before the verdict is known, so isRegistered() is true even when the user refuses.
        gRegistered = true;
        gTypes = entity.types;
        gLaunchOptions = launchOptions;
    }
    // Read now rather than when the handler runs, so a scenario changed in between does not alter
    // this answer.
    const bool granted = userAllows();
    if (!completionHandler) return;
    DispatchQueue::main()->async([completionHandler = std::move(completionHandler), granted] {
        if (granted) {
            completionHandler(true, nullptr);
            return;
        }
        // Lives only for the handler's call; a handler that needs the error later must copy it,
        // not keep the pointer.
        NSError error;
        error.domain = "UNErrorDomain";
        error.code = 1;  // notifications not allowed
        error.localizedDescription = "Notifications are not allowed for this application";
        completionHandler(false, &error);
    });
}

void UMessage::setAutoAlert(bool autoAlert) {
    std::lock_guard lock(gMutex);
    gAutoAlert = autoAlert;
}

void UMessage::didReceiveRemoteNotification(const nlohmann::json& userInfo) {
    std::lock_guard lock(gMutex);
    // Takes the switch as it stands now; a later setAutoAlert leaves earlier receipts unchanged.
    gReceived.push_back({userInfo, gAutoAlert});
}

bool UMessage::isRegistered() {
    std::lock_guard lock(gMutex);
    return gRegistered;
}

long UMessage::registeredTypes() {
    std::lock_guard lock(gMutex);
    return gTypes;
}

nlohmann::json UMessage::registeredLaunchOptions() {
    std::lock_guard lock(gMutex);
    return gLaunchOptions;
}

bool UMessage::autoAlert() {
    std::lock_guard lock(gMutex);
    return gAutoAlert;
}

std::vector<UMessageReceipt> UMessage::receivedNotifications() {
    std::lock_guard lock(gMutex);
    return gReceived;
}

void UMessage::reset() {
    std::lock_guard lock(gMutex);
    gRegistered = false;
    gTypes = 0;
    gLaunchOptions = nlohmann::json::object();
    gAutoAlert = true;
    gReceived.clear();
}
