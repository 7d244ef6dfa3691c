#include "SDKs/Ads/BUNativeExpressRewardedVideoAd.hpp"

BUNativeExpressRewardedVideoAdPtr BUNativeExpressRewardedVideoAd::initWithSlotID(
    const std::string& slotID, const BURewardedVideoModel& model) {
    AdSDKLog::record("BUNativeExpressRewardedVideoAd.init " + slotID);
    return std::make_shared<BUNativeExpressRewardedVideoAd>(slotID, model);
}

void BUNativeExpressRewardedVideoAd::loadAdData() {
    AdSDKLog::record("BUNativeExpressRewardedVideoAd.loadAdData " + slotID_);
    outcome_ = AdScenario::outcomeFor("pangle", slotID_);
    if (outcome_.kind == AdOutcomeKind::Silent) return;
    std::weak_ptr<BUNativeExpressRewardedVideoAd> weak = shared_from_this();
    adAfter(outcome_.delay, [weak] {
        auto self = weak.lock();
        if (!self) return;
        auto d = self->delegate.lock();
        const auto kind = self->outcome_.kind;
        if (kind == AdOutcomeKind::NoFill || kind == AdOutcomeKind::LoadError) {
            if (d)
                d->nativeExpressRewardedVideoAdDidFailWithError(
                    *self, NSError(AdSDKErrorDomain,
                                   kind == AdOutcomeKind::NoFill ? AdSDKErrorNoFill : AdSDKErrorLoad,
                                   "rewarded video failed to load"));
            return;
        }
        self->valid_ = kind != AdOutcomeKind::Invalid;
        if (d) d->nativeExpressRewardedVideoAdDidLoad(*self);
        // Rendering follows the load on a later turn.
        adAfter(0, [weak] {
            auto self = weak.lock();
            if (!self) return;
            auto d = self->delegate.lock();
            if (self->outcome_.kind == AdOutcomeKind::RenderError) {
                self->valid_ = false;
                if (d)
                    d->nativeExpressRewardedVideoAdViewRenderFail(
                        *self, NSError(AdSDKErrorDomain, AdSDKErrorRender, "render failed"));
                return;
            }
            if (d) d->nativeExpressRewardedVideoAdViewRenderSuccess(*self);
            if (d) d->nativeExpressRewardedVideoAdDidDownLoadVideo(*self);
        });
    });
}

bool BUNativeExpressRewardedVideoAd::showAdFromRootViewController(const UIViewControllerPtr& root) {
    AdSDKLog::record("BUNativeExpressRewardedVideoAd.showAdFromRootViewController");
    if (shown_ || !valid_ || outcome_.kind == AdOutcomeKind::ShowRefused) return false;
    // Still rendering and about to fail: the render failure is the report.
    if (outcome_.kind == AdOutcomeKind::RenderError) return true;
    std::weak_ptr<BUNativeExpressRewardedVideoAd> weak = shared_from_this();
    auto sink = [weak](AdEvent event) {
        auto self = weak.lock();
        if (!self) return;
        auto d = self->delegate.lock();
        if (!d) return;
        switch (event) {
            case AdEvent::WillVisible:
                d->nativeExpressRewardedVideoAdWillVisible(*self);
                break;
            case AdEvent::DidVisible:
                d->nativeExpressRewardedVideoAdDidVisible(*self);
                break;
            case AdEvent::Click:
                d->nativeExpressRewardedVideoAdDidClick(*self);
                break;
            case AdEvent::Skip:
                d->nativeExpressRewardedVideoAdDidClickSkip(*self);
                break;
            case AdEvent::PlayFinish:
                d->nativeExpressRewardedVideoAdDidPlayFinish(*self, nullptr);
                break;
            case AdEvent::WillClose:
                d->nativeExpressRewardedVideoAdWillClose(*self);
                break;
            case AdEvent::DidClose:
                d->nativeExpressRewardedVideoAdDidClose(*self);
                break;
        }
    };
    playback_ = presentAdPlaceholder(root, "Pangle", slotID_, outcome_, true, sink);
    if (!playback_) return false;
    shown_ = true;
    return true;
}
