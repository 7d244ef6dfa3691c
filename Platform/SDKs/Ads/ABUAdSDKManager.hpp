#pragma once
// GroMore mediation SDK stand-in: start-up with the application id, the mediation configuration that
// arrives from the network a moment later, and observers waiting for it (held weakly: an observer that
// is gone by then is skipped). The Kuaishou adapter's own start-up is KSAdSDKManager.

#include <functional>
#include <memory>
#include <string>

class ABUAdSDKManager {
public:
    static void setupSDKWithAppId(const std::string& appId);
    static std::string appId();
    static bool configDidLoad();
    // action runs on the main queue once the configuration is there, with the observer, while it lives.
    static void addConfigLoadSuccessObserver(
        std::weak_ptr<void> observer, std::function<void(const std::shared_ptr<void>& observer)> action);
    static void reset();  // tests
};

// The Kuaishou ad network's SDK, set up by the application for the mediation layer.
class KSAdSDKManager {
public:
    static void setAppId(const std::string& appId);
    static std::string appId();
};
