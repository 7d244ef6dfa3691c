/*
 * Runs one full-screen video ad at a time behind a loading overlay. A show puts up the overlay,
 * arms the timeout and loads the ad; the load report presents it, and a close or failure posts the
 * notification and then calls the delegate. active_ is true from the show until that ending, and
 * SDK reports pass through current(), which drops those of a replaced or finished ad. The object
 * must be owned by a shared_ptr, because weak_from_this and shared_from_this are used throughout.
 */
#include "Advertising/QVBuadFullScreenVideo.hpp"

#include "Common/QVLottieMgr.hpp"
#include "Foundation/NSNotificationCenter.hpp"
#include "UIKit/UIColor.hpp"
#include "UIKit/UIScreen.hpp"

void QVBuadFullScreenVideo::showFullScreenVideoWithId(const std::string& videoId,
                                                      const UIViewControllerPtr& root) {
    // Must come before lottieV is overwritten below, or the overlay of an unfinished show would
    // stay on screen with nothing here pointing to it.
    removeOverlay();
    buadFullScreenVideoId = videoId;
    showRootVC = root;
    createVideoWillShowLoadingView();
    active_ = true;
    std::weak_ptr<QVBuadFullScreenVideo> weak = weak_from_this();
    timeout_.arm(kTimeout, [weak] {
        if (auto self = weak.lock(); self && self->active_) {
            // Cleared before fail(), because a listener called there may start a new show, and
            // clearing afterwards would drop the new ad.
            self->fullscreenAd = nullptr;
            self->fail(true);
        }
    });
    fullscreenAd = BUNativeExpressFullscreenVideoAd::initWithSlotID(videoId);
    // The ad is stored and its delegate set before loading, so that a report made during
    // loadAdData() already passes current().
    fullscreenAd->delegate = weak_from_this();
    fullscreenAd->loadAdData();
}

void QVBuadFullScreenVideo::createVideoWillShowLoadingView() {
    lottieV = std::make_shared<UIView>(UIScreen::mainScreen().bounds());
    lottieV->setBackgroundColor(UIColor::colorWithWhite(0, 0.3));
    lottieV->accessibilityIdentifier = "ad_video_loading";
    QVLottieMgr::watchDodoradaduVideoLoadingLottieWithSuperView(lottieV, false);
    if (showRootVC) showRootVC->view()->addSubview(lottieV);
}

// Tells whether a report belongs to the running show, by comparing addresses. It also stops the
// timeout, so kTimeout limits only the silence before the first report.
bool QVBuadFullScreenVideo::current(Ad& ad) {
    if (!active_ || fullscreenAd.get() != &ad) return false;
    timeout_.cancel();
    return true;
}

void QVBuadFullScreenVideo::removeOverlay() {
    if (lottieV) lottieV->removeFromSuperview();
}

// Clearing active_ first keeps it to one report per show: if presenting triggers a render failure
// and then returns false, the second fail() returns at once.
void QVBuadFullScreenVideo::fail(bool isLoadFail) {
    if (!active_) return;
    active_ = false;
    timeout_.cancel();
    removeOverlay();
    // A listener may release the last outside reference to this object; keep holds it until the
    // delegate has been called.
    auto keep = shared_from_this();
    NSNotificationCenter::defaultCenter().postNotificationName(
        kNotification, this, {{kKeyCloseOrFail, isLoadFail ? kValueLoadError : kValueRenderError}});
    if (auto d = delegate.lock()) d->fullVideoDelegateDidFailOrRenderFail(isLoadFail);
}

void QVBuadFullScreenVideo::nativeExpressFullscreenVideoAdDidLoad(Ad& ad) {
    if (!current(ad)) return;
    // A video that is not valid, or that cannot be presented, would leave the screen waiting for good.
    if (!ad.isAdValid() || !ad.showAdFromRootViewController(showRootVC)) fail(true);
}

void QVBuadFullScreenVideo::nativeExpressFullscreenVideoAdDidFailWithError(Ad& ad, const NSError&) {
    if (current(ad)) fail(true);
}

void QVBuadFullScreenVideo::nativeExpressFullscreenVideoAdViewRenderFail(Ad& ad, const NSError&) {
    if (current(ad)) fail(false);
}

void QVBuadFullScreenVideo::nativeExpressFullscreenVideoAdWillVisible(Ad& ad) {
    if (!current(ad)) return;
    removeOverlay();
    auto keep = shared_from_this();
    if (auto d = delegate.lock()) d->fullVideoDelegateWillVisible();
}

void QVBuadFullScreenVideo::nativeExpressFullscreenVideoAdDidClose(Ad& ad) {
    if (!current(ad)) return;
    active_ = false;
    auto keep = shared_from_this();
    NSNotificationCenter::defaultCenter().postNotificationName(kNotification, this,
                                                               {{kKeyCloseOrFail, kValueClose}});
    if (auto d = delegate.lock()) d->fullVideoDelegateAdDidClose();
}

// This handler and those below have nothing to report; they call current() only to stop the
// timeout.
void QVBuadFullScreenVideo::nativeExpressFullscreenVideoAdViewRenderSuccess(Ad& ad) {
    current(ad);
}
void QVBuadFullScreenVideo::nativeExpressFullscreenVideoAdDidDownLoadVideo(Ad& ad) {
    current(ad);
}
void QVBuadFullScreenVideo::nativeExpressFullscreenVideoAdDidVisible(Ad& ad) {
    current(ad);
}
void QVBuadFullScreenVideo::nativeExpressFullscreenVideoAdDidClick(Ad& ad) {
    current(ad);
}
void QVBuadFullScreenVideo::nativeExpressFullscreenVideoAdDidClickSkip(Ad& ad) {
    current(ad);
}
void QVBuadFullScreenVideo::nativeExpressFullscreenVideoAdWillClose(Ad& ad) {
    current(ad);
}
void QVBuadFullScreenVideo::nativeExpressFullscreenVideoAdDidPlayFinish(Ad& ad, const NSError*) {
    current(ad);
}
