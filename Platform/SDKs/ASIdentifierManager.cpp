/*
 * Checks the tracking permission on every call and looks for the device's identifier only when it
 * is authorised, so a refusal neither reads nor creates advertising.json. The lookup keeps no copy
 * in memory: each permitted call asks the scenario and then the file again, under one lock.
 */
#include "SDKs/ASIdentifierManager.hpp"

#include <cstdio>
#include <mutex>

#include <nlohmann/json.hpp>

#include "Foundation/AppContainer.hpp"
#include "Foundation/JSONParse.hpp"
#include "Foundation/NSFileManager.hpp"
#include "Foundation/NSUUID.hpp"
#include "Foundation/Scenario.hpp"
#include "SDKs/ATTrackingManager.hpp"

namespace {

// Changes ASCII letters only, whatever the locale, which is enough for hex digits: "3f" becomes
// "3F".
std::string upper(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return text;
}

// The device's identifier: the scenario's, else the one kept beside the installation, else a new one
// kept there now (a damaged file is replaced).
std::string deviceIdentifier() {
    static std::mutex mutex;
    // Held from the first read to the write; otherwise two threads that find no file could each
    // create and return a different identifier.
    std::lock_guard lock(mutex);
    const auto device = Scenario::section("device");
    // The type is tested before get, which throws on a non-string; an invalid value falls through
    // to the file.
    if (auto it = device.find("advertisingIdentifier");
        it != device.end() && it->is_string() && NSUUID::isValidUUIDString(it->get<std::string>()))
        return upper(it->get<std::string>());
    const std::string path = AppContainer::devicePath() + "/advertising.json";
    if (const auto bytes = NSFileManager::defaultManager().contentsAtPath(path)) {
        const auto stored = parseJSON(*bytes);
        if (stored.is_object() && stored.contains("advertisingIdentifier") &&
            stored["advertisingIdentifier"].is_string() &&
            NSUUID::isValidUUIDString(stored["advertisingIdentifier"].get<std::string>()))
            return upper(stored["advertisingIdentifier"].get<std::string>());
    }
    const std::string identifier = NSUUID::UUIDString();
    NSError error;
    NSFileManager::defaultManager().createDirectoryAtPath(AppContainer::devicePath(), true, nullptr);
    // A failed write is only logged and this call still returns the new identifier, but with
    // nothing stored the next call generates another.
    if (!writeFileAtomically(path, nlohmann::json{{"advertisingIdentifier", identifier}}.dump() + "\n",
                             &error))
        std::fprintf(stderr, "ASIdentifierManager: cannot keep the identifier: %s\n",
                     error.localizedDescription.c_str());
    return identifier;
}

}  // namespace

ASIdentifierManager& ASIdentifierManager::sharedManager() {
    // Never destroyed: worker threads may still use it while the process exits.
    static auto* manager = new ASIdentifierManager();
    return *manager;
}

bool ASIdentifierManager::isAdvertisingTrackingEnabled() {
    // Denied, restricted and not yet determined all count as disabled.
    return ATTrackingManager::trackingAuthorizationStatus() ==
           ATTrackingManagerAuthorizationStatus::Authorized;
}

std::string ASIdentifierManager::advertisingIdentifier() {
    return isAdvertisingTrackingEnabled() ? deviceIdentifier() : kZeroIdentifier;
}
