#pragma once
// The advertising identifier's stand-in: one UUID per device, kept beside the installation (it
// survives reinstalls, as the device's does) or given by the scenario's "device" section
// ("advertisingIdentifier"). Without tracking permission it reads as all zeros, as on the phone.

#include <string>

class ASIdentifierManager {
public:
    static ASIdentifierManager& sharedManager();

    // Upper-case UUID text; "00000000-0000-0000-0000-000000000000" unless tracking is authorised.
    std::string advertisingIdentifier();
    bool isAdvertisingTrackingEnabled();

    static constexpr const char* kZeroIdentifier = "00000000-0000-0000-0000-000000000000";

private:
    ASIdentifierManager() = default;
};
