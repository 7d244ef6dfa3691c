/*
 * Declares the banner view and the delegate it reports to. The caller creates the view with a
 * slot, size and refresh interval, sets the delegate, then calls loadAdData; load and render
 * results arrive as separate delegate calls. The view refers to both its delegate and its
 * controller weakly, so the caller must keep them alive.
 */
#pragma once
// Pangle express banner stand-in: a view that loads and renders a banner for a slot and, with an
// interval, renders a new one every interval seconds while it lives.

#include <memory>
#include <string>

#include "Foundation/NSError.hpp"
#include "SDKs/Ads/AdScenario.hpp"
#include "UIKit/UIView.hpp"
#include "UIKit/UIViewController.hpp"

class BUNativeExpressBannerView;
using BUNativeExpressBannerViewPtr = std::shared_ptr<BUNativeExpressBannerView>;

// The empty default bodies let an implementer override just the events it needs.
class BUNativeExpressBannerViewDelegate {
public:
    virtual ~BUNativeExpressBannerViewDelegate() = default;
    using View = BUNativeExpressBannerView;
    virtual void nativeExpressBannerAdViewDidLoad(View& view) {}
    virtual void nativeExpressBannerAdViewDidLoadFailWithError(View& view, const NSError& error) {}
    virtual void nativeExpressBannerAdViewRenderSuccess(View& view) {}
    virtual void nativeExpressBannerAdViewRenderFail(View& view, const NSError& error) {}
    virtual void nativeExpressBannerAdViewWillBecomVisible(View& view) {}
    virtual void nativeExpressBannerAdViewDidClick(View& view) {}
};

class BUNativeExpressBannerView : public UIView {
public:
    static BUNativeExpressBannerViewPtr initWithSlotID(const std::string& slotID,
                                                       const UIViewControllerPtr& rootViewController,
                                                       const CGSize& adSize, long interval);
    // The view needs a shared_ptr owner, since loadAdData takes a weak pointer to it for its
    // timers.
    BUNativeExpressBannerView(std::string slotID, const CGSize& adSize, long interval)
        : UIView(CGRectMake(0, 0, adSize.width, adSize.height)),
          slotID_(std::move(slotID)),
          adSize_(adSize),
          interval_(interval) {}

    std::weak_ptr<BUNativeExpressBannerViewDelegate> delegate;
    std::weak_ptr<UIViewController> rootViewController;
    bool supportDeepLink = true;
    void loadAdData();
    const std::string& slotID() const { return slotID_; }
    long interval() const { return interval_; }

private:
    void render(unsigned long load);

    std::string slotID_;
    CGSize adSize_;
    // Zero or a negative value means the banner renders once per load.
    long interval_;
    AdOutcome outcome_;
    // Number of the latest load; callbacks compare their own copy with it to detect that they are
    // stale.
    unsigned long load_ = 0;
};
