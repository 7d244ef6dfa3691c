#pragma once
// GroMore splash stand-in: loads for an ad unit (with a fallback network record), then shows itself in
// a window; a loaded ad that cannot be shown reports so separately.

#include <memory>
#include <string>

#include "Foundation/NSError.hpp"
#include "SDKs/Ads/AdPlayback.hpp"
#include "UIKit/UIViewController.hpp"
#include "UIKit/UIWindow.hpp"

class ABUSplashAd;
using ABUSplashAdPtr = std::shared_ptr<ABUSplashAd>;

// The network the mediation layer falls back to when its configuration is not there yet.
struct ABUSplashUserData {
    long adnType = 0;  // 1: Pangle
    std::string appID;
    std::string rit;  // the fallback network's slot
};

class ABUSplashAdDelegate {
public:
    virtual ~ABUSplashAdDelegate() = default;
    virtual void splashAdDidLoad(ABUSplashAd& splashAd) {}
    virtual void splashAdDidFailWithError(ABUSplashAd& splashAd, const NSError& error) {}
    virtual void splashAdWillVisible(ABUSplashAd& splashAd) {}
    virtual void splashAdDidShowFailed(ABUSplashAd& splashAd, const NSError& error) {}
    virtual void splashAdDidClick(ABUSplashAd& splashAd) {}
    virtual void splashAdWillClose(ABUSplashAd& splashAd) {}
    virtual void splashAdDidClose(ABUSplashAd& splashAd) {}
};

class ABUSplashAd : public std::enable_shared_from_this<ABUSplashAd> {
public:
    static ABUSplashAdPtr initWithAdUnitID(const std::string& adUnitID);
    explicit ABUSplashAd(std::string adUnitID) : adUnitID_(std::move(adUnitID)) {}

    std::weak_ptr<ABUSplashAdDelegate> delegate;
    std::weak_ptr<UIViewController> rootViewController;
    void setRootViewController(const UIViewControllerPtr& controller);
    // False with an error when the record is incomplete.
    bool setUserData(const ABUSplashUserData& userData, NSError* error);
    const ABUSplashUserData& userData() const { return userData_; }

    void loadAdData();
    void showInWindow(UIWindow* window);
    void destoryAd();
    const std::string& adUnitID() const { return adUnitID_; }

private:
    std::string adUnitID_;
    ABUSplashUserData userData_;
    AdOutcome outcome_;
    bool loaded_ = false;
    AdPlaybackPtr playback_;
    std::weak_ptr<UIView> shownView_;
};
