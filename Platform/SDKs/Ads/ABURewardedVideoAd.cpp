/*
 * Takes a rewarded video from load to play-out. loadAdData fetches the scenario's outcome and lets
 * adLoad step through load and render, reporting to the delegate; the render stage sets ready_,
 * without which showAdFromRootViewController returns false. A successful show clears ready_, and
 * the sink turns the playback's events into delegate calls.
 */
#include "SDKs/Ads/ABURewardedVideoAd.hpp"

#include "SDKs/Ads/AdLoad.hpp"

ABURewardedVideoAdPtr ABURewardedVideoAd::initWithAdUnitID(const std::string& adUnitID,
                                                           const ABURewardedVideoModel& model) {
    AdSDKLog::record("ABURewardedVideoAd.init " + adUnitID);
    return std::make_shared<ABURewardedVideoAd>(adUnitID, model);
}

void ABURewardedVideoAd::loadAdData() {
    AdSDKLog::record("ABURewardedVideoAd.loadAdData " + adUnitID_);
    outcome_ = AdScenario::outcomeFor("gromore", adUnitID_);
    using Ad = ABURewardedVideoAd;
    // Passes the member rather than a copy: if loadAdData runs again before a stage is due, that
    // stage goes by the new outcome_.
    adLoad<Ad>(shared_from_this(), &Ad::outcome_,
               {.loadFailed =
                    [](Ad& ad, AdOutcomeKind kind) {
                        if (auto d = ad.delegate.lock())
                            d->rewardedVideoAdDidFailWithError(
                                ad, adLoadError(kind, "rewarded video failed to load"));
                    },
                .loaded =
                    [](Ad& ad) {
                        if (auto d = ad.delegate.lock()) d->rewardedVideoAdDidLoad(ad);
                        // true asks for the render stage, which comes on a later turn; until then
                        // isReady() keeps its earlier value.
                        return true;
                    },
                .renderFailed =
                    [](Ad& ad) {
                        if (auto d = ad.delegate.lock())
                            d->rewardedVideoAdViewRenderFail(ad, adRenderError());
                    },
                .rendered =
                    [](Ad& ad) {
                        // Kinds such as ShowRefused get this far and still report the download,
                        // but leave the ad not ready. Set before the delegate call, so the
                        // delegate may show the ad from inside it.
                        ad.ready_ = ad.outcome_.kind == AdOutcomeKind::Fill;
                        if (auto d = ad.delegate.lock()) d->rewardedVideoAdDidDownLoadVideo(ad);
                    }});
}

bool ABURewardedVideoAd::showAdFromRootViewController(const UIViewControllerPtr& root) {
    AdSDKLog::record("ABURewardedVideoAd.showAdFromRootViewController");
    if (!ready_) return false;
    auto sink = adDelegateSink(shared_from_this(),
                               [](ABURewardedVideoAd& ad, ABURewardedVideoAdDelegate& d, AdEvent event) {
                                   switch (event) {
                                       case AdEvent::DidVisible:
                                           d.rewardedVideoAdDidVisible(ad);
                                           break;
                                       case AdEvent::Click:
                                           d.rewardedVideoAdDidClick(ad);
                                           break;
                                       case AdEvent::Skip:
                                           d.rewardedVideoAdDidSkip(ad);
                                           break;
                                       case AdEvent::PlayFinish:
                                           d.rewardedVideoAdDidPlayFinish(ad, nullptr);
                                           // The reward follows the finish at once, passed as
                                           // verified; a Skip event by itself grants none.
                                           d.rewardedVideoAdServerRewardDidSucceed(ad, true);
                                           break;
                                       case AdEvent::DidClose:
                                           d.rewardedVideoAdDidClose(ad);
                                           break;
                                       default:
                                           break;
                                   }
                               });
    playback_ = presentAdPlaceholder(root, "GroMore", adUnitID_, outcome_, true, sink);
    // ready_ is still true here, so the caller can try again without a new load.
    if (!playback_) return false;
    // One load pays for one show.
    ready_ = false;
    return true;
}
