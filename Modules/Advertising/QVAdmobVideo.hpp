#pragma once
// The AdMob rewarded ad: a loading overlay on the key window's root view (made once per manager),
// the ad presented from the top-most presented controller, and one report per show — to the delegate
// and as "QVAdmobVideoNoticGetReward" (with the "earned" flag) or "AdmobVideoNoticCloseOrFail", with
// this manager as sender.

#include <memory>
#include <string>

#include "Advertising/AdvertisingSupport.hpp"
#include "SDKs/Ads/GADRewardedAd.hpp"

class QVAdmobVideoDelegate {
public:
    virtual ~QVAdmobVideoDelegate() = default;
    // (YES, NO): the ad could not be loaded or presented (or timed out); (NO, earned): it was dismissed.
    virtual void admobVideoDelegateRewardVideoIsFail(bool isFail, bool isCloseGetReward) {}
};

class QVAdmobVideo : public GADFullScreenContentDelegate, public std::enable_shared_from_this<QVAdmobVideo> {
public:
    static constexpr const char* kNotificationGetReward = "QVAdmobVideoNoticGetReward";
    static constexpr const char* kNotificationCloseOrFail = "AdmobVideoNoticCloseOrFail";
    static constexpr const char* kKeyEarned = "earned";
    static constexpr double kTimeout = 15;

    static std::shared_ptr<QVAdmobVideo> sharedInstance();

    GADRewardedAdPtr rewardedAd;
    std::string rewardVideoId;
    UIViewPtr lottieV;
    bool isGetEarnReward = false;
    std::weak_ptr<QVAdmobVideoDelegate> delegate;

    void showAdmobRewardAdWithAdId(const std::string& adId);
    void showAdmobRewardAdIsSecret(bool isSecret, const std::string& adId);
    void createVideoWillShowLoadingViewIsSecret(bool isSecret);
    void packageAdId(const std::string& adId);
    void showRewardedAd();

    void adDidFailToPresentFullScreenContentWithError(GADFullScreenPresentingAd& ad,
                                                      const NSError& error) override;
    void adWillPresentFullScreenContent(GADFullScreenPresentingAd& ad) override;
    void adDidDismissFullScreenContent(GADFullScreenPresentingAd& ad) override;

private:
    bool current(GADFullScreenPresentingAd& ad);
    void hideOverlay();
    void fail();

    bool active_ = false;
    unsigned long show_ = 0;
    AdShowTimeout timeout_;
};
