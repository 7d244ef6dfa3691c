#pragma once
// Tells the start-up whether the application may use the network: accessible, restricted (cellular
// data denied to the application while a connection exists) or unknown. It combines a reachability
// watch on one host with the cellular-data restriction state and the current network type, and
// reports a state only when it differs from the last one. On the first run ever it starts watching
// only after the application has been active for a while without interruption.

#include <functional>
#include <memory>
#include <vector>

#include "Foundation/NSNotificationCenter.hpp"
#include "Foundation/RunLoop.hpp"

class Reachability;
class CTCellularData;

enum WMNetworkAccessibleState : unsigned long {
    WMNetworkChecking = 0,
    WMNetworkUnknown = 1,
    WMNetworkAccessible = 2,
    WMNetworkRestricted = 3,
};

// Network types of the check: 0 could not be read, 1 none, 2 WiFi, 3 cellular.
enum WMNetworkType : long {
    WMNetworkTypeUnknown = 0,
    WMNetworkTypeOffline = 1,
    WMNetworkTypeWiFi = 2,
    WMNetworkTypeCellularData = 3,
};

inline constexpr const char* WMNetworkAccessibityChangedNotification =
    "WMNetworkAccessibityChangedNotification";

class WMNetworkAccessibity : public std::enable_shared_from_this<WMNetworkAccessibity> {
public:
    using StateBlock = std::function<void(WMNetworkAccessibleState state)>;

    static std::shared_ptr<WMNetworkAccessibity> sharedInstance();
    static void start();
    static void stop();
    static void setStateDidUpdateNotifier(StateBlock block);
    static WMNetworkAccessibleState currentState();
    // Called once, on the main thread, when the first check after set-up begins (the start-up times
    // its wait for a decisive answer from then).
    static void setFirstCheckNotifier(std::function<void()> block);

    void monitorNetworkAccessibleStateWithCompletionBlock(StateBlock block);
    // Sets the notifier and checks at once.
    void setNetworkAccessibleStateDidUpdateNotifier(StateBlock block);
    WMNetworkAccessibleState instanceCurrentState() const { return previousState_; }

    // The first run's waits, in seconds: before the activity wait, and of uninterrupted activity.
    static constexpr double kFirstRunDelay = 1.0;
    static constexpr double kActiveWait = 2.0;
    static constexpr double kRetryInterval = 0.1;
    static constexpr const char* kRunFlagKey = "WMNetworkAccessibityRunFlag";

    ~WMNetworkAccessibity();
    // Tests: a fresh shared instance (the old one is torn down).
    static void resetSharedInstance();

private:
    WMNetworkAccessibity() = default;

    void setupNetworkAccessibity();
    void cleanNetworkAccessibity();
    void startNotifiers();
    void waitActive(std::function<void()> block);
    void checkActiveLater();
    void ensureActive();
    void cancelEnsureActive();
    void applicationWillResignActive();
    void applicationDidBecomeActive();
    void startCheck();
    void getCurrentNetworkType(std::function<void(WMNetworkType)> block);
    static WMNetworkType getNetworkTypeFromStatusBar();
    static bool isWiFiEnable();
    void notiWithAccessibleState(WMNetworkAccessibleState state);

    std::shared_ptr<Reachability> reachability_;
    std::shared_ptr<CTCellularData> cellularData_;
    std::vector<std::function<void()>> becomeActiveCallbacks_;
    bool hasBecomeActiveQueue_ = false;
    WMNetworkAccessibleState previousState_ = WMNetworkChecking;
    StateBlock stateNotifier_;
    std::function<void()> firstCheckNotifier_;
    bool checked_ = false;
    bool checkActiveLaterWhenDidBecomeActive_ = false;
    bool checkingActiveLater_ = false;
    RunLoop::TimerId ensureActiveTimer_ = 0;
    bool observing_ = false;
};
