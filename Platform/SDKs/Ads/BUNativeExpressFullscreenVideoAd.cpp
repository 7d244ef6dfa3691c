/*
 * Loads a full-screen video ad and plays it at most once. loadAdData stores the scenario outcome
 * and gives adLoad a set of callbacks that update valid_ and inform the delegate.
 * showAdFromRootViewController then checks that state, presents the placeholder and translates
 * playback events into delegate calls. The delegate is locked afresh for each load report, so one
 * that has gone away is simply skipped.
 */
#include "SDKs/Ads/BUNativeExpressFullscreenVideoAd.hpp"

#include "SDKs/Ads/AdLoad.hpp"

BUNativeExpressFullscreenVideoAdPtr BUNativeExpressFullscreenVideoAd::initWithSlotID(
    const std::string& slotID) {
    AdSDKLog::record("BUNativeExpressFullscreenVideoAd.init " + slotID);
    return std::make_shared<BUNativeExpressFullscreenVideoAd>(slotID);
}

void BUNativeExpressFullscreenVideoAd::loadAdData() {
    AdSDKLog::record("BUNativeExpressFullscreenVideoAd.loadAdData " + slotID_);
    // Stored first, because adLoad receives a pointer to this member and the callbacks read the
    // kind back from the ad.
    outcome_ = AdScenario::outcomeFor("pangle", slotID_);
    using Ad = BUNativeExpressFullscreenVideoAd;
    adLoad<Ad>(shared_from_this(), &Ad::outcome_,
               {.loadFailed =
                    [](Ad& ad, AdOutcomeKind) {
                        if (auto d = ad.delegate.lock())
                            d->nativeExpressFullscreenVideoAdDidFailWithError(
                                ad, NSError(AdSDKErrorDomain, AdSDKErrorLoad, "load failed"));
                    },
                // This network reports a render failure in place of the load.
                .loaded =
                    [](Ad& ad) {
                        const auto kind = ad.outcome_.kind;
                        // Set before DidLoad so that a delegate asking isAdValid there gets the
                        // new answer. ShowRefused counts as valid: the ad loads normally and is
                        // turned down at show time. An Invalid outcome still reports DidLoad but
                        // leaves the ad not valid.
                        ad.valid_ = kind == AdOutcomeKind::Fill || kind == AdOutcomeKind::ShowRefused ||
                                    kind == AdOutcomeKind::RenderError;
                        auto d = ad.delegate.lock();
                        if (kind == AdOutcomeKind::RenderError) {
                            if (d) d->nativeExpressFullscreenVideoAdViewRenderFail(ad, adRenderError());
                            // The render failure has already been reported here, which is why
                            // renderFailed is null and DidLoad is not sent for this outcome.
                            ad.valid_ = false;
                            return false;
                        }
                        if (d) d->nativeExpressFullscreenVideoAdDidLoad(ad);
                        return true;
                    },
                .renderFailed = nullptr,
                .rendered =
                    [](Ad& ad) {
                        if (auto d = ad.delegate.lock()) {
                            d->nativeExpressFullscreenVideoAdViewRenderSuccess(ad);
                            d->nativeExpressFullscreenVideoAdDidDownLoadVideo(ad);
                        }
                    }});
}

bool BUNativeExpressFullscreenVideoAd::showAdFromRootViewController(const UIViewControllerPtr& root) {
    AdSDKLog::record("BUNativeExpressFullscreenVideoAd.showAdFromRootViewController");
    // loadAdData does not clear shown_, so after a successful show this object refuses further
    // ones, even when loaded again; create a new ad for the next showing.
    if (!valid_ || shown_ || outcome_.kind == AdOutcomeKind::ShowRefused) return false;
    auto sink = adDelegateSink(
        shared_from_this(),
        [](BUNativeExpressFullscreenVideoAd& ad, BUNativeExpressFullscreenVideoAdDelegate& d, AdEvent event) {
            switch (event) {
                case AdEvent::WillVisible:
                    d.nativeExpressFullscreenVideoAdWillVisible(ad);
                    break;
                case AdEvent::DidVisible:
                    d.nativeExpressFullscreenVideoAdDidVisible(ad);
                    break;
                case AdEvent::Click:
                    d.nativeExpressFullscreenVideoAdDidClick(ad);
                    break;
                case AdEvent::Skip:
                    d.nativeExpressFullscreenVideoAdDidClickSkip(ad);
                    break;
                case AdEvent::PlayFinish:
                    // The null error tells the delegate that playback ended without a failure.
                    d.nativeExpressFullscreenVideoAdDidPlayFinish(ad, nullptr);
                    break;
                case AdEvent::WillClose:
                    d.nativeExpressFullscreenVideoAdWillClose(ad);
                    break;
                case AdEvent::DidClose:
                    d.nativeExpressFullscreenVideoAdDidClose(ad);
                    break;
            }
        });
    playback_ = presentAdPlaceholder(root, "Pangle", slotID_, outcome_, true, sink);
    // A null playback means nothing was presented; shown_ then stays false and the caller may try
    // again.
    shown_ = playback_ != nullptr;
    return shown_;
}
