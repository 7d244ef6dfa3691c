#pragma once
// Pangle express native ads stand-in (feeds and draw videos): a loader that returns a number of ad
// views for a slot; each view renders itself when asked and reports to the loader's delegate.

#include <memory>
#include <string>
#include <vector>

#include "Foundation/NSError.hpp"
#include "SDKs/Ads/AdScenario.hpp"
#include "UIKit/UIView.hpp"
#include "UIKit/UIViewController.hpp"

class BUNativeExpressAdView;
using BUNativeExpressAdViewPtr = std::shared_ptr<BUNativeExpressAdView>;
class BUNativeExpressAdManager;
using BUNativeExpressAdManagerPtr = std::shared_ptr<BUNativeExpressAdManager>;

struct BUAdSlot {
    std::string ID;
    long AdType = 0;
    long position = 0;
    long imgSizePreset = 0;
    bool isSupportDeepLink = false;
    bool isOriginAd = false;
};

class BUNativeExpressAdViewDelegate {
public:
    virtual ~BUNativeExpressAdViewDelegate() = default;
    virtual void nativeExpressAdSuccessToLoad(BUNativeExpressAdManager& manager,
                                              const std::vector<BUNativeExpressAdViewPtr>& views) {}
    virtual void nativeExpressAdFailToLoad(BUNativeExpressAdManager& manager, const NSError& error) {}
    virtual void nativeExpressAdViewRenderSuccess(BUNativeExpressAdView& view) {}
    virtual void nativeExpressAdViewRenderFail(BUNativeExpressAdView& view, const NSError& error) {}
    virtual void nativeExpressAdViewWillShow(BUNativeExpressAdView& view) {}
    virtual void nativeExpressAdViewDidClick(BUNativeExpressAdView& view) {}
    virtual void nativeExpressAdViewDislike(BUNativeExpressAdView& view) {}
    virtual void nativeExpressAdViewDidClosed(BUNativeExpressAdView& view) {}
};

class BUNativeExpressAdView : public UIView {
public:
    BUNativeExpressAdView(std::string slotID, const CGRect& frame, AdOutcome outcome, long index)
        : UIView(frame), slotID_(std::move(slotID)), outcome_(outcome), index_(index) {}
    std::weak_ptr<UIViewController> rootViewController;
    void setRootViewController(const UIViewControllerPtr& controller) { rootViewController = controller; }
    // Renders on a later turn: the placeholder card, then the loader's delegate hears of it.
    void render();
    bool isReady() const { return rendered_; }
    // The user dismisses the ad (the dislike button); tests and the card's close button.
    void dislike();
    // The first time a rendered ad sits in a window it reports that it will show.
    void didMoveToWindow() override;

private:
    friend class BUNativeExpressAdManager;
    std::weak_ptr<BUNativeExpressAdViewDelegate> delegate_;
    std::string slotID_;
    AdOutcome outcome_;
    long index_;
    bool rendered_ = false;
    bool shownReported_ = false;
};

class BUNativeExpressAdManager : public std::enable_shared_from_this<BUNativeExpressAdManager> {
public:
    static BUNativeExpressAdManagerPtr initWithSlot(const BUAdSlot& slot, const CGSize& adSize);
    BUNativeExpressAdManager(BUAdSlot slot, CGSize adSize) : adSize(adSize), slot_(std::move(slot)) {}

    std::weak_ptr<BUNativeExpressAdViewDelegate> delegate;
    CGSize adSize;
    void loadAdDataWithCount(long count);
    const BUAdSlot& slot() const { return slot_; }

    // The height a feed card takes when the ad decides it (width × 0 asked).
    static constexpr double kDefaultCardHeight = 250;

private:
    BUAdSlot slot_;
    std::vector<BUNativeExpressAdViewPtr> loaded_;  // the loader keeps the views of its last load
};
