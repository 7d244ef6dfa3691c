#pragma once
// The Pangle splash at launch and on return to the foreground: a launch-image placeholder over the
// super view with the ad inside it, ending in one close-or-fail call per show.

#include <functional>
#include <memory>
#include <string>

#include "Advertising/AdvertisingSupport.hpp"
#include "SDKs/Ads/BUSplashAdView.hpp"
#include "UIKit/UIImageView.hpp"

class QVBuadSplash : public BUSplashAdDelegate, public std::enable_shared_from_this<QVBuadSplash> {
public:
    static std::shared_ptr<QVBuadSplash> sharedInstance();

    BUSplashAdViewPtr splashView;
    UIImageViewPtr launchIV;
    // YES when the splash closed, NO when it failed, was not valid or timed out.
    std::function<void(bool)> buadSplashAdDidIsCloseOrFail;
    std::function<void(bool)> buadSplashWillVisible;

    // A show asked for while one runs replaces it: the earlier ad goes and reports nothing more.
    void showQVSplashAdWithId(const std::string& slotId, const UIViewControllerPtr& splashRootVC,
                              const UIViewPtr& splashSuperView, bool isNeedPlaceImg);
    bool isShowing() const { return active_; }

    // Seconds without any report from the SDK after which a show fails.
    static constexpr double kTimeout = 8;

    void splashAdDidLoad(BUSplashAdView& splashAd) override;
    void splashAdDidFailWithError(BUSplashAdView& splashAd, const NSError& error) override;
    void splashAdWillVisible(BUSplashAdView& splashAd) override;
    void splashAdDidClick(BUSplashAdView& splashAd) override;
    void splashAdDidClickSkip(BUSplashAdView& splashAd) override;
    void splashAdWillClose(BUSplashAdView& splashAd) override;
    void splashAdDidClose(BUSplashAdView& splashAd) override;
    void splashAdCountdownToZero(BUSplashAdView& splashAd) override;

private:
    bool current(BUSplashAdView& splashAd);
    void removePlaceholder();
    void finish(bool closed);

    bool active_ = false;
    bool visibleReported_ = false;
    AdShowTimeout timeout_;
};
