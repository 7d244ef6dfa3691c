/*
 * Forwards rewarded loads and presentations to the shared gadLoad and presentFrom, as a video
 * whose PlayFinish event runs the caller's handler; the request object is ignored.
 */
#include "SDKs/Ads/GADRewardedAd.hpp"

void GADRewardedAd::loadWithAdUnitID(
    const std::string& adUnitID, const GADRequest&,
    std::function<void(GADRewardedAdPtr, const NSError*)> completionHandler) {
    gadLoad<GADRewardedAd>("GADRewardedAd", adUnitID, std::move(completionHandler));
}

void GADRewardedAd::presentFromRootViewController(const UIViewControllerPtr& root,
                                                  std::function<void()> handler) {
    presentFrom(root, "GADRewardedAd", true, std::move(handler));
}
