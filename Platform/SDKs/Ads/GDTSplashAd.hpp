#pragma once
// Tencent Ads splash stand-in: loads within its fetch delay, then shows itself over a window when
// asked. A load slower than the fetch delay fails to present. A splash released while it shows takes
// its view off the window, without any further report.

#include <memory>
#include <string>

#include "Foundation/NSError.hpp"
#include "Graphics/UIImage.hpp"
#include "SDKs/Ads/AdPlayback.hpp"
#include "UIKit/UIWindow.hpp"

class GDTSplashAd;
using GDTSplashAdPtr = std::shared_ptr<GDTSplashAd>;

class GDTSplashAdDelegate {
public:
    virtual ~GDTSplashAdDelegate() = default;
    virtual void splashAdDidLoad(GDTSplashAd& splashAd) {}
    virtual void splashAdSuccessPresentScreen(GDTSplashAd& splashAd) {}
    virtual void splashAdFailToPresent(GDTSplashAd& splashAd, const NSError& error) {}
    virtual void splashAdExposured(GDTSplashAd& splashAd) {}
    virtual void splashAdClicked(GDTSplashAd& splashAd) {}
    virtual void splashAdWillClosed(GDTSplashAd& splashAd) {}
    virtual void splashAdClosed(GDTSplashAd& splashAd) {}
};

class GDTSplashAd : public std::enable_shared_from_this<GDTSplashAd> {
public:
    static GDTSplashAdPtr initWithPlacementId(const std::string& placementId);
    explicit GDTSplashAd(std::string placementId) : placementId_(std::move(placementId)) {}
    ~GDTSplashAd();

    std::weak_ptr<GDTSplashAdDelegate> delegate;
    double fetchDelay = 3;
    bool needZoomOut = false;
    UIImagePtr backgroundImage;
    // The small view a zoom-out splash leaves after a click; none here (no zoom-out).
    UIViewPtr zoomOutView() const { return nullptr; }

    void loadAd();
    bool isAdValid() const { return loaded_; }
    void showAdInWindow(UIWindow* window, const UIViewPtr& bottomView, const UIViewPtr& skipView);
    const std::string& placementId() const { return placementId_; }

private:
    void fail(long code, const std::string& text);

    std::string placementId_;
    AdOutcome outcome_;
    bool loaded_ = false;
    bool ended_ = false;
    AdPlaybackPtr playback_;
    std::weak_ptr<UIView> shownView_;
};
