#pragma once
// The GroMore splash at launch and on return to the foreground: a launch-image placeholder in the
// root controller's view, the ad shown in the main window, one close-or-fail call per show.

#include <functional>
#include <memory>
#include <string>

#include "Advertising/AdvertisingSupport.hpp"
#include "SDKs/Ads/ABUSplashAd.hpp"
#include "UIKit/UIImageView.hpp"

class ABUSplashAdMgr : public ABUSplashAdDelegate, public std::enable_shared_from_this<ABUSplashAdMgr> {
public:
    static std::shared_ptr<ABUSplashAdMgr> sharedInstance();

    ABUSplashAdPtr splashAd;
    UIViewControllerPtr rootVC;
    std::shared_ptr<UIWindow> showInWindow;
    UIImageViewPtr launchIV;
    // YES when the splash closed; NO when it failed, could not be shown or timed out.
    std::function<void(bool)> ABUSplashAdMgrBlockLoadFailOrClose;
    std::function<void(bool)> ABUSplashAdMgrBlockDidLoad;
    std::function<void(bool)> ABUSplashAdMgrBlockWillVisible;

    // A show asked for while one runs replaces it: the earlier ad goes and reports nothing more.
    void showABUSplashWithSplashId(const std::string& splashId, const UIViewControllerPtr& rootVC,
                                   const std::shared_ptr<UIWindow>& showInWindow);
    void setUserData();
    bool isShowing() const { return active_; }

    static constexpr double kTimeout = 8;

    void splashAdDidLoad(ABUSplashAd& splashAd) override;
    void splashAdDidFailWithError(ABUSplashAd& splashAd, const NSError& error) override;
    void splashAdWillVisible(ABUSplashAd& splashAd) override;
    void splashAdDidShowFailed(ABUSplashAd& splashAd, const NSError& error) override;
    void splashAdDidClick(ABUSplashAd& splashAd) override;
    void splashAdWillClose(ABUSplashAd& splashAd) override;
    void splashAdDidClose(ABUSplashAd& splashAd) override;

private:
    bool current(ABUSplashAd& splashAd);
    void removePlaceholder();
    void finish(bool closed);

    bool active_ = false;
    bool visibleReported_ = false;
    AdShowTimeout timeout_;
};
