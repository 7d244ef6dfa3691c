#pragma once
// The AdMob app-open ad used as a splash at launch and on return to the foreground; one close-or-fail
// call per show.

#include <functional>
#include <memory>
#include <string>

#include "Advertising/AdvertisingSupport.hpp"
#include "SDKs/Ads/GADAppOpenAd.hpp"

class QVAdmobSplashMgr : public GADFullScreenContentDelegate,
                         public std::enable_shared_from_this<QVAdmobSplashMgr> {
public:
    static std::shared_ptr<QVAdmobSplashMgr> shareInstance();

    GADAppOpenAdPtr appOpenAd;
    UIViewControllerPtr rootVC;
    // YES when the ad was dismissed, NO when it failed to load or to present, or timed out.
    std::function<void(bool)> admoSplashMgrCloseOrFailBlock;

    // A show asked for while one runs replaces it: the earlier ad goes and reports nothing more.
    // The ad is presented from the top of rootVC's presented chain.
    void showAdmobSplashWithSplashId(const std::string& splashId, const UIViewControllerPtr& rootVC);
    bool isShowing() const { return active_; }

    static constexpr double kTimeout = 8;

    void adDidFailToPresentFullScreenContentWithError(GADFullScreenPresentingAd& ad,
                                                      const NSError& error) override;
    void adWillPresentFullScreenContent(GADFullScreenPresentingAd& ad) override;
    void adDidDismissFullScreenContent(GADFullScreenPresentingAd& ad) override;

private:
    bool current(GADFullScreenPresentingAd& ad);
    void finish(bool closed);

    bool active_ = false;
    unsigned long show_ = 0;
    AdShowTimeout timeout_;
};
