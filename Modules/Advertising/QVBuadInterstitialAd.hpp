#pragma once
// The Pangle interstitial (300 × 450), shown in the application delegate's interstitial window above
// the main window; reports to nobody. The window is hidden again at the close, unless a landing page
// opened by a tap is still up in it; then it is hidden when that page closes.

#include <memory>
#include <string>

#include "SDKs/Ads/BUNativeExpressInterstitialAd.hpp"
#include "UIKit/UIWindow.hpp"

class QVBuadInterstitialAd : public BUNativeExpresInterstitialAdDelegate,
                             public std::enable_shared_from_this<QVBuadInterstitialAd> {
public:
    BUNativeExpressInterstitialAdPtr interstitialAd;
    std::weak_ptr<UIViewController> rootVC;
    bool isClickedFlag = false;

    void showBuadInterstitalAdWithId(const std::string& slotId, const UIViewControllerPtr& rootVC);

    void nativeExpresInterstitialAdRenderSuccess(Ad& ad) override;
    void nativeExpresInterstitialAdDidClick(Ad& ad) override;
    void nativeExpresInterstitialAdDidClose(Ad& ad) override;
    void nativeExpresInterstitialAdDidCloseOtherController(Ad& ad) override;
};
