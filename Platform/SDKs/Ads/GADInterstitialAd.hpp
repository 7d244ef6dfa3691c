/*
 * Adds to the shared full-screen ad only a typed load and a presentation call.
 */
#pragma once
// Google interstitial ad stand-in.

#include "SDKs/Ads/GADFullScreenPresentingAd.hpp"

class GADInterstitialAd;
using GADInterstitialAdPtr = std::shared_ptr<GADInterstitialAd>;

class GADInterstitialAd : public GADFullScreenPresentingAd {
public:
    static void loadWithAdUnitID(
        const std::string& adUnitID, const GADRequest& request,
        std::function<void(GADInterstitialAdPtr interstitialAd, const NSError* error)> completionHandler);
    void presentFromRootViewController(const UIViewControllerPtr& root);

    // Public because gadLoad constructs the ad with new; presenting needs a shared_ptr owner,
    // which gadLoad provides.
    GADInterstitialAd(std::string adUnitID, AdOutcome outcome)
        : GADFullScreenPresentingAd(std::move(adUnitID), outcome) {}
};
