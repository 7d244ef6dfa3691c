#pragma once
// The AdMob banner (nothing in the application shows one): loads into a view and announces the result
// as "AdmobBannerWillShow" with this manager as sender.

#include <memory>
#include <string>

#include "SDKs/Ads/GADBannerView.hpp"

class QVAdmobBanner : public GADBannerViewDelegate, public std::enable_shared_from_this<QVAdmobBanner> {
public:
    static constexpr const char* kNotification = "AdmobBannerWillShow";
    static constexpr const char* kKey = "AdmobBannerNotificationKey";

    static std::shared_ptr<QVAdmobBanner> sharedInstance();

    GADBannerViewPtr bannerView;
    std::string admobBannerViewIdStr;
    bool isShowBannerViewWithAnimation = false;

    void loadAdmobBannerAdWithShowView(const UIViewPtr& showView,
                                       const UIViewControllerPtr& bannerRootViewController,
                                       const CGSize& bannerViewSize);

    void bannerViewDidReceiveAd(GADBannerView& bannerView) override;
    void bannerViewDidFailToReceiveAdWithError(GADBannerView& bannerView, const NSError& error) override;
};
