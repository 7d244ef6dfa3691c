/*
 * Loads a splash ad and shows it in a window, reporting to a weakly held delegate. loadAdData ends
 * at the loaded step, where loaded_ is set; showInWindow needs that flag, a window and a Fill
 * outcome, and otherwise reports a failed show. playback_ and shownView_ are what a show leaves
 * for destoryAd to cancel and remove.
 */
#include "SDKs/Ads/ABUSplashAd.hpp"

#include "SDKs/Ads/AdLoad.hpp"

ABUSplashAdPtr ABUSplashAd::initWithAdUnitID(const std::string& adUnitID) {
    AdSDKLog::record("ABUSplashAd.init " + adUnitID);
    return std::make_shared<ABUSplashAd>(adUnitID);
}

void ABUSplashAd::setRootViewController(const UIViewControllerPtr& controller) {
    AdSDKLog::record("ABUSplashAd.setRootViewController");
    rootViewController = controller;
}

bool ABUSplashAd::setUserData(const ABUSplashUserData& userData, NSError* error) {
    AdSDKLog::record("ABUSplashAd.setUserData " + std::to_string(userData.adnType) + " " + userData.appID +
                     " " + userData.rit);
    // Stored even when incomplete, so userData() returns a rejected record too.
    userData_ = userData;
    if (userData.appID.empty() || userData.rit.empty()) {
        if (error) *error = NSError(AdSDKErrorDomain, AdSDKErrorLoad, "fallback network record incomplete");
        return false;
    }
    return true;
}

void ABUSplashAd::loadAdData() {
    AdSDKLog::record("ABUSplashAd.loadAdData " + adUnitID_);
    outcome_ = AdScenario::outcomeFor("gromore", adUnitID_);
    auto failed = [](ABUSplashAd& ad, AdOutcomeKind kind) {
        if (auto d = ad.delegate.lock())
            d->splashAdDidFailWithError(ad, adLoadError(kind, "splash ad failed to load", "no ad filled"));
    };
    adLoad<ABUSplashAd>(shared_from_this(), &ABUSplashAd::outcome_,
                        {.loadFailed = failed,
                         // Only these kinds load (a render error fails the load); nothing is rendered.
                         .loaded = [failed](ABUSplashAd& ad) {
                             const auto kind = ad.outcome_.kind;
                             // adLoad diverts only NoFill and LoadError, so a RenderError arrives
                             // here and is turned into a failed load, with code AdSDKErrorLoad.
                             if (kind == AdOutcomeKind::Fill || kind == AdOutcomeKind::ShowRefused ||
                                 kind == AdOutcomeKind::Invalid) {
                                 // Set first, so the delegate can call showInWindow from
                                 // splashAdDidLoad.
                                 ad.loaded_ = true;
                                 if (auto d = ad.delegate.lock()) d->splashAdDidLoad(ad);
                             } else {
                                 failed(ad, kind);
                             }
                             return false;
                         }});
}

void ABUSplashAd::showInWindow(UIWindow* window) {
    AdSDKLog::record("ABUSplashAd.showInWindow");
    std::weak_ptr<ABUSplashAd> weak = shared_from_this();
    // ShowRefused and Invalid load normally and are turned down here; loaded_ stays set, so
    // another attempt reports the failure again.
    if (!loaded_ || !window || outcome_.kind != AdOutcomeKind::Fill) {
        // Deferred, so the delegate is not called from inside showInWindow, and dropped if the ad
        // is gone by then.
        adAfter(0, [weak] {
            auto self = weak.lock();
            if (!self) return;
            if (auto d = self->delegate.lock())
                d->splashAdDidShowFailed(
                    *self, NSError(AdSDKErrorDomain, AdSDKErrorShow, "splash ad cannot be shown"));
        });
        return;
    }
    // One show per load: a second call falls into the failure path above.
    loaded_ = false;
    auto sink =
        adDelegateSink(shared_from_this(), [](ABUSplashAd& ad, ABUSplashAdDelegate& d, AdEvent event) {
            switch (event) {
                case AdEvent::WillVisible:
                    d.splashAdWillVisible(ad);
                    break;
                case AdEvent::Click:
                    d.splashAdDidClick(ad);
                    break;
                case AdEvent::WillClose:
                    d.splashAdWillClose(ad);
                    break;
                case AdEvent::DidClose:
                    d.splashAdDidClose(ad);
                    break;
                default:
                    break;
            }
        });
    playback_ = showAdPlaceholderIn(*window, "GroMore", adUnitID_, outcome_, sink, true, &shownView_);
}

void ABUSplashAd::destoryAd() {
    AdSDKLog::record("ABUSplashAd.destoryAd");
    // Before the first show both members are empty and nothing happens; shownView_ is also empty
    // once the view itself is gone.
    if (playback_) playback_->cancel();
    if (auto v = shownView_.lock()) v->removeFromSuperview();
}
