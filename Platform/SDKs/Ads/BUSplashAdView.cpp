#include "SDKs/Ads/BUSplashAdView.hpp"

#include "SDKs/Ads/AdScenario.hpp"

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
    std::weak_ptr<UIView> weak = shared_from_this();
    adAfter(outcome.delay, [weak, outcome] {
        if (auto self = std::static_pointer_cast<BUSplashAdView>(weak.lock())) self->loaded(outcome);
    });
}

void BUSplashAdView::loaded(const AdOutcome& outcome) {
    auto keep = std::static_pointer_cast<BUSplashAdView>(shared_from_this());
    auto d = delegate.lock();
    switch (outcome.kind) {
        case AdOutcomeKind::Silent:
            return;
        case AdOutcomeKind::Fill:
        case AdOutcomeKind::Invalid:
            valid_ = outcome.kind == AdOutcomeKind::Fill;
            if (d) d->splashAdDidLoad(*this);
            if (valid_) startShowing(outcome);
            return;
        default: {
            const bool noFill = outcome.kind == AdOutcomeKind::NoFill;
            NSError error(AdSDKErrorDomain, noFill ? AdSDKErrorNoFill : AdSDKErrorLoad,
                          noFill ? "no ad filled" : "splash ad failed to load");
            if (d) d->splashAdDidFailWithError(*this, error);
        }
    }
}

void BUSplashAdView::startShowing(const AdOutcome& outcome) {
    // Shown only where the application put the view: a splash nobody placed never becomes visible.
    if (!window()) return;
    auto placeholder = AdPlaceholderView::make(bounds(), "Pangle", slotID_, true);
    addSubview(placeholder);
    std::weak_ptr<UIView> weak = shared_from_this();
    auto sink = [weak](AdEvent event) {
        auto self = std::static_pointer_cast<BUSplashAdView>(weak.lock());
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
            case AdEvent::Skip:
                d->splashAdDidClickSkip(*self);
                break;
            case AdEvent::WillClose:
                d->splashAdCountdownToZero(*self);
                d->splashAdWillClose(*self);
                break;
            case AdEvent::DidClose:
                d->splashAdDidClose(*self);
                break;
            default:
                break;
        }
    };
    playback_ = AdPlayback::start(outcome, false, sink);
    std::weak_ptr<AdPlayback> weakPlayback = playback_;
    placeholder->setOnClose([weakPlayback] {
        if (auto p = weakPlayback.lock()) p->closeNow();
    });
}
