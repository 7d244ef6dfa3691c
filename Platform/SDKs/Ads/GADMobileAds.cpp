/*
 * Keeps one process-wide start state: starting sets the flag at once, then hands a non-null
 * completion handler to adAfter.
 */
#include "SDKs/Ads/GADMobileAds.hpp"

#include "SDKs/Ads/AdPlayback.hpp"

GADMobileAds& GADMobileAds::sharedInstance() {
    static GADMobileAds instance;
    return instance;
}

void GADMobileAds::startWithCompletionHandler(std::function<void()> completionHandler) {
    AdSDKLog::record("GADMobileAds.start");
    started_ = true;
    if (completionHandler) adAfter(0, std::move(completionHandler));
}
