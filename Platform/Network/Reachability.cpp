/*
 * Works out the status from the override, the scenario or the interfaces, in that order, and
 * reports changes by polling. Starting a notifier records a first status and sets a one-shot
 * timer; when it fires, the status is compared, a change is reported and the next timer is set. A
 * new override reaches running notifiers through a shared list of weak references. The mutex
 * guards the override and that list, but not an object's own timer and status fields, which belong
 * to the main thread.
 */
#include "Network/Reachability.hpp"

#include <ifaddrs.h>
#include <net/if.h>
#include <sys/socket.h>

#include <algorithm>
#include <mutex>
#include <utility>
#include <vector>

#include "Foundation/NSNotificationCenter.hpp"
#include "Foundation/Scenario.hpp"

namespace {

std::mutex gMutex;
std::optional<NetworkStatus> gOverride;
std::vector<std::weak_ptr<Reachability>> gNotifiers;  // objects whose notifier runs

}  // namespace

ReachabilityPtr Reachability::reachabilityWithHostName(const std::string& hostName) {
    // The constructor is private, so std::make_shared could not call it.
    return ReachabilityPtr(new Reachability(hostName));
}

ReachabilityPtr Reachability::reachabilityForInternetConnection() {
    return ReachabilityPtr(new Reachability({}));
}

// The timer's closure holds a weak reference, so an object can go while its timer is pending. Its
// expired entry in gNotifiers stays until a later start or stop prunes it.
Reachability::~Reachability() {
    if (timer_) RunLoop::main().cancel(timer_);
}

NetworkStatus Reachability::currentReachabilityStatus() const {
    {
        std::lock_guard lock(gMutex);
        if (gOverride) return *gOverride;
    }
    if (auto status = statusFromScenario(Scenario::section("network"))) return *status;
    return interfaceStatus();
}

// A recognised "status" wins over "reachable", and an unknown one falls through to it: {"status":
// "other", "reachable": false} gives NotReachable.
std::optional<NetworkStatus> Reachability::statusFromScenario(const nlohmann::json& section) {
    if (!section.is_object()) return std::nullopt;
    if (auto it = section.find("status"); it != section.end() && it->is_string()) {
        const std::string& status = it->get_ref<const std::string&>();
        if (status == "none") return NotReachable;
        if (status == "wifi") return ReachableViaWiFi;
        if (status == "wwan") return ReachableViaWWAN;
    }
    if (auto it = section.find("reachable"); it != section.end() && it->is_boolean()) {
        return it->get<bool>() ? ReachableViaWiFi : NotReachable;
    }
    return std::nullopt;
}

NetworkStatus Reachability::interfaceStatus() {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return NotReachable;
    NetworkStatus status = NotReachable;
    for (ifaddrs* entry = list; entry; entry = entry->ifa_next) {
        if (!entry->ifa_addr || (entry->ifa_flags & IFF_LOOPBACK) || !(entry->ifa_flags & IFF_UP)) continue;
        const int family = entry->ifa_addr->sa_family;
        if (family == AF_INET || family == AF_INET6) {
            status = ReachableViaWiFi;
            break;
        }
    }
    freeifaddrs(list);
    return status;
}

bool Reachability::startNotifier() {
    if (notifying_) return true;
    notifying_ = true;
    // This is the baseline: starting reports nothing, and later checks report differences from it.
    lastStatus_ = currentReachabilityStatus();
    {
        std::lock_guard lock(gMutex);
        std::erase_if(gNotifiers, [](const auto& weak) { return weak.expired(); });
        gNotifiers.push_back(weak_from_this());
    }
    scheduleCheck();
    return true;
}

void Reachability::stopNotifier() {
    if (!notifying_) return;
    notifying_ = false;
    if (timer_) RunLoop::main().cancel(std::exchange(timer_, 0));
    std::lock_guard lock(gMutex);
    std::erase_if(gNotifiers, [this](const auto& weak) {
        auto locked = weak.lock();
        return !locked || locked.get() == this;
    });
}

void Reachability::scheduleCheck() {
    timer_ = RunLoop::main().scheduleAfter(kPollInterval, [weak = weak_from_this()] {
        // The callback run by check() may stop the notifier, so notifying_ is read again before
        // another timer is set.
        auto self = weak.lock();
        if (!self || !self->notifying_) return;
        self->timer_ = 0;
        self->check();
        if (self->notifying_) self->scheduleCheck();
    });
}

void Reachability::check() {
    const NetworkStatus status = currentReachabilityStatus();
    if (status == lastStatus_) return;
    lastStatus_ = status;
    auto keepAlive = shared_from_this();  // the callback may drop the caller's last reference
    if (reachabilityChanged) reachabilityChanged(*this);
    NSNotificationCenter::defaultCenter().postNotificationName(kReachabilityChangedNotification, this);
}

void Reachability::setStatusOverride(std::optional<NetworkStatus> status) {
    {
        std::lock_guard lock(gMutex);
        gOverride = status;
    }
    RunLoop::main().post([] {
        // Strong references are gathered under the lock and checked after its release, because
        // check() takes gMutex itself and a std::mutex cannot be locked twice by one thread.
        std::vector<ReachabilityPtr> notifiers;
        {
            std::lock_guard lock(gMutex);
            for (auto& weak : gNotifiers) {
                if (auto locked = weak.lock()) notifiers.push_back(std::move(locked));
            }
        }
        for (auto& reachability : notifiers) {
            // A callback earlier in this loop may have stopped this notifier.
            if (reachability->notifying_) reachability->check();
        }
    });
}
