/*
 * Forwards each request to a shared instance and keeps no state of its own. Parameters are stored
 * on that instance before the call that starts the work, so a second request overwrites the values
 * of the first.
 */
#include "Advertising/AdmobMgr.hpp"

#include "Advertising/AdmobInterstitialViewController.hpp"
#include "Advertising/QVAdmobBanner.hpp"
#include "Advertising/QVAdmobVideo.hpp"

void AdmobMgr::admobInitWithAdmobAppId(const std::string& admobAppId) {
    auto shared = AdmobInterstitialViewController::sharedInstance();
    // The app id is only kept on the controller; initializeAdmobAD() starts the SDK without
    // reading it.
    shared->setAdmobAppIdStr(admobAppId);
    shared->initializeAdmobAD();
}

void AdmobMgr::admobShowAdmobRewardIdWithRewardId(const std::string& rewardId) {
    QVAdmobVideo::sharedInstance()->showAdmobRewardAdWithAdId(rewardId);
}

void AdmobMgr::admobInterstitialAdWithAdIdStr(const std::string& adIdStr) {
    auto shared = AdmobInterstitialViewController::sharedInstance();
    // Must precede loadAdmobAd(), which takes the ad unit id from the member rather than as an
    // argument.
    shared->setAdmobInterstitialAdIdStr(adIdStr);
    shared->loadAdmobAd();
}

void AdmobMgr::amobShowBannerId(const std::string& bannerId, const UIViewControllerPtr& bannerRootVC,
                                const UIViewPtr& showView, const CGSize& bannerViewSize,
                                bool showBannerWithAnimation) {
    auto banner = QVAdmobBanner::sharedInstance();
    banner->isShowBannerViewWithAnimation = showBannerWithAnimation;
    banner->admobBannerViewIdStr = bannerId;
    banner->loadAdmobBannerAdWithShowView(showView, bannerRootVC, bannerViewSize);
}
