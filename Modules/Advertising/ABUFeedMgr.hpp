/*
 * Stands between the ad SDK and one list: the manager implements the SDK's delegate interfaces
 * itself and passes the outcome on to an ABUFeedMgrDelegate. It holds both the observer and the
 * root controller weakly, so neither is kept alive by it.
 */
#pragma once
// GroMore native feed ads of one list: asks for three once the mediation configuration is there,
// reports once when three have rendered, then puts one into each ad cell the list displays.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "SDKs/Ads/ABUNativeAdsManager.hpp"
#include "UIKit/NSIndexPath.hpp"

// The callbacks have empty bodies, so an observer overrides only those it needs.
class ABUFeedMgrDelegate {
public:
    virtual ~ABUFeedMgrDelegate() = default;
    // True when the request for ads failed, false when one ad failed to render; the second can
    // therefore come more than once for a load.
    virtual void ABUFeedMgrDelegateAdFailToLoadOrRenderFail(bool isLoadFail) {}
    // Always (NO, none).
    virtual void ABUFeedMgrDelegateAdViewRenderSuccessIsReloadSectionItem(
        bool isReload, const std::vector<NSIndexPath>* reloadIndexpaths) {}
    virtual void ABUFeedMgrDelegateDislikeCurrentIndexpath(const NSIndexPath& indexPath) {}
};

class ABUFeedMgr : public ABUNativeAdsManagerDelegate,
                   public ABUNativeAdViewDelegate,
                   public ABUNativeAdVideoDelegate,
                   public std::enable_shared_from_this<ABUFeedMgr> {
public:
    // Replaced by each load; its address is what tells current answers from outdated ones.
    ABUNativeAdsManagerPtr adManager;
    std::weak_ptr<UIViewController> rootVC;
    float feedViewWidth = 0;
    // Gets each rendered view in the order they finish; its size decides when success is reported.
    std::vector<UIViewPtr> expressAdViews;
    // Gets the same views and is the list from which a view is picked for a cell.
    std::vector<UIViewPtr> useExpressAdViews;
    // One height per rendered view, in the same order as the views.
    std::vector<float> expressAdViewHeightMuArr;
    std::weak_ptr<ABUFeedMgrDelegate> delegate;

    void loadABUFeedMgrWithFeedId(const std::string& feedId, const UIViewControllerPtr& rootVC,
                                  float feedViewWidth,
                                  const std::shared_ptr<ABUFeedMgrDelegate>& delegateObserver);
    float getABUFeedAdViewHeight() const;
    // False when no view has been rendered yet or none could be picked for the cell.
    bool showABUFeedAdWithContentView(const UIViewPtr& contentView,
                                      const std::optional<NSIndexPath>& reloadIndexpath);

    void nativeAdsManagerSuccessToLoad(ABUNativeAdsManager& manager,
                                       const std::vector<ABUNativeAdViewPtr>& ads) override;
    void nativeAdsManagerDidFailWithError(ABUNativeAdsManager& manager, const NSError& error) override;
    void nativeAdExpressViewRenderSuccess(ABUNativeAdView& view) override;
    void nativeAdExpressViewRenderFail(ABUNativeAdView& view, const NSError& error) override;
    void nativeAdExpressViewDidClosed(ABUNativeAdView& view,
                                      const std::vector<std::string>& reasons) override;

private:
    bool reported_ = false;
};
