/*
 * Watches network access through one shared instance and reports changes of state to a block and a
 * notification. Set-up leads to startNotifiers, at once or, on the first run, after a delay and a
 * spell of uninterrupted activity; from then on, reachability and cellular-restriction changes
 * both lead to startCheck. A check takes reachability first, then the restriction state, then the
 * network type, and its result passes through notiWithAccessibleState, which drops repeats.
 * Delayed work holds the instance weakly and checks that the set-up it belongs to still stands.
 */
#include "Common/WMNetworkAccessibity.hpp"

#include <mutex>

#include "Foundation/BuildSettings.hpp"
#include "Foundation/DispatchQueue.hpp"
#include "Foundation/NSUserDefaults.hpp"
#include "Network/CTCellularData.hpp"
#include "Network/NetworkInterfaces.hpp"
#include "Network/Reachability.hpp"
#include "UIKit/UIApplication.hpp"
#include "UIKit/UIStatusBar.hpp"

namespace {

std::shared_ptr<WMNetworkAccessibity>& sharedSlot() {
    static std::shared_ptr<WMNetworkAccessibity> instance;
    return instance;
}

}  // namespace

std::shared_ptr<WMNetworkAccessibity> WMNetworkAccessibity::sharedInstance() {
    auto& slot = sharedSlot();
    // Uses new because make_shared cannot reach the private constructor. Any static call may
    // create the instance, so currentState() before start() gives WMNetworkChecking.
    if (!slot) slot = std::shared_ptr<WMNetworkAccessibity>(new WMNetworkAccessibity());
    return slot;
}

void WMNetworkAccessibity::resetSharedInstance() {
    auto& slot = sharedSlot();
    // Torn down explicitly, since another holder of the pointer could keep the old instance alive
    // and watching after the slot is reset.
    if (slot) slot->cleanNetworkAccessibity();
    slot.reset();
}

WMNetworkAccessibity::~WMNetworkAccessibity() {
    cleanNetworkAccessibity();
}

void WMNetworkAccessibity::start() {
    sharedInstance()->setupNetworkAccessibity();
}

void WMNetworkAccessibity::stop() {
    sharedInstance()->cleanNetworkAccessibity();
}

// Replaces the previous block and starts no check, so a state already reported is not repeated to
// the new one.
void WMNetworkAccessibity::setStateDidUpdateNotifier(StateBlock block) {
    sharedInstance()->monitorNetworkAccessibleStateWithCompletionBlock(std::move(block));
}

void WMNetworkAccessibity::setFirstCheckNotifier(std::function<void()> block) {
    sharedInstance()->firstCheckNotifier_ = std::move(block);
}

WMNetworkAccessibleState WMNetworkAccessibity::currentState() {
    return sharedInstance()->previousState_;
}

void WMNetworkAccessibity::monitorNetworkAccessibleStateWithCompletionBlock(StateBlock block) {
    stateNotifier_ = std::move(block);
}

void WMNetworkAccessibity::setNetworkAccessibleStateDidUpdateNotifier(StateBlock block) {
    stateNotifier_ = std::move(block);
    // The result still passes the repeat filter, so the new block hears nothing if the state
    // equals the last one reported.
    startCheck();
}

// --- Set-up and tear-down --------------------------------------------------------------------------------

void WMNetworkAccessibity::setupNetworkAccessibity() {
    // Makes a second start() do nothing. Tear-down resets both pointers, which is what allows a
    // later start.
    if (reachability_ || cellularData_) return;
    auto& center = NSNotificationCenter::defaultCenter();
    std::weak_ptr<WMNetworkAccessibity> weak = weak_from_this();
    center.addObserver(this, UIApplicationWillResignActiveNotification, nullptr,
                       [weak](const NSNotification&) {
                           if (auto self = weak.lock()) self->applicationWillResignActive();
                       });
    center.addObserver(this, UIApplicationDidBecomeActiveNotification, nullptr,
                       [weak](const NSNotification&) {
                           if (auto self = weak.lock()) self->applicationDidBecomeActive();
                       });
    observing_ = true;
    reachability_ = Reachability::reachabilityWithHostName(BuildSettings::string("reachabilityHost"));
    becomeActiveCallbacks_.clear();
    hasBecomeActiveQueue_ = true;

    auto& defaults = NSUserDefaults::standardUserDefaults();
    const bool firstRun = !defaults.boolForKey(kRunFlagKey);
    // Stored as soon as set-up begins, so a stop and a new start during the delay count as a later
    // run and skip the wait.
    if (firstRun) defaults.setBool(true, kRunFlagKey);

    if (firstRun) {
        // Identifies this set-up without keeping its Reachability alive. After a stop the pointer
        // no longer matches reachability_, so the late callback gives up.
        std::weak_ptr<Reachability> setUp = reachability_;
        DispatchQueue::main()->after(kFirstRunDelay, [weak, setUp] {
            auto self = weak.lock();
            // Torn down (or set up anew) in the meantime: that set-up's own start holds.
            if (!self || !setUp.lock() || self->reachability_ != setUp.lock()) return;
            // The earliest start on a first run is therefore 3 seconds after set-up: 1 of delay,
            // then 2 of unbroken activity.
            self->waitActive([weak] {
                if (auto self = weak.lock()) self->startNotifiers();
            });
        });
    } else {
        startNotifiers();
    }
}

void WMNetworkAccessibity::startNotifiers() {
    // Tear-down may have happened while the activity wait was pending.
    if (!reachability_) return;
    std::weak_ptr<WMNetworkAccessibity> weak = weak_from_this();
    reachability_->reachabilityChanged = [weak](Reachability&) {
        if (auto self = weak.lock()) self->startCheck();
    };
    reachability_->startNotifier();
    cellularData_ = CTCellularData::create();
    cellularData_->setCellularDataRestrictionDidUpdateNotifier([weak](CTCellularDataRestrictedState) {
        // Moves to the main queue so that the check runs there whichever thread the notifier
        // arrives on.
        DispatchQueue::main()->async([weak] {
            if (auto self = weak.lock()) self->startCheck();
        });
    });
}

// Returns the instance to its state before set-up, except that the two notifier blocks are kept
// and serve the next start. It may be called repeatedly, since each part is released only if
// present; the destructor relies on this too.
void WMNetworkAccessibity::cleanNetworkAccessibity() {
    checked_ = false;
    if (observing_) {
        NSNotificationCenter::defaultCenter().removeObserver(this);
        observing_ = false;
    }
    if (cellularData_) {
        cellularData_->setCellularDataRestrictionDidUpdateNotifier(nullptr);
        cellularData_.reset();
    }
    if (reachability_) {
        reachability_->stopNotifier();
        reachability_->reachabilityChanged = nullptr;
        reachability_.reset();
    }
    cancelEnsureActive();
    becomeActiveCallbacks_.clear();
    hasBecomeActiveQueue_ = false;
    // Reset without telling the notifier; the first result after the next start is then reported
    // even if it equals the last one before the stop.
    previousState_ = WMNetworkChecking;
    checkActiveLaterWhenDidBecomeActive_ = false;
    checkingActiveLater_ = false;
}

// --- Activity wait ---------------------------------------------------------------------------------------

void WMNetworkAccessibity::waitActive(std::function<void()> block) {
    if (!hasBecomeActiveQueue_) return;
    becomeActiveCallbacks_.push_back(std::move(block));
    // Already active: the countdown starts now. Otherwise the flag leaves it to
    // applicationDidBecomeActive.
    if (UIApplication::sharedApplication().applicationState() == UIApplicationState::Active) {
        checkActiveLater();
    } else {
        checkActiveLaterWhenDidBecomeActive_ = true;
    }
}

void WMNetworkAccessibity::checkActiveLater() {
    checkingActiveLater_ = true;
    // Cancels a running countdown, so a second request restarts the full 2 seconds for every
    // waiting callback.
    cancelEnsureActive();
    std::weak_ptr<WMNetworkAccessibity> weak = weak_from_this();
    ensureActiveTimer_ = RunLoop::main().scheduleAfter(kActiveWait, [weak] {
        if (auto self = weak.lock()) {
            // 0 means no timer. Clearing the id first keeps a later cancel from using that of a
            // timer which has already fired.
            self->ensureActiveTimer_ = 0;
            self->ensureActive();
        }
    });
}

void WMNetworkAccessibity::ensureActive() {
    checkingActiveLater_ = false;
    // The list is moved out before the calls, so a callback that waits again or tears down changes
    // the member and not the vector being walked.
    auto callbacks = std::move(becomeActiveCallbacks_);
    becomeActiveCallbacks_.clear();
    for (auto& callback : callbacks)
        if (callback) callback();
}

void WMNetworkAccessibity::cancelEnsureActive() {
    if (ensureActiveTimer_) RunLoop::main().cancel(ensureActiveTimer_);
    ensureActiveTimer_ = 0;
}

void WMNetworkAccessibity::applicationWillResignActive() {
    // An interruption discards the time already counted: after 1.5 seconds of activity, the next
    // activation starts again from the full 2.
    if (checkingActiveLater_) {
        cancelEnsureActive();
        checkingActiveLater_ = false;
        checkActiveLaterWhenDidBecomeActive_ = true;
    }
}

void WMNetworkAccessibity::applicationDidBecomeActive() {
    if (checkActiveLaterWhenDidBecomeActive_) {
        checkActiveLater();
        checkActiveLaterWhenDidBecomeActive_ = false;
    }
}

// --- Check -----------------------------------------------------------------------------------------------

void WMNetworkAccessibity::startCheck() {
    if (!checked_) {
        // Set before the call, so a check started from inside the notifier does not call it again.
        // Tear-down clears it, and the next start notifies once more.
        checked_ = true;
        if (firstCheckNotifier_) firstCheckNotifier_();
    }
    // A reachable host settles the matter; the restriction state is not consulted.
    if (reachability_ && reachability_->isReachable()) {
        notiWithAccessibleState(WMNetworkAccessible);
        return;
    }
    // A check that runs before startNotifiers has created cellularData_ counts as unknown and goes
    // to the retry below.
    const CTCellularDataRestrictedState state =
        cellularData_ ? cellularData_->restrictedState() : kCTCellularDataRestrictedStateUnknown;
    std::weak_ptr<WMNetworkAccessibity> weak = weak_from_this();
    switch (state) {
        case kCTCellularDataRestrictedStateUnknown:
            // Asks again every 0.1 seconds until the state is known. Tear-down resets
            // cellularData_, which ends the chain.
            DispatchQueue::main()->after(kRetryInterval, [weak] {
                if (auto self = weak.lock(); self && self->cellularData_) self->startCheck();
            });
            break;
        case kCTCellularDataNotRestricted:
            // Reflects the permission and not the connection: it is reported although the host was
            // not reachable just above.
            notiWithAccessibleState(WMNetworkAccessible);
            break;
        case kCTCellularDataRestricted:
            getCurrentNetworkType([weak](WMNetworkType type) {
                auto self = weak.lock();
                if (!self) return;
                // A connection that exists while the host stays unreachable points to the
                // restriction. Offline or unreadable types prove nothing, so they give
                // WMNetworkUnknown.
                self->notiWithAccessibleState(type == WMNetworkTypeWiFi || type == WMNetworkTypeCellularData
                                                  ? WMNetworkRestricted
                                                  : WMNetworkUnknown);
            });
            break;
    }
}

// Calls the block at once, or later when WiFi is in doubt; if the watch is torn down during that
// wait, the block is never called.
void WMNetworkAccessibity::getCurrentNetworkType(std::function<void(WMNetworkType)> block) {
    if (isWiFiEnable()) {
        block(WMNetworkTypeWiFi);
        return;
    }
    const WMNetworkType type = getNetworkTypeFromStatusBar();
    if (type == WMNetworkTypeWiFi) {
        // The status bar still shows WiFi that is gone: ask again until the two agree.
        std::weak_ptr<WMNetworkAccessibity> weak = weak_from_this();
        // mutable lets the stored block be moved on to the next attempt; in a const lambda it
        // would be copied.
        DispatchQueue::main()->after(kRetryInterval, [weak, block = std::move(block)]() mutable {
            if (auto self = weak.lock(); self && self->cellularData_)
                self->getCurrentNetworkType(std::move(block));
        });
        return;
    }
    block(type);
}

WMNetworkType WMNetworkAccessibity::getNetworkTypeFromStatusBar() {
    switch (UIStatusBar::currentNetworkType()) {
        case UIStatusBarNetworkType::WiFi:
            return WMNetworkTypeWiFi;
        case UIStatusBarNetworkType::Cellular:
            return WMNetworkTypeCellularData;
        case UIStatusBarNetworkType::None:
            return WMNetworkTypeOffline;
        case UIStatusBarNetworkType::Unreadable:
            break;
    }
    return WMNetworkTypeUnknown;
}

bool WMNetworkAccessibity::isWiFiEnable() {
    // An assigned address is enough; whether anything can be reached through it is not tested.
    return !NetworkInterfaces::wiFiIPAddress().empty();
}

void WMNetworkAccessibity::notiWithAccessibleState(WMNetworkAccessibleState state) {
    if (state == previousState_) return;
    // Stored before anyone is told, so the block and the observers read the new value from
    // currentState(). The notification itself carries no state.
    previousState_ = state;
    if (stateNotifier_) stateNotifier_(state);
    NSNotificationCenter::defaultCenter().postNotificationName(WMNetworkAccessibityChangedNotification);
}
