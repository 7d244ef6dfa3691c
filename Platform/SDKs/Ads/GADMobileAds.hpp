#pragma once
// Google Mobile Ads SDK stand-in: start-up and the request object that loads take.

#include <functional>
#include <string>
#include <vector>

struct GADRequest {
    static GADRequest request() { return {}; }
};

// The identifier that stands for every simulator in a list of test devices.
inline constexpr const char* GADSimulatorID = "Simulator";

// Settings every later request of the process carries.
struct GADRequestConfiguration {
    // Devices that get test ads.
    std::vector<std::string> testDeviceIdentifiers;
};

class GADMobileAds {
public:
    static GADMobileAds& sharedInstance();
    void startWithCompletionHandler(std::function<void()> completionHandler);
    bool isStarted() const { return started_; }
    GADRequestConfiguration& requestConfiguration() { return requestConfiguration_; }
    void reset() {  // tests
        started_ = false;
        requestConfiguration_ = {};
    }

private:
    bool started_ = false;
    GADRequestConfiguration requestConfiguration_;
};
