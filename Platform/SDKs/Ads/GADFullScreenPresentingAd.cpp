/*
 * Puts an ad's page up from a view controller and translates playback events into content delegate
 * calls and the reward callback. The callbacks hold the ad weakly, so one that outlives the ad
 * does nothing. Refusals go through adAfter to the delegate, as presentFrom returns no result.
 */
#include "SDKs/Ads/GADFullScreenPresentingAd.hpp"

GADFullScreenPresentingAd::~GADFullScreenPresentingAd() {
    // The page is held weakly and may be gone already; one without a presenter has nothing to
    // dismiss.
    if (auto page = page_.lock(); page && page->presentingViewController())
        page->dismissViewControllerAnimated(false);
}

void GADFullScreenPresentingAd::presentFrom(const UIViewControllerPtr& root, const std::string& kind,
                                            bool isVideo, std::function<void()> onReward) {
    AdSDKLog::record(kind + ".present " + adUnitID_);
    std::weak_ptr<GADFullScreenPresentingAd> weak = shared_from_this();
    auto refuse = [weak](const std::string& text) {
        adAfter(0, [weak, text] {
            auto self = weak.lock();
            if (!self) return;
            if (auto d = self->fullScreenContentDelegate.lock())
                d->adDidFailToPresentFullScreenContentWithError(*self, NSError("com.google.admob", 18, text));
        });
    };
    // Set only after a successful presentation, so a refused attempt can be repeated but a shown
    // ad cannot.
    if (presented_) return refuse("Ad has already been presented.");
    // gadLoad delivers ads with these two outcomes as loaded; their failure surfaces here.
    if (outcome_.kind == AdOutcomeKind::ShowRefused || outcome_.kind == AdOutcomeKind::Invalid)
        return refuse("Ad is not ready to be presented.");
    auto sink = [weak, onReward = std::move(onReward)](AdEvent event) {
        auto self = weak.lock();
        if (!self) return;
        auto d = self->fullScreenContentDelegate.lock();
        switch (event) {
            case AdEvent::WillVisible:
                if (d) d->adWillPresentFullScreenContent(*self);
                break;
            case AdEvent::DidVisible:
                if (d) d->adDidRecordImpression(*self);
                break;
            case AdEvent::Click:
                if (d) d->adDidRecordClick(*self);
                break;
            // The reward bypasses the delegate; interstitials pass a null callback.
            case AdEvent::PlayFinish:
                if (onReward) onReward();
                break;
            case AdEvent::WillClose:
                if (d) d->adWillDismissFullScreenContent(*self);
                break;
            case AdEvent::DidClose:
                if (d) d->adDidDismissFullScreenContent(*self);
                break;
            default:
                break;
        }
    };
    playback_ = presentAdPlaceholder(root, "AdMob", adUnitID_, outcome_, isVideo, sink, &page_);
    if (!playback_) return refuse("The root view controller cannot present now.");
    presented_ = true;
}
