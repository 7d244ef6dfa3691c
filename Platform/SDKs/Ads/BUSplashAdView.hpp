#pragma once
// Pangle splash ad stand-in: a full-screen view that loads an ad for a slot and, once it sits in a
// window, shows it and counts down to its close. Events reach the delegate on the main queue.

#include <memory>
#include <string>

#include "Foundation/NSError.hpp"
#include "SDKs/Ads/AdPlayback.hpp"
#include "UIKit/UIView.hpp"
#include "UIKit/UIViewController.hpp"

class BUSplashAdView;
using BUSplashAdViewPtr = std::shared_ptr<BUSplashAdView>;

class BUSplashAdDelegate {
public:
    virtual ~BUSplashAdDelegate() = default;
    virtual void splashAdDidLoad(BUSplashAdView& splashAd) {}
    virtual void splashAdDidFailWithError(BUSplashAdView& splashAd, const NSError& error) {}
    virtual void splashAdWillVisible(BUSplashAdView& splashAd) {}
    virtual void splashAdDidClick(BUSplashAdView& splashAd) {}
    virtual void splashAdDidClickSkip(BUSplashAdView& splashAd) {}
    virtual void splashAdWillClose(BUSplashAdView& splashAd) {}
    virtual void splashAdDidClose(BUSplashAdView& splashAd) {}
    virtual void splashAdCountdownToZero(BUSplashAdView& splashAd) {}
};

class BUSplashAdView : public UIView {
public:
    static BUSplashAdViewPtr initWithSlotID(const std::string& slotID, const CGRect& frame);
    BUSplashAdView(std::string slotID, const CGRect& frame) : UIView(frame), slotID_(std::move(slotID)) {}

    std::weak_ptr<BUSplashAdDelegate> delegate;
    std::weak_ptr<UIViewController> rootViewController;
    void setRootViewController(const UIViewControllerPtr& controller);

    void loadAdData();
    bool isAdValid() const { return valid_; }
    const std::string& slotID() const { return slotID_; }

private:
    void loaded(const AdOutcome& outcome);
    void startShowing(const AdOutcome& outcome);

    std::string slotID_;
    bool valid_ = false;
    AdPlaybackPtr playback_;
};
