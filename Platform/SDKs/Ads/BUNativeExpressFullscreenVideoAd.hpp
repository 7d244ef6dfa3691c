/*
 * Declares the full-screen video ad and its delegate. A caller creates the ad for a slot, sets the
 * delegate, calls loadAdData and shows the ad from a controller once isAdValid is true. Results
 * come back through the delegate, which the ad holds weakly.
 */
#pragma once
// Pangle express full-screen video stand-in: loads (render included) for a slot, plays from a controller.

#include <memory>
#include <string>

#include "Foundation/NSError.hpp"
#include "SDKs/Ads/AdPlayback.hpp"
#include "UIKit/UIViewController.hpp"

class BUNativeExpressFullscreenVideoAd;
using BUNativeExpressFullscreenVideoAdPtr = std::shared_ptr<BUNativeExpressFullscreenVideoAd>;

class BUNativeExpressFullscreenVideoAdDelegate {
public:
    virtual ~BUNativeExpressFullscreenVideoAdDelegate() = default;
    using Ad = BUNativeExpressFullscreenVideoAd;
    virtual void nativeExpressFullscreenVideoAdDidLoad(Ad& ad) {}
    virtual void nativeExpressFullscreenVideoAdDidFailWithError(Ad& ad, const NSError& error) {}
    virtual void nativeExpressFullscreenVideoAdViewRenderSuccess(Ad& ad) {}
    virtual void nativeExpressFullscreenVideoAdViewRenderFail(Ad& ad, const NSError& error) {}
    virtual void nativeExpressFullscreenVideoAdDidDownLoadVideo(Ad& ad) {}
    virtual void nativeExpressFullscreenVideoAdWillVisible(Ad& ad) {}
    virtual void nativeExpressFullscreenVideoAdDidVisible(Ad& ad) {}
    virtual void nativeExpressFullscreenVideoAdDidClick(Ad& ad) {}
    virtual void nativeExpressFullscreenVideoAdDidClickSkip(Ad& ad) {}
    virtual void nativeExpressFullscreenVideoAdWillClose(Ad& ad) {}
    virtual void nativeExpressFullscreenVideoAdDidClose(Ad& ad) {}
    // The error is a pointer because it may be null, as it is when play ends normally.
    virtual void nativeExpressFullscreenVideoAdDidPlayFinish(Ad& ad, const NSError* error) {}
};

// Must be owned by a shared_ptr, as initWithSlotID arranges: loading and showing both call
// shared_from_this, which throws std::bad_weak_ptr on an unowned object.
class BUNativeExpressFullscreenVideoAd
    : public std::enable_shared_from_this<BUNativeExpressFullscreenVideoAd> {
public:
    static BUNativeExpressFullscreenVideoAdPtr initWithSlotID(const std::string& slotID);
    explicit BUNativeExpressFullscreenVideoAd(std::string slotID) : slotID_(std::move(slotID)) {}

    std::weak_ptr<BUNativeExpressFullscreenVideoAdDelegate> delegate;
    void loadAdData();
    bool isAdValid() const { return valid_; }
    bool showAdFromRootViewController(const UIViewControllerPtr& root);

private:
    std::string slotID_;
    AdOutcome outcome_;
    // True does not promise a showing, since the show call also checks shown_ and the outcome.
    bool valid_ = false;
    bool shown_ = false;
    // Set by the show call; null until a presentation succeeds.
    AdPlaybackPtr playback_;
};
