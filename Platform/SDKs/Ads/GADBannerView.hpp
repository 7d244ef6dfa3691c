/*
 * Declares a banner view that is configured through public fields and loaded by a single call,
 * with results sent to a weakly held delegate.
 */
#pragma once
// Google banner view stand-in: loads an ad for its unit into itself and tells its delegate.

#include <memory>
#include <string>

#include "Foundation/NSError.hpp"
#include "SDKs/Ads/AdScenario.hpp"
#include "SDKs/Ads/GADMobileAds.hpp"
#include "UIKit/UIView.hpp"
#include "UIKit/UIViewController.hpp"

class GADBannerView;
using GADBannerViewPtr = std::shared_ptr<GADBannerView>;

class GADBannerViewDelegate {
public:
    virtual ~GADBannerViewDelegate() = default;
    virtual void bannerViewDidReceiveAd(GADBannerView& bannerView) {}
    virtual void bannerViewDidFailToReceiveAdWithError(GADBannerView& bannerView, const NSError& error) {}
    virtual void bannerViewWillPresentScreen(GADBannerView& bannerView) {}
    virtual void bannerViewWillDismissScreen(GADBannerView& bannerView) {}
    virtual void bannerViewDidDismissScreen(GADBannerView& bannerView) {}
};

class GADBannerView : public UIView {
public:
    explicit GADBannerView(const CGRect& frame) : UIView(frame) {}
    // Set this before loadRequest, which uses it to look up the outcome.
    std::string adUnitID;
    std::weak_ptr<UIViewController> rootViewController;
    // The caller must keep the delegate alive; if it is gone, the banner still fills but nothing
    // is reported.
    std::weak_ptr<GADBannerViewDelegate> delegate;
    void loadRequest(const GADRequest& request);
};
