#include "SDKs/Ads/ABURewardedVideoAd.hpp"

ABURewardedVideoAdPtr ABURewardedVideoAd::initWithAdUnitID(const std::string& adUnitID,
                                                           const ABURewardedVideoModel& model) {
    AdSDKLog::record("ABURewardedVideoAd.init " + adUnitID);
    return std::make_shared<ABURewardedVideoAd>(adUnitID, model);
}

void ABURewardedVideoAd::loadAdData() {
    AdSDKLog::record("ABURewardedVideoAd.loadAdData " + adUnitID_);
    outcome_ = AdScenario::outcomeFor("gromore", adUnitID_);
    if (outcome_.kind == AdOutcomeKind::Silent) return;
    std::weak_ptr<ABURewardedVideoAd> weak = shared_from_this();
    adAfter(outcome_.delay, [weak] {
        auto self = weak.lock();
        if (!self) return;
        auto d = self->delegate.lock();
        const auto kind = self->outcome_.kind;
        if (kind == AdOutcomeKind::NoFill || kind == AdOutcomeKind::LoadError) {
            if (d)
                d->rewardedVideoAdDidFailWithError(
                    *self, NSError(AdSDKErrorDomain,
                                   kind == AdOutcomeKind::NoFill ? AdSDKErrorNoFill : AdSDKErrorLoad,
                                   "rewarded video failed to load"));
            return;
        }
        if (d) d->rewardedVideoAdDidLoad(*self);
        adAfter(0, [weak] {
            auto self = weak.lock();
            if (!self) return;
            auto d = self->delegate.lock();
            if (self->outcome_.kind == AdOutcomeKind::RenderError) {
                if (d)
                    d->rewardedVideoAdViewRenderFail(
                        *self, NSError(AdSDKErrorDomain, AdSDKErrorRender, "render failed"));
                return;
            }
            self->ready_ = self->outcome_.kind == AdOutcomeKind::Fill;
            if (d) d->rewardedVideoAdDidDownLoadVideo(*self);
        });
    });
}

bool ABURewardedVideoAd::showAdFromRootViewController(const UIViewControllerPtr& root) {
    AdSDKLog::record("ABURewardedVideoAd.showAdFromRootViewController");
    if (!ready_) return false;
    std::weak_ptr<ABURewardedVideoAd> weak = shared_from_this();
    auto sink = [weak](AdEvent event) {
        auto self = weak.lock();
        if (!self) return;
        auto d = self->delegate.lock();
        if (!d) return;
        switch (event) {
            case AdEvent::DidVisible:
                d->rewardedVideoAdDidVisible(*self);
                break;
            case AdEvent::Click:
                d->rewardedVideoAdDidClick(*self);
                break;
            case AdEvent::Skip:
                d->rewardedVideoAdDidSkip(*self);
                break;
            case AdEvent::PlayFinish:
                d->rewardedVideoAdDidPlayFinish(*self, nullptr);
                d->rewardedVideoAdServerRewardDidSucceed(*self, true);
                break;
            case AdEvent::DidClose:
                d->rewardedVideoAdDidClose(*self);
                break;
            default:
                break;
        }
    };
    playback_ = presentAdPlaceholder(root, "GroMore", adUnitID_, outcome_, true, sink);
    if (!playback_) return false;
    ready_ = false;
    return true;
}
