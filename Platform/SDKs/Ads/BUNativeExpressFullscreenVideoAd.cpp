#include "SDKs/Ads/BUNativeExpressFullscreenVideoAd.hpp"

BUNativeExpressFullscreenVideoAdPtr BUNativeExpressFullscreenVideoAd::initWithSlotID(
    const std::string& slotID) {
    AdSDKLog::record("BUNativeExpressFullscreenVideoAd.init " + slotID);
    return std::make_shared<BUNativeExpressFullscreenVideoAd>(slotID);
}

void BUNativeExpressFullscreenVideoAd::loadAdData() {
    AdSDKLog::record("BUNativeExpressFullscreenVideoAd.loadAdData " + slotID_);
    outcome_ = AdScenario::outcomeFor("pangle", slotID_);
    if (outcome_.kind == AdOutcomeKind::Silent) return;
    std::weak_ptr<BUNativeExpressFullscreenVideoAd> weak = shared_from_this();
    adAfter(outcome_.delay, [weak] {
        auto self = weak.lock();
        if (!self) return;
        auto d = self->delegate.lock();
        const auto kind = self->outcome_.kind;
        if (kind == AdOutcomeKind::NoFill || kind == AdOutcomeKind::LoadError) {
            if (d)
                d->nativeExpressFullscreenVideoAdDidFailWithError(
                    *self, NSError(AdSDKErrorDomain, AdSDKErrorLoad, "load failed"));
            return;
        }
        self->valid_ = kind == AdOutcomeKind::Fill || kind == AdOutcomeKind::ShowRefused ||
                       kind == AdOutcomeKind::RenderError;
        if (kind == AdOutcomeKind::RenderError) {
            if (d)
                d->nativeExpressFullscreenVideoAdViewRenderFail(
                    *self, NSError(AdSDKErrorDomain, AdSDKErrorRender, "render failed"));
            self->valid_ = false;
            return;
        }
        if (d) d->nativeExpressFullscreenVideoAdDidLoad(*self);
        adAfter(0, [weak] {
            auto self = weak.lock();
            if (!self) return;
            if (auto d = self->delegate.lock()) {
                d->nativeExpressFullscreenVideoAdViewRenderSuccess(*self);
                d->nativeExpressFullscreenVideoAdDidDownLoadVideo(*self);
            }
        });
    });
}

bool BUNativeExpressFullscreenVideoAd::showAdFromRootViewController(const UIViewControllerPtr& root) {
    AdSDKLog::record("BUNativeExpressFullscreenVideoAd.showAdFromRootViewController");
    if (!valid_ || shown_ || outcome_.kind == AdOutcomeKind::ShowRefused) return false;
    std::weak_ptr<BUNativeExpressFullscreenVideoAd> weak = shared_from_this();
    auto sink = [weak](AdEvent event) {
        auto self = weak.lock();
        if (!self) return;
        auto d = self->delegate.lock();
        if (!d) return;
        switch (event) {
            case AdEvent::WillVisible:
                d->nativeExpressFullscreenVideoAdWillVisible(*self);
                break;
            case AdEvent::DidVisible:
                d->nativeExpressFullscreenVideoAdDidVisible(*self);
                break;
            case AdEvent::Click:
                d->nativeExpressFullscreenVideoAdDidClick(*self);
                break;
            case AdEvent::Skip:
                d->nativeExpressFullscreenVideoAdDidClickSkip(*self);
                break;
            case AdEvent::PlayFinish:
                d->nativeExpressFullscreenVideoAdDidPlayFinish(*self, nullptr);
                break;
            case AdEvent::WillClose:
                d->nativeExpressFullscreenVideoAdWillClose(*self);
                break;
            case AdEvent::DidClose:
                d->nativeExpressFullscreenVideoAdDidClose(*self);
                break;
        }
    };
    playback_ = presentAdPlaceholder(root, "Pangle", slotID_, outcome_, true, sink);
    shown_ = playback_ != nullptr;
    return shown_;
}
