/*
 * Runs one rewarded video at a time behind a loading overlay, whose animation depends on isSecret.
 * A show stores its parameters, puts up the overlay and calls packageLoadVideoId(), which arms the
 * timeout and loads; the load report presents the video. The show ends in fail() or in the close
 * handler, each posting the notification before calling the delegate. SDK reports are first
 * checked by current() against active_ and the stored ad.
 */
#include "Advertising/QVBuadVideo.hpp"

#include "Common/QVLottieMgr.hpp"
#include "Foundation/NSNotificationCenter.hpp"
#include "UIKit/UIColor.hpp"
#include "UIKit/UIScreen.hpp"

std::shared_ptr<QVBuadVideo> QVBuadVideo::sharedInstance() {
    static std::shared_ptr<QVBuadVideo> instance = std::make_shared<QVBuadVideo>();
    return instance;
}

void QVBuadVideo::showQVBuadVideoWithId(const std::string& videoId, const UIViewControllerPtr& videoRootVC) {
    showQVBuadVideoIsSecret(false, videoId, videoRootVC);
}

void QVBuadVideo::showQVBuadVideoIsSecret(bool isSecret, const std::string& videoId,
                                          const UIViewControllerPtr& videoRootVC) {
    // A new show replaces the one before; the old ad's reports are ignored from now on.
    removeOverlay();
    buadVideoId = videoId;
    // Set before the overlay is made, which attaches itself to this controller's view. The overlay
    // in turn precedes the load, so an immediate failure finds it there to remove.
    showRootVC = videoRootVC;
    createVideoWillShowLoadingViewIsSecret(isSecret);
    packageLoadVideoId(videoId, videoRootVC);
}

void QVBuadVideo::createVideoWillShowLoadingViewIsSecret(bool isSecret) {
    lottieV = std::make_shared<UIView>(UIScreen::mainScreen().bounds());
    lottieV->setBackgroundColor(UIColor::colorWithWhite(0, 0.3));
    lottieV->accessibilityIdentifier = "ad_video_loading";
    QVLottieMgr::watchDodoradaduVideoLoadingLottieWithSuperView(lottieV, isSecret);
    if (showRootVC) showRootVC->view()->addSubview(lottieV);
}

void QVBuadVideo::packageLoadVideoId(const std::string& videoId, const UIViewControllerPtr&) {
    // Set before loading, since current() would reject a report that arrived during loadAdData().
    active_ = true;
    std::weak_ptr<QVBuadVideo> weak = weak_from_this();
    timeout_.arm(kTimeout, [weak] {
        if (auto self = weak.lock(); self && self->active_) {
            // Dropped before fail(): a listener may ask for another video there, and its ad must
            // not be cleared afterwards.
            self->rewardVideoAd = nullptr;
            self->fail(kValueLoadError);
        }
    });
    rewardVideoAd = BUNativeExpressRewardedVideoAd::initWithSlotID(videoId, BURewardedVideoModel{});
    rewardVideoAd->delegate = weak_from_this();
    rewardVideoAd->loadAdData();
}

// True only for the ad of the running show. The first accepted report also stops the timeout, so a
// long video is not cut off after kTimeout seconds.
bool QVBuadVideo::current(Ad& ad) {
    if (!active_ || rewardVideoAd.get() != &ad) return false;
    timeout_.cancel();
    return true;
}

void QVBuadVideo::removeOverlay() {
    if (lottieV) lottieV->removeFromSuperview();
}

// Does nothing once the show has ended, so a render failure reported while presenting, followed by
// a false result from the presenting call, gives one report.
void QVBuadVideo::fail(const char* value) {
    if (!active_) return;
    active_ = false;
    timeout_.cancel();
    removeOverlay();
    // Keeps this object alive while listeners run; the shared instance is held by its static
    // pointer, but another instance may not be.
    auto keep = shared_from_this();
    NSNotificationCenter::defaultCenter().postNotificationName(kNotification, this,
                                                               {{kKeyCloseOrFail, value}});
    // The delegate gets false for load and render errors alike; only the notification's value
    // tells them apart.
    if (auto d = delegate.lock()) d->buadVideoDelegateFailOrClose(false);
}

void QVBuadVideo::nativeExpressRewardedVideoAdDidLoad(Ad& ad) {
    if (!current(ad) || !rewardVideoAd) return;
    // A controller that cannot present now ends the show as a render failure rather than leaving the
    // overlay up for good.
    if (!rewardVideoAd->showAdFromRootViewController(showRootVC)) fail(kValueRenderError);
}

void QVBuadVideo::nativeExpressRewardedVideoAdDidFailWithError(Ad& ad, const NSError&) {
    if (current(ad)) fail(kValueLoadError);
}

void QVBuadVideo::nativeExpressRewardedVideoAdViewRenderFail(Ad& ad, const NSError&) {
    if (current(ad)) fail(kValueRenderError);
}

void QVBuadVideo::nativeExpressRewardedVideoAdWillVisible(Ad& ad) {
    if (current(ad)) removeOverlay();
}

// Neither the skip nor the finish handler records anything, so a close after a skip is reported
// just like one after full play.
void QVBuadVideo::nativeExpressRewardedVideoAdDidClose(Ad& ad) {
    if (!current(ad)) return;
    active_ = false;
    auto keep = shared_from_this();
    NSNotificationCenter::defaultCenter().postNotificationName(kNotification, this,
                                                               {{kKeyCloseOrFail, kValueClose}});
    if (auto d = delegate.lock()) d->buadVideoDelegateFailOrClose(true);
}

// The handlers from here on matter only for stopping the timeout through current().
void QVBuadVideo::nativeExpressRewardedVideoAdViewRenderSuccess(Ad& ad) {
    current(ad);
}
void QVBuadVideo::nativeExpressRewardedVideoAdDidDownLoadVideo(Ad& ad) {
    current(ad);
}
void QVBuadVideo::nativeExpressRewardedVideoAdDidVisible(Ad& ad) {
    current(ad);
}
void QVBuadVideo::nativeExpressRewardedVideoAdDidClick(Ad& ad) {
    current(ad);
}
void QVBuadVideo::nativeExpressRewardedVideoAdDidClickSkip(Ad& ad) {
    current(ad);
}
void QVBuadVideo::nativeExpressRewardedVideoAdDidPlayFinish(Ad& ad, const NSError*) {
    current(ad);
}
void QVBuadVideo::nativeExpressRewardedVideoAdWillClose(Ad& ad) {
    current(ad);
}
