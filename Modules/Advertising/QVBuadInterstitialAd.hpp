#pragma once
// The Pangle interstitial (300 × 450), shown in the application's interstitial window above the main
// window; reports to nobody. The window is hidden again at the close, unless a landing page opened by
// a tap is still up in it, and always on return to the foreground.

#include <memory>
#include <string>

#include "Foundation/NSNotificationCenter.hpp"
#include "SDKs/Ads/BUNativeExpressInterstitialAd.hpp"
#include "UIKit/UIWindow.hpp"

class QVBuadInterstitialAd : public BUNativeExpresInterstitialAdDelegate,
                             public std::enable_shared_from_this<QVBuadInterstitialAd> {
public:
    static constexpr UIWindowLevel kWindowLevel = 10011;

    // The interstitial window: made on first use (screen bounds, level 10011, an empty root
    // controller) and unhidden at every call.
    static std::shared_ptr<UIWindow> getInterstitialWindow();
    // The same window, neither made nor unhidden (null before the first getInterstitialWindow()).
    static std::shared_ptr<UIWindow> buadInterstitialWindow();

    QVBuadInterstitialAd();

    BUNativeExpressInterstitialAdPtr interstitialAd;
    std::weak_ptr<UIViewController> rootVC;
    bool isClickedFlag = false;

    void showBuadInterstitalAdWithId(const std::string& slotId, const UIViewControllerPtr& rootVC);

    void nativeExpresInterstitialAdRenderSuccess(Ad& ad) override;
    void nativeExpresInterstitialAdDidClick(Ad& ad) override;
    void nativeExpresInterstitialAdDidClose(Ad& ad) override;
    void nativeExpresInterstitialAdDidCloseOtherController(Ad& ad) override;

private:
    NSNotificationCenter::Token foreground_;
};
