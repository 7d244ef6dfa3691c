/*
 * Plays one splash ad inside a launch-image placeholder. A show discards the earlier ad, arms the
 * timeout, puts up the placeholder and loads; a valid ad is then placed inside launchIV. A close,
 * failure, invalid ad or timeout takes the placeholder down and goes through finish(), which makes
 * the closing call. active_ and the identity of splashView decide which SDK reports still count.
 */
#include "Advertising/QVBuadSplash.hpp"

#include "Common/QVAnalysisMgr.hpp"
#include "SDKs/Ads/BUAdSDKManager.hpp"
#include "UIKit/UIScreen.hpp"

std::shared_ptr<QVBuadSplash> QVBuadSplash::sharedInstance() {
    static std::shared_ptr<QVBuadSplash> instance = std::make_shared<QVBuadSplash>();
    return instance;
}

void QVBuadSplash::showQVSplashAdWithId(const std::string& slotId, const UIViewControllerPtr& splashRootVC,
                                        const UIViewPtr& splashSuperView, bool isNeedPlaceImg) {
    if (splashView) splashView->removeFromSuperview();
    splashView = nullptr;
    active_ = true;
    visibleReported_ = false;
    std::weak_ptr<QVBuadSplash> weak = weak_from_this();
    timeout_.arm(kTimeout, [weak] {
        auto self = weak.lock();
        if (!self || !self->active_) return;
        // The views are cleared before finish(), because its callback may start a new show whose
        // views would otherwise be removed here.
        if (self->splashView) self->splashView->removeFromSuperview();
        self->splashView = nullptr;
        self->removePlaceholder();
        self->finish(false);
    });

    if (!launchIV) launchIV = AdvertisingSupport::makeLaunchPlaceholder();
    if (splashSuperView) splashSuperView->addSubview(launchIV);
    // Without an image the placeholder is still needed, as splashAdDidLoad() adds the ad to it.
    if (!isNeedPlaceImg) launchIV->setImage(nullptr);

    BUAdSDKManager::setIsPaidApp(false);
    BUAdSDKManager::setLoglevel(4);

    splashView = BUSplashAdView::initWithSlotID(slotId, UIScreen::mainScreen().bounds());
    splashView->delegate = weak_from_this();
    splashView->loadAdData();
    splashView->setRootViewController(splashRootVC);
}

bool QVBuadSplash::current(BUSplashAdView& splashAd) {
    if (!active_ || splashView.get() != &splashAd) return false;
    timeout_.cancel();
    return true;
}

void QVBuadSplash::removePlaceholder() {
    if (launchIV) launchIV->removeFromSuperview();
    launchIV = nullptr;
}

void QVBuadSplash::finish(bool closed) {
    if (!active_) return;
    // Cleared before the callback, so that isShowing() is already false inside it and a show
    // started there keeps its own active_.
    active_ = false;
    timeout_.cancel();
    if (buadSplashAdDidIsCloseOrFail) {
        // The copy stays alive even if the callback replaces or clears the member while it runs.
        auto block = buadSplashAdDidIsCloseOrFail;
        block(closed);
    }
}

void QVBuadSplash::splashAdDidLoad(BUSplashAdView& splashAd) {
    if (!current(splashAd)) return;
    if (splashAd.isAdValid() && splashView) {
        // As a child of the placeholder, the ad leaves the screen with it; that is why
        // splashAdDidClose() removes only the placeholder.
        if (launchIV) launchIV->addSubview(splashView);
        return;
    }
    removePlaceholder();
    finish(false);
}

void QVBuadSplash::splashAdDidFailWithError(BUSplashAdView& splashAd, const NSError& error) {
    if (!current(splashAd)) return;
    QVAnalysisMgr::qvUmengClickEvent("umengQVBuadSplashError", "请求失败-" + error.localizedDescription);
    removePlaceholder();
    if (splashView) splashView->removeFromSuperview();
    finish(false);
}

void QVBuadSplash::splashAdWillVisible(BUSplashAdView& splashAd) {
    // visibleReported_ limits this to one call per show, even if the SDK repeats the report.
    if (!current(splashAd) || visibleReported_) return;
    visibleReported_ = true;
    if (buadSplashWillVisible) {
        auto block = buadSplashWillVisible;
        block(true);
    }
}

void QVBuadSplash::splashAdDidClose(BUSplashAdView& splashAd) {
    if (!current(splashAd)) return;
    removePlaceholder();
    finish(true);
}

void QVBuadSplash::splashAdDidClick(BUSplashAdView& splashAd) {
    current(splashAd);
}
void QVBuadSplash::splashAdDidClickSkip(BUSplashAdView& splashAd) {
    current(splashAd);
}
void QVBuadSplash::splashAdWillClose(BUSplashAdView& splashAd) {
    current(splashAd);
}
void QVBuadSplash::splashAdCountdownToZero(BUSplashAdView& splashAd) {
    current(splashAd);
}
