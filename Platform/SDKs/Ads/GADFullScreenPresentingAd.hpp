#pragma once
// Google full-screen ads (app-open, interstitial, rewarded): what they share — the content delegate
// and the presentation of the ad page from a controller.

#include <functional>
#include <memory>
#include <string>

#include "Foundation/NSError.hpp"
#include "SDKs/Ads/AdPlayback.hpp"
#include "SDKs/Ads/GADMobileAds.hpp"
#include "UIKit/UIViewController.hpp"

class GADFullScreenPresentingAd;

class GADFullScreenContentDelegate {
public:
    virtual ~GADFullScreenContentDelegate() = default;
    virtual void adDidRecordImpression(GADFullScreenPresentingAd& ad) {}
    virtual void adDidRecordClick(GADFullScreenPresentingAd& ad) {}
    virtual void adDidFailToPresentFullScreenContentWithError(GADFullScreenPresentingAd& ad,
                                                              const NSError& error) {}
    virtual void adWillPresentFullScreenContent(GADFullScreenPresentingAd& ad) {}
    virtual void adWillDismissFullScreenContent(GADFullScreenPresentingAd& ad) {}
    virtual void adDidDismissFullScreenContent(GADFullScreenPresentingAd& ad) {}
};

class GADFullScreenPresentingAd : public std::enable_shared_from_this<GADFullScreenPresentingAd> {
public:
    // An ad released while its page is up takes the page down with it, without any further report.
    virtual ~GADFullScreenPresentingAd();
    std::weak_ptr<GADFullScreenContentDelegate> fullScreenContentDelegate;
    const std::string& adUnitID() const { return adUnitID_; }

protected:
    GADFullScreenPresentingAd(std::string adUnitID, AdOutcome outcome)
        : adUnitID_(std::move(adUnitID)), outcome_(outcome) {}
    // Presents the ad page; a refused presentation reaches the delegate as a failure. onReward runs
    // when a video has played far enough to earn its reward.
    void presentFrom(const UIViewControllerPtr& root, const std::string& kind, bool isVideo,
                     std::function<void()> onReward);

    std::string adUnitID_;
    AdOutcome outcome_;
    bool presented_ = false;
    AdPlaybackPtr playback_;
    std::weak_ptr<UIViewController> page_;
};

// Loads an ad of the unit after the scenario's delay; the completion gets the ad or an error.
template <class Ad>
void gadLoad(const std::string& kind, const std::string& adUnitID,
             std::function<void(std::shared_ptr<Ad> ad, const NSError* error)> completion) {
    AdSDKLog::record(kind + ".load " + adUnitID);
    const auto outcome = AdScenario::outcomeFor("admob", adUnitID);
    if (outcome.kind == AdOutcomeKind::Silent) return;
    adAfter(outcome.delay, [adUnitID, outcome, completion = std::move(completion)] {
        if (!completion) return;
        switch (outcome.kind) {
            case AdOutcomeKind::Fill:
            case AdOutcomeKind::ShowRefused:
            case AdOutcomeKind::Invalid:
                completion(std::shared_ptr<Ad>(new Ad(adUnitID, outcome)), nullptr);
                return;
            default: {
                const bool noFill = outcome.kind == AdOutcomeKind::NoFill;
                NSError error("com.google.admob", noFill ? 1 : 0,
                              noFill ? "Request Error: No ad to show." : "Request Error: Internal error.");
                completion(nullptr, &error);
            }
        }
    });
}
