#pragma once
// The Pangle banner along the bottom of the detail screens and the mine tab: loads once per request,
// reports each rendered height to its delegate and as "buadBannerRenderSuccess" / "buadBannerError"
// (with this manager as sender), and keeps the last height under "buadBannerViewHeight".

#include <memory>
#include <string>

#include "SDKs/Ads/BUNativeExpressBannerView.hpp"

class QVBuadBannerDelegate {
public:
    virtual ~QVBuadBannerDelegate() = default;
    // (YES, height) when the banner rendered; (NO, 0) when it failed to render.
    virtual void QVBuadBannerDelegateRenderSuccessOrFail(bool success, float bannerHeight) {}
};

class QVBuadBanner : public BUNativeExpressBannerViewDelegate,
                     public std::enable_shared_from_this<QVBuadBanner> {
public:
    static constexpr const char* kNotificationRenderSuccess = "buadBannerRenderSuccess";
    static constexpr const char* kNotificationError = "buadBannerError";
    static constexpr const char* kHeightKey = "buadBannerViewHeight";

    BUNativeExpressBannerViewPtr bannerView;
    UIViewPtr contentV;
    std::weak_ptr<QVBuadBannerDelegate> delegate;
    // The height of the last rendered banner of any manager in this run (0 before one rendered).
    static float lastBannerHeight();

    void setDelegate(const std::shared_ptr<QVBuadBannerDelegate>& d) { delegate = d; }
    void qvBuadRequestBannerAdWithBannerId(const std::string& bannerId, const UIViewControllerPtr& rootVC,
                                           const CGSize& bannerSize, const UIViewPtr& bannerContentV);
    void qvShowBuadBannerView(const UIViewPtr& contentView);

    void nativeExpressBannerAdViewDidLoadFailWithError(View& view, const NSError& error) override;
    void nativeExpressBannerAdViewRenderSuccess(View& view) override;
    void nativeExpressBannerAdViewRenderFail(View& view, const NSError& error) override;
};
