#include "Network/CTCellularData.hpp"

#include <algorithm>
#include <mutex>
#include <vector>

#include "Foundation/DispatchQueue.hpp"
#include "Foundation/Scenario.hpp"

namespace {

std::mutex gMutex;
std::optional<CTCellularDataRestrictedState> gOverride;
std::vector<std::weak_ptr<CTCellularData>> gObjects;

DispatchQueuePtr notifierQueue() {
    // Never destroyed: worker threads may still use it while the process exits.
    static auto* queue = new DispatchQueuePtr(DispatchQueue::serial(CTCellularData::kQueueLabel));
    return *queue;
}

CTCellularDataRestrictedState scenarioState() {
    const auto section = Scenario::section("network");
    const auto it = section.find("cellularData");
    if (it == section.end() || !it->is_string()) return kCTCellularDataNotRestricted;
    const std::string& text = it->get_ref<const std::string&>();
    if (text == "restricted") return kCTCellularDataRestricted;
    if (text == "unknown") return kCTCellularDataRestrictedStateUnknown;
    return kCTCellularDataNotRestricted;
}

}  // namespace

std::shared_ptr<CTCellularData> CTCellularData::create() {
    std::shared_ptr<CTCellularData> object(new CTCellularData());
    std::lock_guard lock(gMutex);
    std::erase_if(gObjects, [](const auto& weak) { return weak.expired(); });
    gObjects.push_back(object);
    return object;
}

CTCellularData::~CTCellularData() = default;

CTCellularDataRestrictedState CTCellularData::restrictedState() const {
    {
        std::lock_guard lock(gMutex);
        if (gOverride) return *gOverride;
    }
    return scenarioState();
}

void CTCellularData::setCellularDataRestrictionDidUpdateNotifier(
    std::function<void(CTCellularDataRestrictedState)> notifier) {
    {
        std::lock_guard lock(gMutex);
        notifier_ = std::move(notifier);
        if (!notifier_) return;
    }
    report(restrictedState());
}

void CTCellularData::report(CTCellularDataRestrictedState state) {
    notifierQueue()->async([weak = weak_from_this(), state] {
        auto self = weak.lock();
        if (!self) return;
        std::function<void(CTCellularDataRestrictedState)> notifier;
        {
            std::lock_guard lock(gMutex);
            notifier = self->notifier_;
        }
        if (notifier) notifier(state);
    });
}

void CTCellularData::setRestrictedStateOverride(std::optional<CTCellularDataRestrictedState> state) {
    std::vector<std::shared_ptr<CTCellularData>> objects;
    {
        std::lock_guard lock(gMutex);
        if (gOverride == state) return;
        gOverride = state;
        for (auto& weak : gObjects)
            if (auto object = weak.lock()) objects.push_back(object);
    }
    for (auto& object : objects) object->report(object->restrictedState());
}
