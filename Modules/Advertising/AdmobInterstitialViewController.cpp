/*
 * Loads an interstitial for the stored ad unit and presents it as soon as it arrives, with no
 * separate show step. Load failure, presentation failure and dismissal all post the same
 * notification with this object as sender, so an observer learns that the attempt is over but not
 * how it ended. The ad unit id must be set before loadAdmobAd() reads it.
 */
#include "Advertising/AdmobInterstitialViewController.hpp"

#include "Advertising/AdvertisingSupport.hpp"
#include "Foundation/NSNotificationCenter.hpp"

std::shared_ptr<AdmobInterstitialViewController> AdmobInterstitialViewController::sharedInstance() {
    static std::shared_ptr<AdmobInterstitialViewController> instance =
        std::make_shared<AdmobInterstitialViewController>();
    return instance;
}

void AdmobInterstitialViewController::initializeAdmobAD() {
    GADMobileAds::sharedInstance().startWithCompletionHandler(nullptr);
}

void AdmobInterstitialViewController::loadAdmobAd() {
    // The load completes later, so the handler takes a weak reference and does nothing if the
    // controller has gone by then.
    std::weak_ptr<AdmobInterstitialViewController> weak = weak_from_this();
    GADInterstitialAd::loadWithAdUnitID(
        admobInterstitialAdIdStr, GADRequest::request(),
        [weak](GADInterstitialAdPtr ad, const NSError* error) {
            auto self = weak.lock();
            if (!self) return;
            if (error || !ad) {
                NSNotificationCenter::defaultCenter().postNotificationName(kNotificationFailOrClose,
                                                                           self.get());
                return;
            }
            // Stored before presenting, because the delegate methods compare their ad with this
            // member and would ignore a callback that came while it was still unset. It also keeps
            // the ad owned after the handler returns.
            self->interstitial = ad;
            ad->fullScreenContentDelegate = self;
            ad->presentFromRootViewController(
                AdvertisingSupport::topMostPresented(AdvertisingSupport::keyWindowRoot()));
        });
}

void AdmobInterstitialViewController::adDidFailToPresentFullScreenContentWithError(
    GADFullScreenPresentingAd& ad, const NSError&) {
    // A later load replaces interstitial, so callbacks of an earlier ad stop here and post
    // nothing.
    if (interstitial.get() != &ad) return;
    NSNotificationCenter::defaultCenter().postNotificationName(kNotificationFailOrClose, this);
}

void AdmobInterstitialViewController::adDidDismissFullScreenContent(GADFullScreenPresentingAd& ad) {
    if (interstitial.get() != &ad) return;
    NSNotificationCenter::defaultCenter().postNotificationName(kNotificationFailOrClose, this);
}
