/*
 * Answers a banner request after the scenario's delay, either filling the view with a placeholder
 * or reporting an error.
 */
#include "SDKs/Ads/GADBannerView.hpp"

#include "Foundation/WeakSelf.hpp"
#include "SDKs/Ads/AdPlaceholderView.hpp"
#include "SDKs/Ads/AdPlayback.hpp"

void GADBannerView::loadRequest(const GADRequest&) {
    AdSDKLog::record("GADBannerView.loadRequest " + adUnitID);
    const auto outcome = AdScenario::outcomeFor("admob", adUnitID);
    if (outcome.kind == AdOutcomeKind::Silent) return;
    auto weak = weakOf(this);
    // Holds the view weakly, so a pending request neither keeps it alive nor touches it after
    // destruction.
    adAfter(outcome.delay, [weak, outcome] {
        auto self = weak.lock();
        if (!self) return;
        auto d = self->delegate.lock();
        if (outcome.kind != AdOutcomeKind::Fill) {
            if (d)
                d->bannerViewDidFailToReceiveAdWithError(
                    *self, NSError("com.google.admob", 1, "Request Error: No ad to show."));
            return;
        }
        // Clears earlier content through a copied list, since removal changes the original.
        for (const auto& sub : std::vector<UIViewPtr>(self->subviews())) sub->removeFromSuperview();
        self->addSubview(AdPlaceholderView::make(self->bounds(), "AdMob", self->adUnitID, false));
        if (d) d->bannerViewDidReceiveAd(*self);
    });
}
