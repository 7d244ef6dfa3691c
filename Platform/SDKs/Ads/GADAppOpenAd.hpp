/*
 * Declares an ad that callers receive through the load's completion handler and then present from
 * a controller.
 */
#pragma once
// Google app-open ad stand-in.

#include "SDKs/Ads/GADFullScreenPresentingAd.hpp"

class GADAppOpenAd;
using GADAppOpenAdPtr = std::shared_ptr<GADAppOpenAd>;

enum class UIInterfaceOrientation { Unknown, Portrait, PortraitUpsideDown, LandscapeLeft, LandscapeRight };

class GADAppOpenAd : public GADFullScreenPresentingAd {
public:
    // Static because no ad exists yet; the handler takes the ad and an error pointer as its two
    // possible results.
    static void loadWithAdUnitID(
        const std::string& adUnitID, const GADRequest& request, UIInterfaceOrientation orientation,
        std::function<void(GADAppOpenAdPtr appOpenAd, const NSError* error)> completionHandler);
    void presentFromRootViewController(const UIViewControllerPtr& root);

    GADAppOpenAd(std::string adUnitID, AdOutcome outcome)
        : GADFullScreenPresentingAd(std::move(adUnitID), outcome) {}
};
