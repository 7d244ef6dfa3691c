#pragma once
// Pangle ad SDK stand-in: the process-wide settings the application gives the SDK at start-up.

#include <string>

class BUAdSDKManager {
public:
    static void setAppID(const std::string& appID);
    static std::string appID();
    static void setIsPaidApp(bool paid);
    static bool isPaidApp();
    static void setLoglevel(int level);
    static int loglevel();
    // How the SDK treats a device without a connection; -1 until set.
    static void setOfflineType(int type);
    static int offlineType();
    static void reset();  // tests
};
