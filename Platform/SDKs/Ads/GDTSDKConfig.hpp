#pragma once
// Tencent Ads SDK stand-in: the application id registered at start-up and whether the SDK may read
// the device's location (on until switched off).

#include <string>

class GDTSDKConfig {
public:
    static bool registerAppId(const std::string& appId);
    static std::string appId();
    static void enableGPS(bool enabled);
    static bool isGPSEnabled();
    static void reset();  // tests
};
