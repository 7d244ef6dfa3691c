/*
 * Declares the interstitial ad and its delegate. The order of use is create, set the delegate,
 * loadAdData, wait for the render success, then show. The landing page has its own close call
 * because it can come before or after the ad itself closes.
 */
#pragma once
// Pangle express interstitial stand-in: loads and renders for a slot, shows from a controller; a click
// opens the ad's landing page, whose close is reported separately.

#include <memory>
#include <string>

#include "Foundation/NSError.hpp"
#include "SDKs/Ads/AdPlayback.hpp"
#include "UIKit/UIViewController.hpp"

class BUNativeExpressInterstitialAd;
using BUNativeExpressInterstitialAdPtr = std::shared_ptr<BUNativeExpressInterstitialAd>;

// The delegate and its methods spell "Expres" with one s, unlike the ad class; overrides must
// match that spelling, and marking them override lets the compiler check it.
class BUNativeExpresInterstitialAdDelegate {
public:
    virtual ~BUNativeExpresInterstitialAdDelegate() = default;
    using Ad = BUNativeExpressInterstitialAd;
    virtual void nativeExpresInterstitialAdDidLoad(Ad& ad) {}
    virtual void nativeExpresInterstitialAdDidFailWithError(Ad& ad, const NSError& error) {}
    virtual void nativeExpresInterstitialAdRenderSuccess(Ad& ad) {}
    virtual void nativeExpresInterstitialAdRenderFail(Ad& ad, const NSError& error) {}
    virtual void nativeExpresInterstitialAdWillVisible(Ad& ad) {}
    virtual void nativeExpresInterstitialAdDidClick(Ad& ad) {}
    virtual void nativeExpresInterstitialAdWillClose(Ad& ad) {}
    virtual void nativeExpresInterstitialAdDidClose(Ad& ad) {}
    virtual void nativeExpresInterstitialAdDidCloseOtherController(Ad& ad) {}
};

// Create it under a shared_ptr, because loading, showing and the click timer take shared or weak
// pointers to the ad itself.
class BUNativeExpressInterstitialAd : public std::enable_shared_from_this<BUNativeExpressInterstitialAd> {
public:
    static BUNativeExpressInterstitialAdPtr initWithSlotID(const std::string& slotID, const CGSize& adSize);
    BUNativeExpressInterstitialAd(std::string slotID, CGSize adSize)
        : slotID_(std::move(slotID)), adSize_(adSize) {}

    std::weak_ptr<BUNativeExpresInterstitialAdDelegate> delegate;
    void loadAdData();
    bool isAdValid() const { return valid_; }
    bool showAdFromRootViewController(const UIViewControllerPtr& root);
    const CGSize& adSize() const { return adSize_; }

    // Seconds the landing page opened by a click stays up.
    static constexpr double kLandingPageTime = 2;

private:
    std::string slotID_;
    CGSize adSize_;
    AdOutcome outcome_;
    // Becomes true when a Fill outcome has rendered, not when it has loaded.
    bool valid_ = false;
    // Stays true after a successful show and is not reset by a reload, which limits the object to
    // one showing.
    bool shown_ = false;
    AdPlaybackPtr playback_;
};
