/*
 * Takes a rewarded ad from request to report: the overlay goes up, the ad loads, is presented on
 * arrival, and the overlay is hidden again when it appears, pays its reward or fails. A show
 * number ties each load answer to its request, and current() ties later callbacks to the ad held
 * in rewardedAd. A show ends either in fail() or in the dismissal callback; both clear active_
 * first, so a second ending is ignored.
 */
#include "Advertising/QVAdmobVideo.hpp"

#include "Common/QVLottieMgr.hpp"
#include "Foundation/NSNotificationCenter.hpp"
#include "UIKit/UIColor.hpp"
#include "UIKit/UIScreen.hpp"

std::shared_ptr<QVAdmobVideo> QVAdmobVideo::sharedInstance() {
    static std::shared_ptr<QVAdmobVideo> instance = std::make_shared<QVAdmobVideo>();
    return instance;
}

void QVAdmobVideo::showAdmobRewardAdWithAdId(const std::string& adId) {
    showAdmobRewardAdIsSecret(false, adId);
}

void QVAdmobVideo::showAdmobRewardAdIsSecret(bool isSecret, const std::string& adId) {
    // The overlay goes up before the load starts, so that a failure, however early, finds it there
    // to hide.
    createVideoWillShowLoadingViewIsSecret(isSecret);
    packageAdId(adId);
}

void QVAdmobVideo::createVideoWillShowLoadingViewIsSecret(bool isSecret) {
    // Later shows only unhide the existing overlay, so its animation keeps the isSecret choice of
    // the first call.
    if (lottieV) {
        lottieV->setHidden(false);
        return;
    }
    lottieV = std::make_shared<UIView>(UIScreen::mainScreen().bounds());
    lottieV->setBackgroundColor(UIColor::colorWithWhite(0, 0.3));
    lottieV->accessibilityIdentifier = "ad_video_loading";
    QVLottieMgr::watchDodoradaduVideoLoadingLottieWithSuperView(lottieV, isSecret);
    if (auto root = AdvertisingSupport::keyWindowRoot()) root->view()->addSubview(lottieV);
}

void QVAdmobVideo::packageAdId(const std::string& adId) {
    active_ = true;
    // Identifies this load: if a second request raises show_ from 1 to 2, the answer carrying 1 no
    // longer matches and is dropped.
    const unsigned long show = ++show_;
    std::weak_ptr<QVAdmobVideo> weak = weak_from_this();
    timeout_.arm(kTimeout, [weak] {
        if (auto self = weak.lock(); self && self->active_) {
            self->rewardedAd = nullptr;
            // Moves the number on so that a load answer arriving after the timeout matches no
            // show.
            ++self->show_;
            self->fail();
        }
    });
    rewardVideoId = adId;
    // Reset for each show, or a reward earned in the previous one would be reported again.
    isGetEarnReward = false;
    rewardedAd = nullptr;
    GADRewardedAd::loadWithAdUnitID(adId, GADRequest::request(),
                                    [weak, show](GADRewardedAdPtr ad, const NSError* error) {
                                        auto self = weak.lock();
                                        if (!self || !self->active_ || show != self->show_) return;
                                        self->timeout_.cancel();
                                        if (error || !ad) {
                                            self->fail();
                                            return;
                                        }
                                        self->rewardedAd = ad;
                                        // The delegate is set before presenting, so the callbacks
                                        // about presentation reach this manager.
                                        ad->fullScreenContentDelegate = self;
                                        self->showRewardedAd();
                                    });
}

void QVAdmobVideo::showRewardedAd() {
    if (!rewardedAd) return;
    std::weak_ptr<QVAdmobVideo> weak = weak_from_this();
    // Captured weakly so the reward handler does not keep the ad alive; a handler holding its own
    // ad could form a cycle.
    std::weak_ptr<GADRewardedAd> weakAd = rewardedAd;
    rewardedAd->presentFromRootViewController(
        AdvertisingSupport::topMostPresented(AdvertisingSupport::keyWindowRoot()), [weak, weakAd] {
            auto self = weak.lock();
            auto ad = weakAd.lock();
            // A reward from an ad that has since been replaced must not mark the current show as
            // earned.
            if (!self || !ad || self->rewardedAd != ad) return;
            self->hideOverlay();
            self->isGetEarnReward = true;
        });
}

// A match also cancels the timeout, so callers use this both as a filter and as a sign of life
// from the ad.
bool QVAdmobVideo::current(GADFullScreenPresentingAd& ad) {
    if (!active_ || rewardedAd.get() != &ad) return false;
    timeout_.cancel();
    return true;
}

void QVAdmobVideo::hideOverlay() {
    if (lottieV) lottieV->setHidden(true);
}

void QVAdmobVideo::fail() {
    if (!active_) return;
    // Cleared before anyone is told, so an observer or the delegate can start a new show without
    // this call ending it.
    active_ = false;
    timeout_.cancel();
    hideOverlay();
    // An observer may drop the last outside reference, and the delegate is still to be read after
    // the notification.
    auto keep = shared_from_this();
    NSNotificationCenter::defaultCenter().postNotificationName(kNotificationCloseOrFail, this);
    if (auto d = delegate.lock()) d->admobVideoDelegateRewardVideoIsFail(true, false);
}

void QVAdmobVideo::adWillPresentFullScreenContent(GADFullScreenPresentingAd& ad) {
    if (current(ad)) hideOverlay();
}

void QVAdmobVideo::adDidFailToPresentFullScreenContentWithError(GADFullScreenPresentingAd& ad,
                                                                const NSError&) {
    if (current(ad)) fail();
}

void QVAdmobVideo::adDidDismissFullScreenContent(GADFullScreenPresentingAd& ad) {
    if (!current(ad)) return;
    active_ = false;
    auto keep = shared_from_this();
    // Copied before the notification, because an observer that starts a new show makes
    // packageAdId() reset isGetEarnReward to false.
    const bool earned = isGetEarnReward;
    NSNotificationCenter::defaultCenter().postNotificationName(kNotificationGetReward, this,
                                                               {{kKeyEarned, earned}});
    if (auto d = delegate.lock()) d->admobVideoDelegateRewardVideoIsFail(false, earned);
}
