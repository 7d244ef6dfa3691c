/*
 * Loads a rewarded video and plays it once. The callbacks given to adLoad keep valid_ in step with
 * the load and render stages and pass each result to the delegate. The ad already counts as valid
 * between load and render, so the show call has to handle an ad whose render is still going to
 * fail. Playback events are translated one by one into delegate calls.
 */
#include "SDKs/Ads/BUNativeExpressRewardedVideoAd.hpp"

#include "SDKs/Ads/AdLoad.hpp"

BUNativeExpressRewardedVideoAdPtr BUNativeExpressRewardedVideoAd::initWithSlotID(
    const std::string& slotID, const BURewardedVideoModel& model) {
    AdSDKLog::record("BUNativeExpressRewardedVideoAd.init " + slotID);
    return std::make_shared<BUNativeExpressRewardedVideoAd>(slotID, model);
}

void BUNativeExpressRewardedVideoAd::loadAdData() {
    AdSDKLog::record("BUNativeExpressRewardedVideoAd.loadAdData " + slotID_);
    outcome_ = AdScenario::outcomeFor("pangle", slotID_);
    using Ad = BUNativeExpressRewardedVideoAd;
    adLoad<Ad>(shared_from_this(), &Ad::outcome_,
               {.loadFailed =
                    [](Ad& ad, AdOutcomeKind kind) {
                        // The outcome kind goes into the error, so the delegate's error is built
                        // from the kind of failure.
                        if (auto d = ad.delegate.lock())
                            d->nativeExpressRewardedVideoAdDidFailWithError(
                                ad, adLoadError(kind, "rewarded video failed to load"));
                    },
                .loaded =
                    [](Ad& ad) {
                        // Everything that loads is valid except Invalid, so RenderError and
                        // ShowRefused are valid at this point too. The assignment precedes DidLoad
                        // so that the delegate sees the new value.
                        ad.valid_ = ad.outcome_.kind != AdOutcomeKind::Invalid;
                        if (auto d = ad.delegate.lock()) d->nativeExpressRewardedVideoAdDidLoad(ad);
                        return true;
                    },
                .renderFailed =
                    [](Ad& ad) {
                        // Withdraws the validity granted at load before telling the delegate, so
                        // isAdValid is false inside RenderFail and a show attempt from there
                        // returns false.
                        ad.valid_ = false;
                        if (auto d = ad.delegate.lock())
                            d->nativeExpressRewardedVideoAdViewRenderFail(ad, adRenderError());
                    },
                .rendered =
                    [](Ad& ad) {
                        if (auto d = ad.delegate.lock()) {
                            d->nativeExpressRewardedVideoAdViewRenderSuccess(ad);
                            d->nativeExpressRewardedVideoAdDidDownLoadVideo(ad);
                        }
                    }});
}

bool BUNativeExpressRewardedVideoAd::showAdFromRootViewController(const UIViewControllerPtr& root) {
    AdSDKLog::record("BUNativeExpressRewardedVideoAd.showAdFromRootViewController");
    // Must come before the RenderError case below: once the render failure has arrived valid_ is
    // false, and a late show returns false instead of true.
    if (shown_ || !valid_ || outcome_.kind == AdOutcomeKind::ShowRefused) return false;
    // Still rendering and about to fail: the render failure is the report.
    if (outcome_.kind == AdOutcomeKind::RenderError) return true;
    auto sink = adDelegateSink(
        shared_from_this(),
        [](BUNativeExpressRewardedVideoAd& ad, BUNativeExpressRewardedVideoAdDelegate& d, AdEvent event) {
            switch (event) {
                case AdEvent::WillVisible:
                    d.nativeExpressRewardedVideoAdWillVisible(ad);
                    break;
                case AdEvent::DidVisible:
                    d.nativeExpressRewardedVideoAdDidVisible(ad);
                    break;
                case AdEvent::Click:
                    d.nativeExpressRewardedVideoAdDidClick(ad);
                    break;
                case AdEvent::Skip:
                    d.nativeExpressRewardedVideoAdDidClickSkip(ad);
                    break;
                case AdEvent::PlayFinish:
                    // The error is null because this event marks a normal end of play.
                    d.nativeExpressRewardedVideoAdDidPlayFinish(ad, nullptr);
                    break;
                case AdEvent::WillClose:
                    d.nativeExpressRewardedVideoAdWillClose(ad);
                    break;
                case AdEvent::DidClose:
                    d.nativeExpressRewardedVideoAdDidClose(ad);
                    break;
            }
        });
    playback_ = presentAdPlaceholder(root, "Pangle", slotID_, outcome_, true, sink);
    // shown_ is set only after a presentation exists, so a controller that could not present does
    // not use up the ad.
    if (!playback_) return false;
    shown_ = true;
    return true;
}
