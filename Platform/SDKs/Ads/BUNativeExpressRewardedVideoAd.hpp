/*
 * Declares the rewarded video ad, its delegate and the reward details attached to it. The caller
 * fills in a BURewardedVideoModel, creates the ad with it, sets the delegate, loads and then
 * shows. The ad keeps its own copy of the model and hands it back unchanged, so a delegate can
 * read the reward from the ad it is given. A true result from the show call does not prove that
 * anything appeared, because a pending render failure also returns true.
 */
#pragma once
// Pangle express rewarded-video stand-in: loads (render included) for a slot and plays from a
// controller; reports load, render, visibility, skip, play end and close to its delegate.

#include <memory>
#include <string>

#include "Foundation/NSError.hpp"
#include "SDKs/Ads/AdPlayback.hpp"
#include "UIKit/UIViewController.hpp"

class BUNativeExpressRewardedVideoAd;
using BUNativeExpressRewardedVideoAdPtr = std::shared_ptr<BUNativeExpressRewardedVideoAd>;

// Plain data carried with the ad; the ad code does not check or act on these values.
struct BURewardedVideoModel {
    std::string userId;
    std::string rewardName;
    long rewardAmount = 0;
    std::string extra;
};

// There is no separate call for granting a reward; the end of play arrives as DidPlayFinish, and a
// skip as DidClickSkip.
class BUNativeExpressRewardedVideoAdDelegate {
public:
    virtual ~BUNativeExpressRewardedVideoAdDelegate() = default;
    using Ad = BUNativeExpressRewardedVideoAd;
    virtual void nativeExpressRewardedVideoAdDidLoad(Ad& ad) {}
    virtual void nativeExpressRewardedVideoAdDidFailWithError(Ad& ad, const NSError& error) {}
    virtual void nativeExpressRewardedVideoAdDidDownLoadVideo(Ad& ad) {}
    virtual void nativeExpressRewardedVideoAdViewRenderSuccess(Ad& ad) {}
    virtual void nativeExpressRewardedVideoAdViewRenderFail(Ad& ad, const NSError& error) {}
    virtual void nativeExpressRewardedVideoAdWillVisible(Ad& ad) {}
    virtual void nativeExpressRewardedVideoAdDidVisible(Ad& ad) {}
    virtual void nativeExpressRewardedVideoAdDidClick(Ad& ad) {}
    virtual void nativeExpressRewardedVideoAdDidClickSkip(Ad& ad) {}
    virtual void nativeExpressRewardedVideoAdDidPlayFinish(Ad& ad, const NSError* error) {}
    virtual void nativeExpressRewardedVideoAdWillClose(Ad& ad) {}
    virtual void nativeExpressRewardedVideoAdDidClose(Ad& ad) {}
};

// Needs a shared_ptr owner, because loadAdData and the show call use shared_from_this.
class BUNativeExpressRewardedVideoAd : public std::enable_shared_from_this<BUNativeExpressRewardedVideoAd> {
public:
    static BUNativeExpressRewardedVideoAdPtr initWithSlotID(const std::string& slotID,
                                                            const BURewardedVideoModel& model);
    BUNativeExpressRewardedVideoAd(std::string slotID, BURewardedVideoModel model)
        : slotID_(std::move(slotID)), model_(std::move(model)) {}

    std::weak_ptr<BUNativeExpressRewardedVideoAdDelegate> delegate;
    void loadAdData();
    bool isAdValid() const { return valid_; }
    // False when the ad cannot be shown now (not loaded, shown before, or the controller cannot present).
    bool showAdFromRootViewController(const UIViewControllerPtr& root);
    const std::string& slotID() const { return slotID_; }
    // The reference stays good only as long as the ad lives; copy the model to keep it longer.
    const BURewardedVideoModel& rewardedVideoModel() const { return model_; }

private:
    std::string slotID_;
    BURewardedVideoModel model_;
    AdOutcome outcome_;
    // Turned on at load and off again if rendering fails, so the answer can change after DidLoad.
    bool valid_ = false;
    bool shown_ = false;
    AdPlaybackPtr playback_;
};
