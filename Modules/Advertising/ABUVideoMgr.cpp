/*
 * Presents one rewarded video at a time: an overlay goes up, an ad is created and loaded, and the
 * video is shown once it has been downloaded. The ad callbacks pass through current(), which
 * ignores ads that were replaced or whose show is over. isGetReward collects the outcome during
 * playback and is handed over at close, while earlier problems end in fail(). Both endings clear
 * active_ first, so a show reports its end once.
 */
#include "Advertising/ABUVideoMgr.hpp"

#include "Common/QVLottieMgr.hpp"
#include "Foundation/BuildSettings.hpp"
#include "SDKs/Ads/ABUAdSDKManager.hpp"
#include "UIKit/UIColor.hpp"
#include "UIKit/UIScreen.hpp"

void ABUVideoMgr::abuVideoMgrShowWithId(const std::string& videoId, const UIViewControllerPtr& videoRootVC) {
    abuVideoMgrShowIsSecret(false, videoId, videoRootVC);
}

void ABUVideoMgr::abuVideoMgrShowIsSecret(bool isSecret, const std::string& videoId,
                                          const UIViewControllerPtr& videoRootVC) {
    // The previous overlay must leave its superview before lottieV is overwritten; otherwise it
    // would stay on screen with nothing here left to remove it.
    removeOverlay();
    rootVC = videoRootVC;
    createVideoWillShowLoadingViewIsSecret(isSecret);
    packageLoadingVideoWithId(videoId, videoRootVC);
}

void ABUVideoMgr::createVideoWillShowLoadingViewIsSecret(bool isSecret) {
    lottieV = std::make_shared<UIView>(UIScreen::mainScreen().bounds());
    lottieV->setBackgroundColor(UIColor::colorWithWhite(0, 0.3));
    lottieV->accessibilityIdentifier = "ad_video_loading";
    QVLottieMgr::watchDodoradaduVideoLoadingLottieWithSuperView(lottieV, isSecret);
    if (rootVC) rootVC->view()->addSubview(lottieV);
}

// Presentation later uses rootVC, so that member has to be set before this is called, as
// abuVideoMgrShowIsSecret does.
void ABUVideoMgr::packageLoadingVideoWithId(const std::string& videoId, const UIViewControllerPtr&) {
    active_ = true;
    std::weak_ptr<ABUVideoMgr> weak = weak_from_this();
    // Armed before the configuration check, so waiting for the configuration counts towards
    // kTimeout too. On expiry the ad is released first, which also keeps a configuration observer
    // still waiting from loading it.
    timeout_.arm(kTimeout, [weak] {
        if (auto self = weak.lock(); self && self->active_) {
            self->rewardedVideoAd = nullptr;
            self->fail();
        }
    });
    ABURewardedVideoModel model;
    model.userId = "123";
    model.rewardAmount = 50;
    model.extra = BuildSettings::string("abuRewardModelExtra");
    rewardedVideoAd = ABURewardedVideoAd::initWithAdUnitID(videoId, model);
    rewardedVideoAd->delegate = weak_from_this();
    rewardedVideoAd->mutedIfCan = true;
    rewardedVideoAd->getExpressAdIfCan = true;
    isGetReward = false;
    if (ABUAdSDKManager::configDidLoad()) {
        rewardedVideoAd->loadAdData();
        return;
    }
    // Held weakly so that the registered observer does not keep a replaced ad alive.
    std::weak_ptr<ABURewardedVideoAd> weakAd = rewardedVideoAd;
    ABUAdSDKManager::addConfigLoadSuccessObserver(
        weak_from_this(), [weakAd](const std::shared_ptr<void>& observer) {
            // The observer arrives as an untyped pointer, so the cast must name the same type that
            // was registered.
            auto self = std::static_pointer_cast<ABUVideoMgr>(observer);
            auto ad = weakAd.lock();
            // Only the show that waited loads: a newer show has an ad of its own.
            if (ad && self->rewardedVideoAd == ad) ad->loadAdData();
        });
}

// Accepts a callback only from the ad of the running show. The first accepted one cancels the
// timer, so even a callback whose body merely calls current() has an effect.
bool ABUVideoMgr::current(Ad& ad) {
    if (!active_ || rewardedVideoAd.get() != &ad) return false;
    timeout_.cancel();
    return true;
}

void ABUVideoMgr::removeOverlay() {
    if (lottieV) lottieV->removeFromSuperview();
}

void ABUVideoMgr::fail() {
    if (!active_) return;
    active_ = false;
    timeout_.cancel();
    removeOverlay();
    // The delegate may release the last owner of this manager while it is being called; this
    // reference keeps the object alive until the method returns.
    auto keep = shared_from_this();
    if (auto d = delegate.lock()) d->ABUVideoMgrDelegateRewardVideoIsFail(true, false);
}

void ABUVideoMgr::rewardedVideoAdDidDownLoadVideo(Ad& ad) {
    if (!current(ad)) return;
    // Presentation waits for the downloaded video rather than the earlier load callback. A refused
    // presentation ends the show at once, as no close callback could be counted on to do it.
    if (!rewardedVideoAd || !rewardedVideoAd->showAdFromRootViewController(rootVC)) fail();
}

void ABUVideoMgr::rewardedVideoAdDidFailWithError(Ad& ad, const NSError&) {
    if (current(ad)) fail();
}

void ABUVideoMgr::rewardedVideoAdViewRenderFail(Ad& ad, const NSError&) {
    if (current(ad)) fail();
}

void ABUVideoMgr::rewardedVideoAdDidVisible(Ad& ad) {
    if (!current(ad)) return;
    removeOverlay();
    auto keep = shared_from_this();
    if (auto d = delegate.lock()) d->ABUVideoMgrDelegateRewardVideoDidVisible();
}

void ABUVideoMgr::rewardedVideoAdDidSkip(Ad& ad) {
    // The reward is only noted here and reaches the delegate at close. A skip followed by a close
    // reports (false, true); a close with neither a skip nor a finish reports (false, false).
    if (current(ad)) isGetReward = true;
}

void ABUVideoMgr::rewardedVideoAdDidPlayFinish(Ad& ad, const NSError*) {
    if (current(ad)) isGetReward = true;
}

void ABUVideoMgr::rewardedVideoAdDidClose(Ad& ad) {
    if (!current(ad)) return;
    // Ends the show without fail(), since a close is not a failure; the timer was already
    // cancelled by current().
    active_ = false;
    removeOverlay();
    auto keep = shared_from_this();
    if (auto d = delegate.lock()) d->ABUVideoMgrDelegateRewardVideoIsFail(false, isGetReward);
}

void ABUVideoMgr::rewardedVideoAdDidLoad(Ad& ad) {
    current(ad);
}
void ABUVideoMgr::rewardedVideoAdDidClick(Ad& ad) {
    current(ad);
}
void ABUVideoMgr::rewardedVideoAdServerRewardDidSucceed(Ad& ad, bool) {
    current(ad);
}
