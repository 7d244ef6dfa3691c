#pragma once
// The Tencent Ads splash at launch and on return to the foreground, shown by the SDK over the key
// window; one close-or-fail call per show. Also registers the application with the SDK.

#include <functional>
#include <memory>
#include <string>

#include "Advertising/AdvertisingSupport.hpp"
#include "SDKs/Ads/GDTSplashAd.hpp"

class GdtSplashMgr : public GDTSplashAdDelegate, public std::enable_shared_from_this<GdtSplashMgr> {
public:
    static std::shared_ptr<GdtSplashMgr> sharedInstance();
    static void gdtConfigApp(const std::string& appId);

    // YES when the splash closed, NO when it could not be presented or timed out.
    std::function<void(bool)> gdtSplashMgrAsdCloseOrFailBlock;
    GDTSplashAdPtr splashAd;
    std::weak_ptr<UIView> splashSuperView;
    std::weak_ptr<UIViewController> splashRootVC;

    // A show asked for while one runs replaces it: the earlier ad goes and reports nothing more.
    void showGDTSplashAdWithId(const std::string& placementId, const UIViewPtr& splashSuperView,
                               const UIViewControllerPtr& splashRootVC);
    bool isShowing() const { return active_; }

    static constexpr double kTimeout = 8;
    static constexpr double kFetchDelay = 5;

    void splashAdDidLoad(GDTSplashAd& splashAd) override;
    void splashAdSuccessPresentScreen(GDTSplashAd& splashAd) override;
    void splashAdFailToPresent(GDTSplashAd& splashAd, const NSError& error) override;
    void splashAdExposured(GDTSplashAd& splashAd) override;
    void splashAdClicked(GDTSplashAd& splashAd) override;
    void splashAdWillClosed(GDTSplashAd& splashAd) override;
    void splashAdClosed(GDTSplashAd& splashAd) override;

private:
    bool current(GDTSplashAd& splashAd);
    void finish(bool closed);

    bool active_ = false;
    AdShowTimeout timeout_;
};
