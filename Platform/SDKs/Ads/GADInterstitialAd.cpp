/*
 * Forwards interstitial loads and presentations to the shared gadLoad and presentFrom, as a
 * non-video ad without a reward; the request object is ignored.
 */
#include "SDKs/Ads/GADInterstitialAd.hpp"

void GADInterstitialAd::loadWithAdUnitID(
    const std::string& adUnitID, const GADRequest&,
    std::function<void(GADInterstitialAdPtr, const NSError*)> completionHandler) {
    gadLoad<GADInterstitialAd>("GADInterstitialAd", adUnitID, std::move(completionHandler));
}

void GADInterstitialAd::presentFromRootViewController(const UIViewControllerPtr& root) {
    presentFrom(root, "GADInterstitialAd", false, nullptr);
}
