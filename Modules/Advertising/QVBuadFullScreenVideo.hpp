#pragma once
// The Pangle full-screen video shown before a widget background is saved: a loading overlay, the video
// presented when loaded, and one report per show to the delegate and as
// "fullScreenVideoBuadVideoCloseOrFailNotic" with this manager as sender.

#include <memory>
#include <string>

#include "Advertising/AdvertisingSupport.hpp"
#include "SDKs/Ads/BUNativeExpressFullscreenVideoAd.hpp"

class QVBuadFullScreenVideoDelegate {
public:
    virtual ~QVBuadFullScreenVideoDelegate() = default;
    // YES: the video failed to load (or was not valid, or timed out); NO: it failed to render.
    virtual void fullVideoDelegateDidFailOrRenderFail(bool isLoadFail) {}
    virtual void fullVideoDelegateWillVisible() {}
    virtual void fullVideoDelegateAdDidClose() {}
};

class QVBuadFullScreenVideo : public BUNativeExpressFullscreenVideoAdDelegate,
                              public std::enable_shared_from_this<QVBuadFullScreenVideo> {
public:
    static constexpr const char* kNotification = "fullScreenVideoBuadVideoCloseOrFailNotic";
    static constexpr const char* kKeyCloseOrFail = "fullScreenVideoBuadVideoKeyCloseOrFail";
    static constexpr const char* kValueLoadError = "fullScreenVideoBuadVideoValueLoadError";
    static constexpr const char* kValueRenderError = "fullScreenVideoBuadVideoValueRenderError";
    static constexpr const char* kValueClose = "fullScreenVideoBuadVideoValueClose";
    static constexpr double kTimeout = 15;

    BUNativeExpressFullscreenVideoAdPtr fullscreenAd;
    UIViewControllerPtr showRootVC;
    std::string buadFullScreenVideoId;
    UIViewPtr lottieV;
    std::weak_ptr<QVBuadFullScreenVideoDelegate> delegate;

    void showFullScreenVideoWithId(const std::string& videoId, const UIViewControllerPtr& screenVideoRootVC);
    void createVideoWillShowLoadingView();

    void nativeExpressFullscreenVideoAdDidLoad(Ad& ad) override;
    void nativeExpressFullscreenVideoAdDidFailWithError(Ad& ad, const NSError& error) override;
    void nativeExpressFullscreenVideoAdViewRenderFail(Ad& ad, const NSError& error) override;
    void nativeExpressFullscreenVideoAdViewRenderSuccess(Ad& ad) override;
    void nativeExpressFullscreenVideoAdDidDownLoadVideo(Ad& ad) override;
    void nativeExpressFullscreenVideoAdWillVisible(Ad& ad) override;
    void nativeExpressFullscreenVideoAdDidVisible(Ad& ad) override;
    void nativeExpressFullscreenVideoAdDidClick(Ad& ad) override;
    void nativeExpressFullscreenVideoAdDidClickSkip(Ad& ad) override;
    void nativeExpressFullscreenVideoAdWillClose(Ad& ad) override;
    void nativeExpressFullscreenVideoAdDidClose(Ad& ad) override;
    void nativeExpressFullscreenVideoAdDidPlayFinish(Ad& ad, const NSError* error) override;

private:
    bool current(Ad& ad);
    void removeOverlay();
    void fail(bool isLoadFail);

    bool active_ = false;
    AdShowTimeout timeout_;
};
