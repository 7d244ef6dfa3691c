#pragma once
// Whether the user lets the application use cellular data (the restriction state), with a notifier
// that the system calls on a queue of its own: once soon after it is set, and at every change. The
// scenario's "network" section sets the state ({"cellularData": "restricted" | "notRestricted" |
// "unknown"}); without it data is not restricted, as on a desktop machine.

#include <functional>
#include <memory>
#include <optional>

enum CTCellularDataRestrictedState : long {
    kCTCellularDataRestrictedStateUnknown = 0,
    kCTCellularDataRestricted = 1,
    kCTCellularDataNotRestricted = 2,
};

class CTCellularData : public std::enable_shared_from_this<CTCellularData> {
public:
    static std::shared_ptr<CTCellularData> create();
    ~CTCellularData();

    CTCellularDataRestrictedState restrictedState() const;
    // Setting a notifier schedules a first report of the current state; null stops the reports.
    void setCellularDataRestrictionDidUpdateNotifier(
        std::function<void(CTCellularDataRestrictedState)> notifier);

    // Tests: replaces the state for every object (none: back to the scenario) and reports the change
    // to the notifiers.
    static void setRestrictedStateOverride(std::optional<CTCellularDataRestrictedState> state);
    static constexpr const char* kQueueLabel = "telephony.cellular-data";

private:
    CTCellularData() = default;
    void report(CTCellularDataRestrictedState state);

    std::function<void(CTCellularDataRestrictedState)> notifier_;
};
