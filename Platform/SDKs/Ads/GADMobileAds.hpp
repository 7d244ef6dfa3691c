#pragma once
// Google Mobile Ads SDK stand-in: start-up and the request object that loads take.

#include <functional>
#include <string>

struct GADRequest {
    static GADRequest request() { return {}; }
};

class GADMobileAds {
public:
    static GADMobileAds& sharedInstance();
    void startWithCompletionHandler(std::function<void()> completionHandler);
    bool isStarted() const { return started_; }
    void reset() { started_ = false; }  // tests

private:
    bool started_ = false;
};
