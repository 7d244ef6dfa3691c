#pragma once
// Tencent Ads SDK stand-in: the application id registered at start-up.

#include <string>

class GDTSDKConfig {
public:
    static bool registerAppId(const std::string& appId);
    static std::string appId();
    static void reset();  // tests
};
