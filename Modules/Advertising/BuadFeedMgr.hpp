#pragma once
// Pangle native feed ads of one list: asks for three, reports when all three have rendered, then puts
// one of them into each ad cell the list displays. Counted as "FeedAldEvent" analytics.

#include <memory>
#include <string>
#include <vector>

#include <optional>

#include "SDKs/Ads/BUNativeExpressAdManager.hpp"
#include "UIKit/NSIndexPath.hpp"

class BuadFeedMgrDelegate {
public:
    virtual ~BuadFeedMgrDelegate() = default;
    // YES: the load failed; NO: one view failed to render.
    virtual void buadFeedMgrDelegateAdFailToLoadOrRenderFail(bool isLoadFail) {}
    virtual void buadFeedMgrDelegateAdViewRenderSuccessIsReloadSectionItem(
        bool isReload, const std::vector<NSIndexPath>& reloadIndexpaths) {}
    virtual void buadFeedMgrDelegateDislikeCurrentIndexpath(const NSIndexPath& indexPath) {}
};

class BuadFeedMgr : public BUNativeExpressAdViewDelegate, public std::enable_shared_from_this<BuadFeedMgr> {
public:
    static constexpr const char* kEvent = "FeedAldEvent";

    std::vector<UIViewPtr> expressAdViews;
    std::vector<UIViewPtr> useExpressAdViews;
    BUNativeExpressAdManagerPtr nativeExpressAdManager;
    long requestExpressAdViewCount = 0;
    std::vector<float> expressAdViewHeightMuArr;
    bool isSectionItemReload = false;
    std::vector<NSIndexPath> reloadIndexpaths;
    float feedViewWidth = 0;
    UIViewPtr feedContentV;
    std::weak_ptr<UIViewController> rootVC;
    std::vector<NSIndexPath> indexpathMuArr;
    std::weak_ptr<BuadFeedMgrDelegate> delegate;

    void loadQVBuadFeedAdWithFeedId(const std::string& feedId, const UIViewControllerPtr& rootVC,
                                    float feedViewWidth,
                                    const std::shared_ptr<BuadFeedMgrDelegate>& delegateObserver);
    float getBuadNativeExpressViewsFirstObjectAdViewHeight() const;
    // True when an ad view went into the cell; false when none is free (the cell keeps its wallpaper).
    bool showBuadFeedAdWithContentView(const UIViewPtr& contentView,
                                       const std::optional<NSIndexPath>& reloadIndexpath);
    void showLastIndexObject();

    void nativeExpressAdSuccessToLoad(BUNativeExpressAdManager& manager,
                                      const std::vector<BUNativeExpressAdViewPtr>& views) override;
    void nativeExpressAdFailToLoad(BUNativeExpressAdManager& manager, const NSError& error) override;
    void nativeExpressAdViewRenderSuccess(BUNativeExpressAdView& view) override;
    void nativeExpressAdViewRenderFail(BUNativeExpressAdView& view, const NSError& error) override;
    void nativeExpressAdViewWillShow(BUNativeExpressAdView& view) override;
    void nativeExpressAdViewDislike(BUNativeExpressAdView& view) override;
};
