/*
 * Runs one splash show at a time: a request arms a timeout, builds the ad and loads it, and the
 * delegate callbacks then present it or end the show. Each callback goes through current(), which
 * turns away an ad that was replaced or whose show has ended, and stops the timeout for the one
 * that counts. A show ends in finish(), whether by closing, failing or timing out, so the block is
 * called at most once per show.
 */
#include "Advertising/GdtSplashMgr.hpp"

#include "Foundation/BuildSettings.hpp"
#include "SDKs/Ads/GDTSDKConfig.hpp"
#include "UIKit/UIScreen.hpp"
#include "UIKit/UIWindow.hpp"

std::shared_ptr<GdtSplashMgr> GdtSplashMgr::sharedInstance() {
    static std::shared_ptr<GdtSplashMgr> instance = std::make_shared<GdtSplashMgr>();
    return instance;
}

void GdtSplashMgr::gdtConfigApp(const std::string& appId) {
    GDTSDKConfig::registerAppId(appId);
}

void GdtSplashMgr::showGDTSplashAdWithId(const std::string& placementId, const UIViewPtr& superView,
                                         const UIViewControllerPtr& rootVC) {
    // Letting the earlier ad go first means its late callbacks no longer match splashAd, so
    // current() ignores them.
    splashAd = nullptr;
    active_ = true;
    // The timer gets a weak reference, so a pending timeout does not keep the manager alive.
    std::weak_ptr<GdtSplashMgr> weak = weak_from_this();
    timeout_.arm(kTimeout, [weak] {
        auto self = weak.lock();
        if (!self || !self->active_) return;
        self->splashAd = nullptr;
        self->finish(false);
    });

    splashSuperView = superView;
    splashRootVC = rootVC;
    const std::string placement =
        AdvertisingSupport::isTestBuild() ? BuildSettings::string("testSplashPlacementId") : placementId;
    splashAd = GDTSplashAd::initWithPlacementId(placement);
    // weak_from_this() is empty unless a shared_ptr owns the manager, as sharedInstance() ensures.
    splashAd->delegate = weak_from_this();
    splashAd->fetchDelay = kFetchDelay;
    splashAd->needZoomOut = false;

    auto* window = UIWindow::keyWindow();
    const UIEdgeInsets insets =
        window ? window->windowSafeAreaInsets() : UIScreen::mainScreen().safeAreaInsets();
    // A bottom inset decides first: 34 gives SplashX at any height. With no inset, a height of 480
    // gives SplashSmall and 667 gives SplashNormal.
    const char* background = insets.bottom > 0                                    ? "SplashX"
                             : UIScreen::mainScreen().bounds().size.height == 480 ? "SplashSmall"
                                                                                  : "SplashNormal";
    splashAd->backgroundImage = UIImage::imageNamed(background);
    if (splashAd->backgroundImage) splashAd->backgroundImage->accessibilityIdentifier = "splash_ad";
    splashAd->loadAd();
}

// More than a test: a match also cancels the timeout, so the first callback from the running ad
// ends the wait.
bool GdtSplashMgr::current(GDTSplashAd& ad) {
    if (!active_ || splashAd.get() != &ad) return false;
    timeout_.cancel();
    return true;
}

void GdtSplashMgr::finish(bool closed) {
    if (!active_) return;
    // Cleared before the block runs, so a show started from inside the block is not undone here.
    active_ = false;
    timeout_.cancel();
    if (gdtSplashMgrAsdCloseOrFailBlock) {
        // The copy keeps the callable alive if the block replaces the member while it runs.
        auto block = gdtSplashMgrAsdCloseOrFailBlock;
        block(closed);
    }
}

void GdtSplashMgr::splashAdDidLoad(GDTSplashAd& ad) {
    if (!current(ad)) return;
    ad.showAdInWindow(UIWindow::keyWindow(), nullptr, nullptr);
}

void GdtSplashMgr::splashAdFailToPresent(GDTSplashAd& ad, const NSError&) {
    if (!current(ad)) return;
    finish(false);
}

void GdtSplashMgr::splashAdClicked(GDTSplashAd& ad) {
    if (!current(ad)) return;
    if (auto zoomOut = ad.zoomOutView()) zoomOut->removeFromSuperview();
}

void GdtSplashMgr::splashAdClosed(GDTSplashAd& ad) {
    if (!current(ad)) return;
    auto keep = splashAd;  // the report runs inside the ad's own call
    // Emptied before the report, since the block may start a new show that fills splashAd again.
    splashAd = nullptr;
    finish(true);
}

void GdtSplashMgr::splashAdSuccessPresentScreen(GDTSplashAd& ad) {
    // Called only for its side effect of stopping the timeout; the result is not needed.
    current(ad);
}
void GdtSplashMgr::splashAdExposured(GDTSplashAd& ad) {
    current(ad);
}
void GdtSplashMgr::splashAdWillClosed(GDTSplashAd& ad) {
    current(ad);
}
