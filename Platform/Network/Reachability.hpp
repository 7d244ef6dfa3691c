#pragma once
// Network reachability: whether the machine has a usable network interface, for the internet or for
// one host, with change reports polled on the main run loop. The scenario's "network" section and a
// test override take precedence over the interfaces.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "Foundation/RunLoop.hpp"

enum NetworkStatus : long { NotReachable = 0, ReachableViaWiFi = 1, ReachableViaWWAN = 2 };

// Posted on the main thread with the Reachability object whose status changed as its sender.
inline constexpr const char* kReachabilityChangedNotification = "kReachabilityChangedNotification";

class Reachability;
using ReachabilityPtr = std::shared_ptr<Reachability>;

class Reachability : public std::enable_shared_from_this<Reachability> {
public:
    static constexpr double kPollInterval = 2.0;

    static ReachabilityPtr reachabilityWithHostName(const std::string& hostName);
    static ReachabilityPtr reachabilityForInternetConnection();
    ~Reachability();

    // A host's status follows the interfaces: the name is not resolved.
    NetworkStatus currentReachabilityStatus() const;
    bool isReachable() const { return currentReachabilityStatus() != NotReachable; }
    const std::string& hostName() const { return hostName_; }

    // Main thread. Checks every kPollInterval seconds of the run loop's clock (and at once after an
    // override changes); on a change calls reachabilityChanged and posts
    // kReachabilityChangedNotification.
    bool startNotifier();
    void stopNotifier();
    std::function<void(Reachability&)> reachabilityChanged;

    // Tests: forces every reachability object to status (none: back to the scenario and interfaces)
    // and has the running notifiers check on the next turn of the main run loop.
    static void setStatusOverride(std::optional<NetworkStatus> status);
    // The status a scenario "network" section sets: {"reachable": false} or
    // {"status": "none" | "wifi" | "wwan"}; none when it sets nothing.
    static std::optional<NetworkStatus> statusFromScenario(const nlohmann::json& section);
    // WiFi when a non-loopback interface that is up has an address, else NotReachable. Linux has no
    // cellular interface to find, so WWAN comes only from the scenario or the override.
    static NetworkStatus interfaceStatus();

private:
    explicit Reachability(std::string hostName) : hostName_(std::move(hostName)) {}
    void check();
    void scheduleCheck();

    std::string hostName_;
    bool notifying_ = false;
    NetworkStatus lastStatus_ = NotReachable;
    RunLoop::TimerId timer_ = 0;
};
