/*
 * Holds a few process-wide settings behind static setters and getters. One mutex guards them all,
 * and each getter returns a copy taken under it.
 */
#include "SDKs/Ads/BUAdSDKManager.hpp"

#include <mutex>

#include "SDKs/Ads/AdScenario.hpp"

namespace {
std::mutex gMutex;
std::string gAppID;
bool gPaid = false;
int gLogLevel = 0;
int gOfflineType = -1;
}  // namespace

void BUAdSDKManager::setAppID(const std::string& appID) {
    // Recorded before gMutex is taken, so the log's own lock is never held together with it.
    AdSDKLog::record("BUAdSDKManager.setAppID " + appID);
    std::lock_guard lock(gMutex);
    gAppID = appID;
}

std::string BUAdSDKManager::appID() {
    std::lock_guard lock(gMutex);
    return gAppID;
}

void BUAdSDKManager::setIsPaidApp(bool paid) {
    std::lock_guard lock(gMutex);
    gPaid = paid;
}

bool BUAdSDKManager::isPaidApp() {
    std::lock_guard lock(gMutex);
    return gPaid;
}

void BUAdSDKManager::setLoglevel(int level) {
    std::lock_guard lock(gMutex);
    gLogLevel = level;
}

int BUAdSDKManager::loglevel() {
    std::lock_guard lock(gMutex);
    return gLogLevel;
}

void BUAdSDKManager::setOfflineType(int type) {
    std::lock_guard lock(gMutex);
    gOfflineType = type;
}

int BUAdSDKManager::offlineType() {
    std::lock_guard lock(gMutex);
    return gOfflineType;
}

// Restores the values the globals are initialised with above; a change to one must be made in
// both.
void BUAdSDKManager::reset() {
    std::lock_guard lock(gMutex);
    gAppID.clear();
    gOfflineType = -1;
    gPaid = false;
    gLogLevel = 0;
}
