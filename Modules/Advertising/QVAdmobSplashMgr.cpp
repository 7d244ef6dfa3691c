/*
 * Loads an app-open ad, presents it as soon as it arrives and reports the end of the show through
 * a block. The load answer is matched by show number, because no ad object exists yet to compare;
 * after that current() matches callbacks by the ad itself. A timeout guards the wait, and finish()
 * lets only the first ending of a show report.
 */
#include "Advertising/QVAdmobSplashMgr.hpp"

#include "Foundation/BuildSettings.hpp"

std::shared_ptr<QVAdmobSplashMgr> QVAdmobSplashMgr::shareInstance() {
    static std::shared_ptr<QVAdmobSplashMgr> instance = std::make_shared<QVAdmobSplashMgr>();
    return instance;
}

void QVAdmobSplashMgr::showAdmobSplashWithSplashId(const std::string& splashId,
                                                   const UIViewControllerPtr& root) {
    appOpenAd = nullptr;
    active_ = true;
    // If show 1 is still loading when a second request makes show_ 2, the first answer carries 1
    // and is dropped, although active_ is true again.
    const unsigned long show = ++show_;
    std::weak_ptr<QVAdmobSplashMgr> weak = weak_from_this();
    timeout_.arm(kTimeout, [weak] {
        auto self = weak.lock();
        if (!self || !self->active_) return;
        self->appOpenAd = nullptr;
        ++self->show_;  // a late load answer belongs to no show
        self->finish(false);
    });

    rootVC = root;
    const std::string unit =
        AdvertisingSupport::isTestBuild() ? BuildSettings::string("testAppOpenUnitId") : splashId;
    appOpenAd = nullptr;
    GADAppOpenAd::loadWithAdUnitID(
        unit, GADRequest::request(), UIInterfaceOrientation::Portrait,
        [weak, show](GADAppOpenAdPtr ad, const NSError* error) {
            auto self = weak.lock();
            if (!self || !self->active_ || show != self->show_) return;
            self->timeout_.cancel();
            if (error || !ad) {
                self->finish(false);
                return;
            }
            // Stored before presenting, because current() accepts callbacks only from the ad held
            // here.
            self->appOpenAd = ad;
            ad->fullScreenContentDelegate = self;
            ad->presentFromRootViewController(AdvertisingSupport::topMostPresented(self->rootVC));
        });
}

bool QVAdmobSplashMgr::current(GADFullScreenPresentingAd& ad) {
    // Once finish() has cleared active_, further callbacks are refused even though appOpenAd still
    // holds the ad.
    if (!active_ || appOpenAd.get() != &ad) return false;
    timeout_.cancel();
    return true;
}

void QVAdmobSplashMgr::finish(bool closed) {
    if (!active_) return;
    // Cleared ahead of the block, which may itself start the next show.
    active_ = false;
    timeout_.cancel();
    if (admoSplashMgrCloseOrFailBlock) {
        auto block = admoSplashMgrCloseOrFailBlock;
        block(closed);
    }
}

void QVAdmobSplashMgr::adDidFailToPresentFullScreenContentWithError(GADFullScreenPresentingAd& ad,
                                                                    const NSError&) {
    if (current(ad)) finish(false);
}

void QVAdmobSplashMgr::adWillPresentFullScreenContent(GADFullScreenPresentingAd& ad) {
    current(ad);
}

void QVAdmobSplashMgr::adDidDismissFullScreenContent(GADFullScreenPresentingAd& ad) {
    if (current(ad)) finish(true);
}
