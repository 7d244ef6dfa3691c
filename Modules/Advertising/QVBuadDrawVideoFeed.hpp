/*
 * Keeps the state that a load and its later showings share: the manager whose load answers count,
 * the size used for both request and frames, and the list of rendered views. A load comes first,
 * then the render callbacks fill the list, and only then does showing by index have an effect.
 */
#pragma once
// Pangle draw-video feed ads (nothing in the application shows them): loads three full-size video
// views, announces when all three rendered, and puts one into a container on request.

#include <memory>
#include <string>
#include <vector>

#include "SDKs/Ads/BUNativeExpressAdManager.hpp"

class QVBuadDrawVideoFeed : public BUNativeExpressAdViewDelegate,
                            public std::enable_shared_from_this<QVBuadDrawVideoFeed> {
public:
    static constexpr const char* kNotificationRenderSuccess = "buadDrawVideoRenderSuccess";
    static constexpr const char* kNotificationError = "buadDrawVideoFeedError";

    BUNativeExpressAdManagerPtr nativeExpressAdManager;
    // Gives the live list, not a copy: it grows with each render and is emptied when the next load
    // succeeds.
    std::vector<UIViewPtr>& expressAdViews() { return expressAdViews_; }
    unsigned long randIndex = 0;
    // Weak, so the feed does not keep its screen alive; it is locked when the loaded views are
    // given their root.
    std::weak_ptr<UIViewController> rootVC;
    UIViewPtr feedContainView;
    CGSize drawSize{};

    void loadDrawVideoFeedWithDrawId(const std::string& drawId, const CGSize& withDrawSize,
                                     const UIViewControllerPtr& rootVC);
    void showDrawVideoFeedWithRandIndex(unsigned long randIndex, const UIViewPtr& contentView);

    void nativeExpressAdSuccessToLoad(BUNativeExpressAdManager& manager,
                                      const std::vector<BUNativeExpressAdViewPtr>& views) override;
    void nativeExpressAdFailToLoad(BUNativeExpressAdManager& manager, const NSError& error) override;
    void nativeExpressAdViewRenderSuccess(BUNativeExpressAdView& view) override;
    void nativeExpressAdViewRenderFail(BUNativeExpressAdView& view, const NSError& error) override;

private:
    std::vector<UIViewPtr> expressAdViews_;
    // Weak, so remembering the last shown view does not prolong its life.
    std::weak_ptr<UIView> shown_;
};
