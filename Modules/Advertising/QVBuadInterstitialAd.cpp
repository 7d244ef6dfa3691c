#include "Advertising/QVBuadInterstitialAd.hpp"

#include "UIKit/UIApplication.hpp"
#include "UIKit/UIScreen.hpp"

namespace {
std::shared_ptr<UIWindow>& interstitialWindow() {
    static std::shared_ptr<UIWindow> window;
    return window;
}
}  // namespace

std::shared_ptr<UIWindow> QVBuadInterstitialAd::getInterstitialWindow() {
    auto& window = interstitialWindow();
    if (!window) {
        window = std::make_shared<UIWindow>(UIScreen::mainScreen().bounds());
        window->setWindowLevel(kWindowLevel);
        window->setRootViewController(std::make_shared<UIViewController>());
    }
    window->setHidden(false);
    return window;
}

std::shared_ptr<UIWindow> QVBuadInterstitialAd::buadInterstitialWindow() {
    return interstitialWindow();
}

QVBuadInterstitialAd::QVBuadInterstitialAd() {
    // Whatever happened in the background, the application comes back to its own screen.
    foreground_ = NSNotificationCenter::defaultCenter().addObserverForName(
        UIApplicationWillEnterForegroundNotification, nullptr, nullptr, [](const NSNotification&) {
            if (auto window = buadInterstitialWindow()) window->setHidden(true);
        });
}

void QVBuadInterstitialAd::showBuadInterstitalAdWithId(const std::string& slotId,
                                                       const UIViewControllerPtr& root) {
    rootVC = root;
    isClickedFlag = false;
    interstitialAd = BUNativeExpressInterstitialAd::initWithSlotID(slotId, CGSizeMake(300, 450));
    interstitialAd->delegate = weak_from_this();
    interstitialAd->loadAdData();
}

void QVBuadInterstitialAd::nativeExpresInterstitialAdRenderSuccess(Ad& ad) {
    if (interstitialAd.get() != &ad || !ad.isAdValid()) return;
    auto window = getInterstitialWindow();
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
