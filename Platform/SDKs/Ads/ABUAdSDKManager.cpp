/*
 * Keeps the mediation SDK's state in file-level globals and plays its start-up: setupSDKWithAppId
 * schedules the configuration's arrival, which runs the registered adapter blocks and then the
 * waiting observers. Observers and blocks that come after the arrival are served through adAfter
 * instead. reset() starts a new generation, so an arrival scheduled before it does nothing.
 */
#include "SDKs/Ads/ABUAdSDKManager.hpp"

#include <algorithm>
#include <map>
#include <utility>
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
// Raised by reset(). Delayed work captures the value it was scheduled under and runs only if it
// still matches: work scheduled at 0 is dropped once a reset has made it 1.
int gGeneration = 0;
std::vector<Waiting> gWaiting;
int gThemeStatus = 0;
std::vector<std::pair<std::string, std::function<void()>>> gAdapterBlocks;
std::map<std::string, int> gAdapterSetUps;

// Counts the set-up even when the block is empty.
void setUpAdapter(const std::string& adapter, const std::function<void()>& block) {
    ++gAdapterSetUps[adapter];
    if (block) block();
}

void configArrived() {
    // Set before the blocks and actions run, so an observer added from inside one takes the late
    // path and is not put into gWaiting.
    gConfigLoaded = true;
    for (const auto& [adapter, block] : gAdapterBlocks) setUpAdapter(adapter, block);
    // Moved out first, so that an action which calls reset() does not clear the list being walked.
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

void ABUAdSDKManager::setThemeStatus(int status) {
    AdSDKLog::record("ABUAdSDKManager.setThemeStatus " + std::to_string(status));
    gThemeStatus = status;
}

int ABUAdSDKManager::themeStatus() {
    return gThemeStatus;
}

void ABUAdSDKManager::configAdapterWithBlock(const std::string& adapter, std::function<void()> block) {
    AdSDKLog::record("ABUAdSDKManager.configAdapter " + adapter);
    auto it = std::find_if(gAdapterBlocks.begin(), gAdapterBlocks.end(),
                           [&](const auto& entry) { return entry.first == adapter; });
    if (it == gAdapterBlocks.end())
        gAdapterBlocks.emplace_back(adapter, block);
    else
        it->second = block;
    // The arrival has already walked the list, so this block needs a run of its own; each
    // registration after the arrival raises the adapter's count again.
    if (gConfigLoaded) {
        const int generation = gGeneration;
        adAfter(0, [generation, adapter, block] {
            if (generation == gGeneration) setUpAdapter(adapter, block);
        });
    }
}

int ABUAdSDKManager::adapterSetUpCount(const std::string& adapter) {
    // find, not operator[], so asking about an unknown adapter adds no entry.
    const auto it = gAdapterSetUps.find(adapter);
    return it == gAdapterSetUps.end() ? 0 : it->second;
}

void ABUAdSDKManager::reset() {
    gAppId.clear();
    gConfigLoaded = false;
    gWaiting.clear();
    gThemeStatus = 0;
    gAdapterBlocks.clear();
    gAdapterSetUps.clear();
    ++gGeneration;
}

void KSAdSDKManager::setAppId(const std::string& appId) {
    AdSDKLog::record("KSAdSDKManager.setAppId " + appId);
    gKsAppId = appId;
}

std::string KSAdSDKManager::appId() {
    return gKsAppId;
}
