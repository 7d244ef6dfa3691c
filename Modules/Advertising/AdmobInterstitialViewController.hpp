#pragma once
// The AdMob interstitial (a plain object despite its name), presented from the top-most presented
// controller when loaded; its shared instance also starts the Google Mobile Ads SDK.

#include <memory>
#include <string>

#include "SDKs/Ads/GADInterstitialAd.hpp"

class AdmobInterstitialViewController : public GADFullScreenContentDelegate,
                                        public std::enable_shared_from_this<AdmobInterstitialViewController> {
public:
    static constexpr const char* kNotificationFailOrClose = "admobInterstitialFailOrClose";

    static std::shared_ptr<AdmobInterstitialViewController> sharedInstance();

    GADInterstitialAdPtr interstitial;
    std::string admobAppIdStr;
    std::string admobInterstitialAdIdStr;
    bool isInterstitialReceiveAd = false;

    void setAdmobAppIdStr(const std::string& appId) { admobAppIdStr = appId; }
    void setAdmobInterstitialAdIdStr(const std::string& adId) { admobInterstitialAdIdStr = adId; }
    void initializeAdmobAD();
    void loadAdmobAd();

    void adDidFailToPresentFullScreenContentWithError(GADFullScreenPresentingAd& ad,
                                                      const NSError& error) override;
    void adDidDismissFullScreenContent(GADFullScreenPresentingAd& ad) override;
};
