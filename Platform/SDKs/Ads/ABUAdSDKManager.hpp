#pragma once
// GroMore mediation SDK stand-in: start-up with the application id, the mediation configuration that
// arrives from the network a moment later, and observers waiting for it (held weakly: an observer that
// is gone by then is skipped). The Kuaishou adapter's own start-up is KSAdSDKManager.
// The adapters of the mediated networks take one configuration block each from the application; the
// SDK runs it when it sets that adapter up, which happens as the mediation configuration arrives (at
// once, on the main queue, for a block registered after that).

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
    // 1 follows the system's light or dark appearance; 0 (the default) stays light.
    static void setThemeStatus(int status);
    static int themeStatus();
    // Adapters in the order their blocks were first registered, a later block replacing an earlier one.
    static void configAdapterWithBlock(const std::string& adapter, std::function<void()> block);
    // How many times the SDK has set the named adapter up (tests).
    static int adapterSetUpCount(const std::string& adapter);
    static void reset();  // tests
};

// The adapters' own classes, as the application names them when it registers their blocks.
class ABUAdmobPersonaliseConfigAdapter {
public:
    static void configAdapterWithBlock(std::function<void()> block) {
        ABUAdSDKManager::configAdapterWithBlock("admob", std::move(block));
    }
};
class ABUGdtPersonaliseConfigAdapter {
public:
    static void configAdapterWithBlock(std::function<void()> block) {
        ABUAdSDKManager::configAdapterWithBlock("gdt", std::move(block));
    }
};
class ABUKsPersonaliseConfigAdapter {
public:
    static void configAdapterWithBlock(std::function<void()> block) {
        ABUAdSDKManager::configAdapterWithBlock("ks", std::move(block));
    }
};
class ABUPanglePersonaliseConfigAdapter {
public:
    static void configAdapterWithBlock(std::function<void()> block) {
        ABUAdSDKManager::configAdapterWithBlock("pangle", std::move(block));
    }
};

// The Kuaishou ad network's SDK, set up by the application for the mediation layer.
class KSAdSDKManager {
public:
    static void setAppId(const std::string& appId);
    static std::string appId();
};
