#include "SDKs/Ads/BUNativeExpressInterstitialAd.hpp"

BUNativeExpressInterstitialAdPtr BUNativeExpressInterstitialAd::initWithSlotID(const std::string& slotID,
                                                                               const CGSize& adSize) {
    AdSDKLog::record("BUNativeExpressInterstitialAd.init " + slotID);
    return std::make_shared<BUNativeExpressInterstitialAd>(slotID, adSize);
}

void BUNativeExpressInterstitialAd::loadAdData() {
    AdSDKLog::record("BUNativeExpressInterstitialAd.loadAdData " + slotID_);
    outcome_ = AdScenario::outcomeFor("pangle", slotID_);
    if (outcome_.kind == AdOutcomeKind::Silent) return;
    std::weak_ptr<BUNativeExpressInterstitialAd> weak = shared_from_this();
    adAfter(outcome_.delay, [weak] {
        auto self = weak.lock();
        if (!self) return;
        auto d = self->delegate.lock();
        const auto kind = self->outcome_.kind;
        if (kind == AdOutcomeKind::NoFill || kind == AdOutcomeKind::LoadError) {
            if (d)
                d->nativeExpresInterstitialAdDidFailWithError(
                    *self, NSError(AdSDKErrorDomain, AdSDKErrorLoad, "load failed"));
            return;
        }
        if (d) d->nativeExpresInterstitialAdDidLoad(*self);
        adAfter(0, [weak] {
            auto self = weak.lock();
            if (!self) return;
            auto d = self->delegate.lock();
            if (self->outcome_.kind == AdOutcomeKind::RenderError) {
                if (d)
                    d->nativeExpresInterstitialAdRenderFail(
                        *self, NSError(AdSDKErrorDomain, AdSDKErrorRender, "render failed"));
                return;
            }
            self->valid_ = self->outcome_.kind == AdOutcomeKind::Fill;
            if (d) d->nativeExpresInterstitialAdRenderSuccess(*self);
        });
    });
}

bool BUNativeExpressInterstitialAd::showAdFromRootViewController(const UIViewControllerPtr& root) {
    AdSDKLog::record("BUNativeExpressInterstitialAd.showAdFromRootViewController");
    if (!valid_ || shown_) return false;
    std::weak_ptr<BUNativeExpressInterstitialAd> weak = shared_from_this();
    auto sink = [weak](AdEvent event) {
        auto self = weak.lock();
        if (!self) return;
        auto d = self->delegate.lock();
        if (!d) return;
        switch (event) {
            case AdEvent::WillVisible:
                d->nativeExpresInterstitialAdWillVisible(*self);
                break;
            case AdEvent::Click:
                d->nativeExpresInterstitialAdDidClick(*self);
                adAfter(kLandingPageTime, [weak] {
                    auto self = weak.lock();
                    if (!self) return;
                    if (auto d = self->delegate.lock())
                        d->nativeExpresInterstitialAdDidCloseOtherController(*self);
                });
                break;
            case AdEvent::WillClose:
                d->nativeExpresInterstitialAdWillClose(*self);
                break;
            case AdEvent::DidClose:
                d->nativeExpresInterstitialAdDidClose(*self);
                break;
            default:
                break;
        }
    };
    playback_ = presentAdPlaceholder(root, "Pangle", slotID_, outcome_, false, sink);
    shown_ = playback_ != nullptr;
    return shown_;
}
