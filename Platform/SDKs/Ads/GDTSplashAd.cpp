/*
 * Runs a splash ad from load to close: loadAd takes the outcome from the scenario and schedules
 * its report, and showAdInWindow plays a loaded ad and relays its events to the delegate. The
 * loaded_ flag permits a show, and ended_ marks the ad as finished after a failure or a close.
 * Scheduled work holds the ad weakly and does nothing once it is released.
 */
#include "SDKs/Ads/GDTSplashAd.hpp"

#include "SDKs/Ads/AdScenario.hpp"

GDTSplashAdPtr GDTSplashAd::initWithPlacementId(const std::string& placementId) {
    AdSDKLog::record("GDTSplashAd.init " + placementId);
    return std::make_shared<GDTSplashAd>(placementId);
}

GDTSplashAd::~GDTSplashAd() {
    if (auto view = shownView_.lock()) view->removeFromSuperview();
}

void GDTSplashAd::fail(long code, const std::string& text) {
    // Only the first failure is reported; the flag is set before the delegate call, so a nested
    // failure stays quiet too.
    if (ended_) return;
    ended_ = true;
    if (auto d = delegate.lock()) d->splashAdFailToPresent(*this, NSError(AdSDKErrorDomain, code, text));
}

void GDTSplashAd::loadAd() {
    AdSDKLog::record("GDTSplashAd.loadAd " + placementId_);
    outcome_ = AdScenario::outcomeFor("gdt", placementId_);
    std::weak_ptr<GDTSplashAd> weak = shared_from_this();
    // A silent outcome schedules nothing, so no delegate call follows, not even a timeout.
    if (outcome_.kind == AdOutcomeKind::Silent) return;
    // With the default fetchDelay of 3, an outcome delay of 5 fails at 3 and its result is never
    // delivered; a delay of exactly 3 still loads.
    if (outcome_.delay > fetchDelay) {
        adAfter(fetchDelay, [weak] {
            if (auto self = weak.lock()) self->fail(AdSDKErrorTimeout, "splash fetch timed out");
        });
        return;
    }
    adAfter(outcome_.delay, [weak] {
        auto self = weak.lock();
        // A show requested too early may have failed the ad while the load was pending; its result
        // is then dropped.
        if (!self || self->ended_) return;
        switch (self->outcome_.kind) {
            case AdOutcomeKind::Fill:
            case AdOutcomeKind::ShowRefused:
            case AdOutcomeKind::Invalid:
                // ShowRefused and Invalid report a load but leave loaded_ false, so the failure
                // appears when the ad is shown.
                self->loaded_ = self->outcome_.kind == AdOutcomeKind::Fill;
                if (auto d = self->delegate.lock()) d->splashAdDidLoad(*self);
                return;
            case AdOutcomeKind::NoFill:
                self->fail(AdSDKErrorNoFill, "no ad filled");
                return;
            default:
                self->fail(AdSDKErrorLoad, "splash ad failed to load");
                return;
        }
    });
}

void GDTSplashAd::showAdInWindow(UIWindow* window, const UIViewPtr& bottomView, const UIViewPtr& skipView) {
    AdSDKLog::record("GDTSplashAd.showAdInWindow");
    std::weak_ptr<GDTSplashAd> weak = shared_from_this();
    if (!loaded_ || !window || ended_) {
        adAfter(0, [weak] {
            if (auto self = weak.lock()) self->fail(AdSDKErrorShow, "splash ad cannot be presented");
        });
        return;
    }
    loaded_ = false;  // one show per load
    auto sink = [weak](AdEvent event) {
        auto self = weak.lock();
        if (!self) return;
        auto d = self->delegate.lock();
        // Set before the delegate check, so the ad ends even when nobody listens.
        if (event == AdEvent::DidClose) self->ended_ = true;
        if (!d) return;
        switch (event) {
            case AdEvent::WillVisible:
                d->splashAdSuccessPresentScreen(*self);
                break;
            case AdEvent::DidVisible:
                d->splashAdExposured(*self);
                break;
            case AdEvent::Click:
                d->splashAdClicked(*self);
                break;
            case AdEvent::WillClose:
                d->splashAdWillClosed(*self);
                break;
            case AdEvent::DidClose:
                d->splashAdClosed(*self);
                break;
            default:
                break;
        }
    };
    playback_ = showAdPlaceholderIn(*window, "Tencent Ads", placementId_, outcome_, sink, true, &shownView_);
}
