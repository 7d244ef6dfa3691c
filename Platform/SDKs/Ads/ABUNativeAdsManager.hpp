/*
 * Declares the ad unit settings, the manager, the ad view and their delegate interfaces, which
 * work in two steps. The manager loads and passes a batch of views to its delegate; the receiver
 * then calls render() on a view and hears the result through that view's own delegate. Delegates
 * are held weakly, so whoever sets one must keep it alive or its reports are dropped.
 */
#pragma once
// GroMore native ads stand-in: a manager that loads a number of native ads for an ad unit once the
// mediation configuration is there (the caller waits for it); express ads render themselves.

#include <memory>
#include <string>
#include <vector>

#include "Foundation/NSError.hpp"
#include "SDKs/Ads/AdScenario.hpp"
#include "UIKit/UIView.hpp"
#include "UIKit/UIViewController.hpp"

class ABUNativeAdView;
using ABUNativeAdViewPtr = std::shared_ptr<ABUNativeAdView>;
class ABUNativeAdsManager;
using ABUNativeAdsManagerPtr = std::shared_ptr<ABUNativeAdsManager>;

// Loading reads ID, which picks the scenario's outcome, adSize for the frames and
// getExpressAdIfCan for the views' express flag.
struct ABUAdUnit {
    std::string ID;
    long AdType = 0;
    long position = 0;
    long imgSizePreset = 0;
    bool isSupportDeepLink = false;
    CGSize adSize{};
    bool getExpressAdIfCan = false;
};

// The empty bodies let an implementer override just the calls it needs.
class ABUNativeAdsManagerDelegate {
public:
    virtual ~ABUNativeAdsManagerDelegate() = default;
    virtual void nativeAdsManagerSuccessToLoad(ABUNativeAdsManager& manager,
                                               const std::vector<ABUNativeAdViewPtr>& ads) {}
    virtual void nativeAdsManagerDidFailWithError(ABUNativeAdsManager& manager, const NSError& error) {}
};

class ABUNativeAdViewDelegate {
public:
    virtual ~ABUNativeAdViewDelegate() = default;
    virtual void nativeAdExpressViewRenderSuccess(ABUNativeAdView& view) {}
    virtual void nativeAdExpressViewRenderFail(ABUNativeAdView& view, const NSError& error) {}
    virtual void nativeAdDidBecomeVisible(ABUNativeAdView& view) {}
    // close() passes an empty reasons list, so an implementer must not count on a first element.
    virtual void nativeAdExpressViewDidClosed(ABUNativeAdView& view,
                                              const std::vector<std::string>& reasons) {}
    virtual void nativeAdDidClick(ABUNativeAdView& view) {}
};

class ABUNativeAdVideoDelegate {
public:
    virtual ~ABUNativeAdVideoDelegate() = default;
    virtual void nativeAdVideoDidPlayFinish(ABUNativeAdView& view) {}
};

class ABUNativeAdView : public UIView {
public:
    ABUNativeAdView(std::string unitID, const CGRect& frame, AdOutcome outcome, long index, bool express)
        : UIView(frame), unitID_(std::move(unitID)), outcome_(outcome), index_(index), express_(express) {}
    std::weak_ptr<UIViewController> rootViewController;
    std::weak_ptr<ABUNativeAdViewDelegate> delegate;
    std::weak_ptr<ABUNativeAdVideoDelegate> videoDelegate;
    bool hasExpressAdGot() const { return express_; }
    void render();
    // The user closes the ad (its close button).
    void close();

private:
    std::string unitID_;
    // Copied from the load, so a view keeps it even if the scenario changes before render().
    AdOutcome outcome_;
    // Zero-based place in the batch: index 2 renders as the third card, labelled "#3".
    long index_;
    bool express_;
};

class ABUNativeAdsManager : public std::enable_shared_from_this<ABUNativeAdsManager> {
public:
    static ABUNativeAdsManagerPtr initWithAdUnit(const ABUAdUnit& adUnit);
    // Public for make_shared. loadAdDataWithCount calls shared_from_this, so a manager must be
    // owned by a shared_ptr before it loads.
    explicit ABUNativeAdsManager(ABUAdUnit adUnit) : adUnit_(std::move(adUnit)) {}

    std::weak_ptr<UIViewController> rootViewController;
    bool startMutedIfCan = true;
    std::weak_ptr<ABUNativeAdsManagerDelegate> delegate;
    void loadAdDataWithCount(long count);
    const ABUAdUnit& adUnit() const { return adUnit_; }

private:
    ABUAdUnit adUnit_;
    std::vector<ABUNativeAdViewPtr> loaded_;  // the manager keeps the ads of its last load
};
