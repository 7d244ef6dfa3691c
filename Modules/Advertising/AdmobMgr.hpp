#pragma once
// Class-method facade of the Google Mobile Ads SDK: start-up, a rewarded ad through the shared
// manager (outcome by notification only), and an interstitial and a banner that nothing calls.

#include <string>

#include "Foundation/CGGeometry.hpp"
#include "UIKit/UIView.hpp"
#include "UIKit/UIViewController.hpp"

class AdmobMgr {
public:
    static void admobInitWithAdmobAppId(const std::string& admobAppId);
    static void admobShowAdmobRewardIdWithRewardId(const std::string& rewardId);
    static void admobInterstitialAdWithAdIdStr(const std::string& adIdStr);
    static void amobShowBannerId(const std::string& bannerId, const UIViewControllerPtr& bannerRootVC,
                                 const UIViewPtr& showView, const CGSize& bannerViewSize,
                                 bool showBannerWithAnimation);
};
