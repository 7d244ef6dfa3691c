#include "Advertising/QVBuadInterstitialAd.hpp"

#include "Common/AppDelegate.hpp"

namespace {
// The application delegate's interstitial window as it is: neither made nor unhidden.
std::shared_ptr<UIWindow> buadInterstitialWindow() {
    auto app = AppDelegate::shared();
    return app ? app->buadInterstitialWindow : nullptr;
}
}  // namespace

void QVBuadInterstitialAd::showBuadInterstitalAdWithId(const std::string& slotId,
                                                       const UIViewControllerPtr& root) {
    rootVC = root;
    // The interstitial this one replaces reports nothing more, its landing page's close included: a tap
    // on it must not keep the window up over the application once this one closes.
    isClickedFlag = false;
    interstitialAd = BUNativeExpressInterstitialAd::initWithSlotID(slotId, CGSizeMake(300, 450));
    interstitialAd->delegate = weak_from_this();
    interstitialAd->loadAdData();
}

void QVBuadInterstitialAd::nativeExpresInterstitialAdRenderSuccess(Ad& ad) {
    if (interstitialAd.get() != &ad || !ad.isAdValid()) return;
    auto window = AppDelegate::getInterstitialWindow();
    if (!window) return;
    ad.showAdFromRootViewController(window->rootViewController());
}

void QVBuadInterstitialAd::nativeExpresInterstitialAdDidClick(Ad& ad) {
    if (interstitialAd.get() != &ad) return;
    if (auto window = buadInterstitialWindow()) window->setHidden(false);
    isClickedFlag = true;
}

void QVBuadInterstitialAd::nativeExpresInterstitialAdDidClose(Ad& ad) {
    if (interstitialAd.get() != &ad) return;
    if (!isClickedFlag)
        if (auto window = buadInterstitialWindow()) window->setHidden(true);
}

void QVBuadInterstitialAd::nativeExpresInterstitialAdDidCloseOtherController(Ad& ad) {
    if (interstitialAd.get() != &ad) return;
    if (auto window = buadInterstitialWindow()) window->setHidden(true);
    isClickedFlag = false;
}
