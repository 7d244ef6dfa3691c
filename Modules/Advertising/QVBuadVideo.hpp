#pragma once
// The Pangle rewarded video: a loading overlay on the presenting controller, the video presented when
// loaded, and one report per show — to the delegate and as "buadVideoCloseOrFailNotic" with this
// manager as sender. Every close counts as earned.

#include <memory>
#include <string>

#include "Advertising/AdvertisingSupport.hpp"
#include "SDKs/Ads/BUNativeExpressRewardedVideoAd.hpp"

class QVBuadVideoDelegate {
public:
    virtual ~QVBuadVideoDelegate() = default;
    // NO: the video could not be loaded or rendered (or timed out); YES: it was closed.
    virtual void buadVideoDelegateFailOrClose(bool isClose) {}
};

class QVBuadVideo : public BUNativeExpressRewardedVideoAdDelegate,
                    public std::enable_shared_from_this<QVBuadVideo> {
public:
    static constexpr const char* kNotification = "buadVideoCloseOrFailNotic";
    static constexpr const char* kKeyCloseOrFail = "buadVideoKeyCloseOrFail";
    static constexpr const char* kValueLoadError = "buadVideoValueLoadError";
    static constexpr const char* kValueRenderError = "buadVideoValueRenderError";
    static constexpr const char* kValueClose = "buadVideoValueClose";
    static constexpr double kTimeout = 15;

    static std::shared_ptr<QVBuadVideo> sharedInstance();

    BUNativeExpressRewardedVideoAdPtr rewardVideoAd;
    UIViewControllerPtr showRootVC;
    std::string buadVideoId;
    UIViewPtr lottieV;
    std::weak_ptr<QVBuadVideoDelegate> delegate;

    void showQVBuadVideoWithId(const std::string& videoId, const UIViewControllerPtr& videoRootVC);
    void showQVBuadVideoIsSecret(bool isSecret, const std::string& videoId,
                                 const UIViewControllerPtr& videoRootVC);
    void createVideoWillShowLoadingViewIsSecret(bool isSecret);
    void packageLoadVideoId(const std::string& videoId, const UIViewControllerPtr& videoRootVC);

    void nativeExpressRewardedVideoAdDidLoad(Ad& ad) override;
    void nativeExpressRewardedVideoAdDidFailWithError(Ad& ad, const NSError& error) override;
    void nativeExpressRewardedVideoAdViewRenderSuccess(Ad& ad) override;
    void nativeExpressRewardedVideoAdViewRenderFail(Ad& ad, const NSError& error) override;
    void nativeExpressRewardedVideoAdDidDownLoadVideo(Ad& ad) override;
    void nativeExpressRewardedVideoAdWillVisible(Ad& ad) override;
    void nativeExpressRewardedVideoAdDidVisible(Ad& ad) override;
    void nativeExpressRewardedVideoAdDidClick(Ad& ad) override;
    void nativeExpressRewardedVideoAdDidClickSkip(Ad& ad) override;
    void nativeExpressRewardedVideoAdDidPlayFinish(Ad& ad, const NSError* error) override;
    void nativeExpressRewardedVideoAdWillClose(Ad& ad) override;
    void nativeExpressRewardedVideoAdDidClose(Ad& ad) override;

private:
    bool current(Ad& ad);
    void removeOverlay();
    void fail(const char* value);

    bool active_ = false;
    AdShowTimeout timeout_;
};
