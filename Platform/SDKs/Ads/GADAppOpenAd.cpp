/*
 * Passes its class name to the shared Google load and present helpers; the request and the
 * orientation are not used for loading.
 */
#include "SDKs/Ads/GADAppOpenAd.hpp"

void GADAppOpenAd::loadWithAdUnitID(const std::string& adUnitID, const GADRequest&, UIInterfaceOrientation,
                                    std::function<void(GADAppOpenAdPtr, const NSError*)> completionHandler) {
    gadLoad<GADAppOpenAd>("GADAppOpenAd", adUnitID, std::move(completionHandler));
}

void GADAppOpenAd::presentFromRootViewController(const UIViewControllerPtr& root) {
    presentFrom(root, "GADAppOpenAd", false, nullptr);
}
