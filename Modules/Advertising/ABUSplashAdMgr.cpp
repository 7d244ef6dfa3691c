/*
 * Runs one splash show at a time for the process-wide instance: showABUSplashWithSplashId covers
 * the root view with a placeholder, starts a load, and the ad's callbacks carry the show on from
 * there. Callbacks go through current(), which drops those of a replaced ad or an ended show. A
 * show ends through finish(), reached by a failure, a close or the time-out; active_ makes sure
 * that only the first of them reports.
 */
#include "Advertising/ABUSplashAdMgr.hpp"

#include "Backend/PublicUserInfo.hpp"

std::shared_ptr<ABUSplashAdMgr> ABUSplashAdMgr::sharedInstance() {
    static std::shared_ptr<ABUSplashAdMgr> instance = std::make_shared<ABUSplashAdMgr>();
    return instance;
}

void ABUSplashAdMgr::showABUSplashWithSplashId(const std::string& splashId, const UIViewControllerPtr& root,
                                               const std::shared_ptr<UIWindow>& window) {
    // Only a show still running has its ad destroyed here. Clearing splashAd and visibleReported_
    // as well gives the new show a fresh state, so a late callback from the old ad no longer
    // matches in current().
    if (active_ && splashAd) splashAd->destoryAd();
    splashAd = nullptr;
    active_ = true;
    visibleReported_ = false;
    std::weak_ptr<ABUSplashAdMgr> weak = weak_from_this();
    // The timer holds a weak reference, so a pending time-out does not keep the manager alive. It
    // drops the ad before finish(false), so that callbacks arriving afterwards find no match.
    timeout_.arm(kTimeout, [weak] {
        auto self = weak.lock();
        if (!self || !self->active_) return;
        if (self->splashAd) self->splashAd->destoryAd();
        self->splashAd = nullptr;
        self->removePlaceholder();
        self->finish(false);
    });

    rootVC = root;
    showInWindow = window;
    // A placeholder left over from a replaced show is reused and moved to the new root view; after
    // a finished show launchIV is null and a new one is built.
    if (!launchIV) launchIV = AdvertisingSupport::makeLaunchPlaceholder();
    if (rootVC) rootVC->view()->addSubview(launchIV);

    splashAd = ABUSplashAd::initWithAdUnitID(splashId);
    splashAd->delegate = weak_from_this();
    splashAd->setRootViewController(rootVC);
    // Has to come after splashAd is created, because setUserData() returns at once without one,
    // and before the load starts.
    setUserData();
    splashAd->loadAdData();
}

void ABUSplashAdMgr::setUserData() {
    if (!splashAd) return;
    const auto& info = PublicUserInfo::getInfo();
    ABUSplashUserData userData;
    userData.adnType = 1;
    userData.appID = info.buadAppId;
    userData.rit = info.buadLaunchId;
    NSError error;
    splashAd->setUserData(userData, &error);  // an incomplete record only loses the fallback
}

// Gatekeeper of the callbacks, with a side effect: the first accepted callback of any kind stops
// the timer. kTimeout therefore limits the wait for a first sign from the ad, not the time the
// splash is on screen.
bool ABUSplashAdMgr::current(ABUSplashAd& ad) {
    if (!active_ || splashAd.get() != &ad) return false;
    timeout_.cancel();
    return true;
}

void ABUSplashAdMgr::removePlaceholder() {
    if (launchIV) launchIV->removeFromSuperview();
    launchIV = nullptr;
}

void ABUSplashAdMgr::finish(bool closed) {
    if (!active_) return;
    // Cleared before the handler runs, so a handler that starts another show sets active_ again
    // and nothing here overwrites it.
    active_ = false;
    timeout_.cancel();
    if (ABUSplashAdMgrBlockLoadFailOrClose) {
        // The handler is copied first, since it may replace or clear the member while it is still
        // executing.
        auto block = ABUSplashAdMgrBlockLoadFailOrClose;
        block(closed);
    }
}

void ABUSplashAdMgr::splashAdDidLoad(ABUSplashAd& ad) {
    if (!current(ad)) return;
    if (splashAd) splashAd->showInWindow(showInWindow.get());
    if (ABUSplashAdMgrBlockDidLoad) {
        auto block = ABUSplashAdMgrBlockDidLoad;
        block(true);
    }
}

void ABUSplashAdMgr::splashAdWillVisible(ABUSplashAd& ad) {
    // A repeated visible callback still passes through current(), but the handler hears of it once
    // per show.
    if (!current(ad) || visibleReported_) return;
    visibleReported_ = true;
    if (ABUSplashAdMgrBlockWillVisible) {
        auto block = ABUSplashAdMgrBlockWillVisible;
        block(true);
    }
}

void ABUSplashAdMgr::splashAdDidFailWithError(ABUSplashAd& ad, const NSError&) {
    if (!current(ad)) return;
    removePlaceholder();
    finish(false);
}

// A loaded splash that cannot be shown would otherwise leave the placeholder and the launch waiting.
void ABUSplashAdMgr::splashAdDidShowFailed(ABUSplashAd& ad, const NSError&) {
    if (!current(ad)) return;
    if (splashAd) splashAd->destoryAd();
    removePlaceholder();
    finish(false);
}

void ABUSplashAdMgr::splashAdDidClose(ABUSplashAd& ad) {
    if (!current(ad)) return;
    if (splashAd) splashAd->destoryAd();
    // The placeholder stays in the root view while the ad is displayed and goes only now, before
    // the handler is told.
    removePlaceholder();
    finish(true);
}

void ABUSplashAdMgr::splashAdDidClick(ABUSplashAd& ad) {
    current(ad);
}
void ABUSplashAdMgr::splashAdWillClose(ABUSplashAd& ad) {
    current(ad);
}
