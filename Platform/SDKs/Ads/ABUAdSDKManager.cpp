#include "SDKs/Ads/ABUAdSDKManager.hpp"

#include <vector>

#include "SDKs/Ads/AdPlayback.hpp"

namespace {
struct Waiting {
    std::weak_ptr<void> observer;
    std::function<void(const std::shared_ptr<void>&)> action;
};
std::string gAppId;
std::string gKsAppId;
bool gConfigLoaded = false;
int gGeneration = 0;
std::vector<Waiting> gWaiting;

void configArrived() {
    gConfigLoaded = true;
    auto waiting = std::move(gWaiting);
    gWaiting.clear();
    for (auto& w : waiting)
        if (auto observer = w.observer.lock()) w.action(observer);
}
}  // namespace

void ABUAdSDKManager::setupSDKWithAppId(const std::string& appId) {
    AdSDKLog::record("ABUAdSDKManager.setupSDKWithAppId " + appId);
    gAppId = appId;
    const int generation = gGeneration;
    adAfter(AdScenario::gromoreConfigDelay(), [generation] {
        if (generation == gGeneration) configArrived();
    });
}

std::string ABUAdSDKManager::appId() {
    return gAppId;
}

bool ABUAdSDKManager::configDidLoad() {
    return gConfigLoaded;
}

void ABUAdSDKManager::addConfigLoadSuccessObserver(std::weak_ptr<void> observer,
                                                   std::function<void(const std::shared_ptr<void>&)> action) {
    AdSDKLog::record("ABUAdSDKManager.addConfigLoadSuccessObserver");
    if (gConfigLoaded) {
        adAfter(0, [observer, action] {
            if (auto o = observer.lock()) action(o);
        });
        return;
    }
    gWaiting.push_back({std::move(observer), std::move(action)});
}

void ABUAdSDKManager::reset() {
    gAppId.clear();
    gConfigLoaded = false;
    gWaiting.clear();
    ++gGeneration;
}

void KSAdSDKManager::setAppId(const std::string& appId) {
    AdSDKLog::record("KSAdSDKManager.setAppId " + appId);
    gKsAppId = appId;
}

std::string KSAdSDKManager::appId() {
    return gKsAppId;
}
