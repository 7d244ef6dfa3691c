/*
 * Loads a splash ad and starts showing it inside this view as soon as it arrives. Success and
 * failure from adLoad both lead to loaded, which informs the delegate and, for a Fill outcome,
 * calls startShowing. There is no separate show call, so the view has to be in a window by the
 * time DidLoad returns. Playback events then reach the delegate through a sink.
 */
#include "SDKs/Ads/BUSplashAdView.hpp"

#include "Foundation/WeakSelf.hpp"
#include "SDKs/Ads/AdLoad.hpp"

BUSplashAdViewPtr BUSplashAdView::initWithSlotID(const std::string& slotID, const CGRect& frame) {
    AdSDKLog::record("BUSplashAdView.init " + slotID);
    return std::make_shared<BUSplashAdView>(slotID, frame);
}

void BUSplashAdView::setRootViewController(const UIViewControllerPtr& controller) {
    AdSDKLog::record("BUSplashAdView.setRootViewController");
    rootViewController = controller;
}

void BUSplashAdView::loadAdData() {
    AdSDKLog::record("BUSplashAdView.loadAdData " + slotID_);
    const auto outcome = AdScenario::outcomeFor("pangle", slotID_);
    // Captures the outcome by value, since the callbacks can run after this function has returned.
    auto answer = [outcome](BUSplashAdView& view) { view.loaded(outcome); };
    adLoad<BUSplashAdView>(sharedOf(this), outcome,
                           {.loadFailed = [answer](BUSplashAdView& view, AdOutcomeKind) { answer(view); },
                            .loaded =
                                [answer](BUSplashAdView& view) {
                                    answer(view);
                                    return false;
                                }});
}

void BUSplashAdView::loaded(const AdOutcome& outcome) {
    auto d = delegate.lock();
    switch (outcome.kind) {
        case AdOutcomeKind::Fill:
        case AdOutcomeKind::Invalid:
            // An Invalid outcome reports DidLoad like a Fill, but isAdValid is false and nothing
            // is shown.
            valid_ = outcome.kind == AdOutcomeKind::Fill;
            if (d) d->splashAdDidLoad(*this);
            // Runs after DidLoad, so a delegate may still place the view in a window during that
            // call.
            if (valid_) startShowing(outcome);
            return;
        default:
            if (d)
                d->splashAdDidFailWithError(
                    *this, adLoadError(outcome.kind, "splash ad failed to load", "no ad filled"));
    }
}

void BUSplashAdView::startShowing(const AdOutcome& outcome) {
    // Shown only where the application put the view: a splash nobody placed never becomes visible.
    if (!window()) return;
    auto self = sharedOf(this);
    auto sink = adDelegateSink(self, [](BUSplashAdView& view, BUSplashAdDelegate& d, AdEvent event) {
        switch (event) {
            case AdEvent::WillVisible:
                d.splashAdWillVisible(view);
                break;
            case AdEvent::Click:
                d.splashAdDidClick(view);
                break;
            case AdEvent::Skip:
                d.splashAdDidClickSkip(view);
                break;
            case AdEvent::WillClose:
                // One closing event becomes two calls, with the countdown's end reported before
                // the close.
                d.splashAdCountdownToZero(view);
                d.splashAdWillClose(view);
                break;
            case AdEvent::DidClose:
                d.splashAdDidClose(view);
                break;
            default:
                break;
        }
    });
    playback_ = showAdPlaceholderIn(*this, "Pangle", slotID_, outcome, sink, false);
}
