#pragma once
// The GroMore rewarded video: a loading overlay on the presenting controller, loading as soon as the
// mediation configuration is there, and one report per show to the delegate (failure, or close with
// the reward earned after a skip or a full play).

#include <memory>
#include <string>

#include "Advertising/AdvertisingSupport.hpp"
#include "SDKs/Ads/ABURewardedVideoAd.hpp"

class ABUVideoMgrDelegate {
public:
    virtual ~ABUVideoMgrDelegate() = default;
    // (YES, NO): the video could not be loaded, rendered or presented (or timed out);
    // (NO, earned): the video was closed.
    virtual void ABUVideoMgrDelegateRewardVideoIsFail(bool isFail, bool isCloseGetReward) {}
    virtual void ABUVideoMgrDelegateRewardVideoDidVisible() {}
};

class ABUVideoMgr : public ABURewardedVideoAdDelegate, public std::enable_shared_from_this<ABUVideoMgr> {
public:
    static constexpr double kTimeout = 15;

    ABURewardedVideoAdPtr rewardedVideoAd;
    UIViewControllerPtr rootVC;
    bool isGetReward = false;
    UIViewPtr lottieV;
    std::weak_ptr<ABUVideoMgrDelegate> delegate;

    void abuVideoMgrShowWithId(const std::string& videoId, const UIViewControllerPtr& videoRootVC);
    void abuVideoMgrShowIsSecret(bool isSecret, const std::string& videoId,
                                 const UIViewControllerPtr& videoRootVC);
    void createVideoWillShowLoadingViewIsSecret(bool isSecret);
    void packageLoadingVideoWithId(const std::string& videoId, const UIViewControllerPtr& videoRootVC);

    void rewardedVideoAdDidLoad(Ad& ad) override;
    void rewardedVideoAdDidFailWithError(Ad& ad, const NSError& error) override;
    void rewardedVideoAdDidDownLoadVideo(Ad& ad) override;
    void rewardedVideoAdViewRenderFail(Ad& ad, const NSError& error) override;
    void rewardedVideoAdDidVisible(Ad& ad) override;
    void rewardedVideoAdDidClick(Ad& ad) override;
    void rewardedVideoAdDidSkip(Ad& ad) override;
    void rewardedVideoAdDidPlayFinish(Ad& ad, const NSError* error) override;
    void rewardedVideoAdServerRewardDidSucceed(Ad& ad, bool verify) override;
    void rewardedVideoAdDidClose(Ad& ad) override;

private:
    bool current(Ad& ad);
    void removeOverlay();
    void fail();

    bool active_ = false;
    AdShowTimeout timeout_;
};
