/*
 * Adds to the shared full-screen ad a typed load, a presentation that takes a reward handler, and
 * the reward's description.
 */
#pragma once
// Google rewarded ad stand-in: the earned-reward handler runs once the video has played far enough.

#include "SDKs/Ads/GADFullScreenPresentingAd.hpp"

class GADRewardedAd;
using GADRewardedAdPtr = std::shared_ptr<GADRewardedAd>;

struct GADAdReward {
    std::string type = "coins";
    double amount = 1;
};

class GADRewardedAd : public GADFullScreenPresentingAd {
public:
    static void loadWithAdUnitID(
        const std::string& adUnitID, const GADRequest& request,
        std::function<void(GADRewardedAdPtr rewardedAd, const NSError* error)> completionHandler);
    void presentFromRootViewController(const UIViewControllerPtr& root,
                                       std::function<void()> userDidEarnRewardHandler);
    // Gives the defaults, 1 of "coins", for every ad unit; the handler gets no argument, so the
    // amount has to be read here.
    GADAdReward adReward() const { return {}; }

    GADRewardedAd(std::string adUnitID, AdOutcome outcome)
        : GADFullScreenPresentingAd(std::move(adUnitID), outcome) {}
};
