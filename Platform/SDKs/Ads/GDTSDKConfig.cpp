/*
 * Holds the application id and the location switch as process-wide state, with one mutex guarding
 * both.
 */
#include "SDKs/Ads/GDTSDKConfig.hpp"

#include <mutex>

#include "SDKs/Ads/AdScenario.hpp"

namespace {
std::mutex gMutex;
std::string gAppId;
bool gGPS = true;
}  // namespace

bool GDTSDKConfig::registerAppId(const std::string& appId) {
    AdSDKLog::record("GDTSDKConfig.registerAppId " + appId);
    std::lock_guard lock(gMutex);
    gAppId = appId;
    // An empty id is still stored and replaces an earlier one; only the result reports it.
    return !appId.empty();
}

std::string GDTSDKConfig::appId() {
    std::lock_guard lock(gMutex);
    // Returned by value, so the copy is made under the lock.
    return gAppId;
}

void GDTSDKConfig::enableGPS(bool enabled) {
    std::lock_guard lock(gMutex);
    gGPS = enabled;
}

bool GDTSDKConfig::isGPSEnabled() {
    std::lock_guard lock(gMutex);
    return gGPS;
}

void GDTSDKConfig::reset() {
    std::lock_guard lock(gMutex);
    gAppId.clear();
    gGPS = true;
}
