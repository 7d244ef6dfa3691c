/*
 * Declares the rewarded video ad, its reward settings and the delegate it reports to. Create the
 * ad, set the delegate, call loadAdData and wait until isReady() is true before showing; a
 * successful show uses the ad up, and another needs a new load. The ad must be held by a
 * shared_ptr, as loading and showing call shared_from_this.
 */
#pragma once
// GroMore rewarded-video stand-in: loads once the mediation configuration is there (the caller waits
// for it), reports the load, the video download and the play-out to its delegate.

#include <memory>
#include <string>

#include "Foundation/NSError.hpp"
#include "SDKs/Ads/AdPlayback.hpp"
#include "UIKit/UIViewController.hpp"

class ABURewardedVideoAd;
using ABURewardedVideoAdPtr = std::shared_ptr<ABURewardedVideoAd>;

// Kept as given and handed back by rewardedVideoModel(); it does not affect the load or the show.
struct ABURewardedVideoModel {
    std::string userId;
    std::string rewardName;
    long rewardAmount = 0;
    std::string extra;
};

class ABURewardedVideoAdDelegate {
public:
    virtual ~ABURewardedVideoAdDelegate() = default;
    using Ad = ABURewardedVideoAd;
    virtual void rewardedVideoAdDidLoad(Ad& ad) {}
    virtual void rewardedVideoAdDidFailWithError(Ad& ad, const NSError& error) {}
    virtual void rewardedVideoAdDidDownLoadVideo(Ad& ad) {}
    virtual void rewardedVideoAdViewRenderFail(Ad& ad, const NSError& error) {}
    virtual void rewardedVideoAdDidVisible(Ad& ad) {}
    virtual void rewardedVideoAdDidClick(Ad& ad) {}
    virtual void rewardedVideoAdDidSkip(Ad& ad) {}
    // The show path passes a null error on a normal finish, so check it before use.
    virtual void rewardedVideoAdDidPlayFinish(Ad& ad, const NSError* error) {}
    virtual void rewardedVideoAdServerRewardDidSucceed(Ad& ad, bool verify) {}
    virtual void rewardedVideoAdDidClose(Ad& ad) {}
};

class ABURewardedVideoAd : public std::enable_shared_from_this<ABURewardedVideoAd> {
public:
    static ABURewardedVideoAdPtr initWithAdUnitID(const std::string& adUnitID,
                                                  const ABURewardedVideoModel& model);
    ABURewardedVideoAd(std::string adUnitID, ABURewardedVideoModel model)
        : adUnitID_(std::move(adUnitID)), model_(std::move(model)) {}

    std::weak_ptr<ABURewardedVideoAdDelegate> delegate;
    bool mutedIfCan = false;
    bool getExpressAdIfCan = false;
    void loadAdData();
    bool isReady() const { return ready_; }
    // False when the ad cannot be shown now.
    bool showAdFromRootViewController(const UIViewControllerPtr& root);
    const std::string& adUnitID() const { return adUnitID_; }
    const ABURewardedVideoModel& rewardedVideoModel() const { return model_; }

private:
    std::string adUnitID_;
    ABURewardedVideoModel model_;
    // Replaced by each loadAdData; stages still pending read it through a member pointer.
    AdOutcome outcome_;
    // True from a rendered stage that finds Fill until a show succeeds or a later rendered stage
    // finds another kind.
    bool ready_ = false;
    AdPlaybackPtr playback_;
};
