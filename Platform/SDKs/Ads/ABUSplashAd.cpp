#include "SDKs/Ads/ABUSplashAd.hpp"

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
    if (outcome_.kind == AdOutcomeKind::Silent) return;
    std::weak_ptr<ABUSplashAd> weak = shared_from_this();
    adAfter(outcome_.delay, [weak] {
        auto self = weak.lock();
        if (!self) return;
        auto d = self->delegate.lock();
        switch (self->outcome_.kind) {
            case AdOutcomeKind::Fill:
            case AdOutcomeKind::ShowRefused:
            case AdOutcomeKind::Invalid:
                self->loaded_ = true;
                if (d) d->splashAdDidLoad(*self);
                return;
            default: {
                const bool noFill = self->outcome_.kind == AdOutcomeKind::NoFill;
                NSError error(AdSDKErrorDomain, noFill ? AdSDKErrorNoFill : AdSDKErrorLoad,
                              noFill ? "no ad filled" : "splash ad failed to load");
                if (d) d->splashAdDidFailWithError(*self, error);
            }
        }
    });
}

void ABUSplashAd::showInWindow(UIWindow* window) {
    AdSDKLog::record("ABUSplashAd.showInWindow");
    std::weak_ptr<ABUSplashAd> weak = shared_from_this();
    if (!loaded_ || !window || outcome_.kind != AdOutcomeKind::Fill) {
        adAfter(0, [weak] {
            auto self = weak.lock();
            if (!self) return;
            if (auto d = self->delegate.lock())
                d->splashAdDidShowFailed(
                    *self, NSError(AdSDKErrorDomain, AdSDKErrorShow, "splash ad cannot be shown"));
        });
        return;
    }
    loaded_ = false;
    auto view = AdPlaceholderView::make(window->bounds(), "GroMore", adUnitID_, true);
    window->addSubview(view);
    shownView_ = view;
    auto sink = [weak](AdEvent event) {
        auto self = weak.lock();
        if (!self) return;
        auto d = self->delegate.lock();
        if (!d) return;
        switch (event) {
            case AdEvent::WillVisible:
                d->splashAdWillVisible(*self);
                break;
            case AdEvent::Click:
                d->splashAdDidClick(*self);
                break;
            case AdEvent::WillClose:
                d->splashAdWillClose(*self);
                break;
            case AdEvent::DidClose:
                d->splashAdDidClose(*self);
                break;
            default:
                break;
        }
    };
    std::weak_ptr<UIView> weakView = view;
    playback_ = AdPlayback::start(outcome_, false, sink, [weakView] {
        if (auto v = weakView.lock()) v->removeFromSuperview();
    });
    std::weak_ptr<AdPlayback> weakPlayback = playback_;
    view->setOnClose([weakPlayback] {
        if (auto p = weakPlayback.lock()) p->closeNow();
    });
}

void ABUSplashAd::destoryAd() {
    AdSDKLog::record("ABUSplashAd.destoryAd");
    if (playback_) playback_->cancel();
    if (auto v = shownView_.lock()) v->removeFromSuperview();
}
