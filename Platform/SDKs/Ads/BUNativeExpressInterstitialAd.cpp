/*
 * Loads and renders an interstitial, then shows it once from a controller. The callbacks given to
 * adLoad report each stage to the delegate, and the ad becomes valid at the render stage rather
 * than at load. Showing maps playback events to delegate calls, and a click also starts a timer
 * that reports the landing page's close.
 */
#include "SDKs/Ads/BUNativeExpressInterstitialAd.hpp"

#include "SDKs/Ads/AdLoad.hpp"

BUNativeExpressInterstitialAdPtr BUNativeExpressInterstitialAd::initWithSlotID(const std::string& slotID,
                                                                               const CGSize& adSize) {
    AdSDKLog::record("BUNativeExpressInterstitialAd.init " + slotID);
    return std::make_shared<BUNativeExpressInterstitialAd>(slotID, adSize);
}

void BUNativeExpressInterstitialAd::loadAdData() {
    AdSDKLog::record("BUNativeExpressInterstitialAd.loadAdData " + slotID_);
    outcome_ = AdScenario::outcomeFor("pangle", slotID_);
    using Ad = BUNativeExpressInterstitialAd;
    adLoad<Ad>(shared_from_this(), &Ad::outcome_,
               {.loadFailed =
                    [](Ad& ad, AdOutcomeKind) {
                        if (auto d = ad.delegate.lock())
                            d->nativeExpresInterstitialAdDidFailWithError(
                                ad, NSError(AdSDKErrorDomain, AdSDKErrorLoad, "load failed"));
                    },
                .loaded =
                    [](Ad& ad) {
                        // valid_ is left alone here, so on a first load a show attempt made from
                        // DidLoad returns false; wait for RenderSuccess.
                        if (auto d = ad.delegate.lock()) d->nativeExpresInterstitialAdDidLoad(ad);
                        return true;
                    },
                .renderFailed =
                    [](Ad& ad) {
                        if (auto d = ad.delegate.lock())
                            d->nativeExpresInterstitialAdRenderFail(ad, adRenderError());
                    },
                .rendered =
                    [](Ad& ad) {
                        // Set before the delegate call, so the ad can be shown from within
                        // RenderSuccess. Only Fill qualifies: a ShowRefused outcome that renders
                        // stays not valid, and the show call needs no separate check for it.
                        ad.valid_ = ad.outcome_.kind == AdOutcomeKind::Fill;
                        if (auto d = ad.delegate.lock()) d->nativeExpresInterstitialAdRenderSuccess(ad);
                    }});
}

bool BUNativeExpressInterstitialAd::showAdFromRootViewController(const UIViewControllerPtr& root) {
    AdSDKLog::record("BUNativeExpressInterstitialAd.showAdFromRootViewController");
    if (!valid_ || shown_) return false;
    auto sink = adDelegateSink(
        shared_from_this(),
        [](BUNativeExpressInterstitialAd& ad, BUNativeExpresInterstitialAdDelegate& d, AdEvent event) {
            switch (event) {
                case AdEvent::WillVisible:
                    d.nativeExpresInterstitialAdWillVisible(ad);
                    break;
                case AdEvent::Click:
                    d.nativeExpresInterstitialAdDidClick(ad);
                    // A click at second 5 is followed by the close report at second 7. The timer
                    // holds the ad weakly and locks the delegate again when it fires, as either
                    // may be gone by then.
                    adAfter(kLandingPageTime, [weak = ad.weak_from_this()] {
                        auto self = weak.lock();
                        if (!self) return;
                        if (auto d = self->delegate.lock())
                            d->nativeExpresInterstitialAdDidCloseOtherController(*self);
                    });
                    break;
                case AdEvent::WillClose:
                    d.nativeExpresInterstitialAdWillClose(ad);
                    break;
                case AdEvent::DidClose:
                    d.nativeExpresInterstitialAdDidClose(ad);
                    break;
                // Events such as DidVisible, Skip and PlayFinish have no counterpart in this
                // delegate and are dropped.
                default:
                    break;
            }
        });
    playback_ = presentAdPlaceholder(root, "Pangle", slotID_, outcome_, false, sink);
    // A failed presentation leaves shown_ false, so the same ad can be tried again.
    shown_ = playback_ != nullptr;
    return shown_;
}
