/*
 * Requests native ads, has them rendered and keeps the finished views for the list's cells. The
 * request goes out at once or from the configuration observer; loaded ads then get this object as
 * delegate, and each finished render adds a view and its height to the lists that the show and
 * height calls read. The object registers itself through weak_from_this, so it must already be
 * owned by a shared_ptr when loading starts.
 */
#include "Advertising/ABUFeedMgr.hpp"

#include "Advertising/FeedAdPlacement.hpp"
#include "SDKs/Ads/ABUAdSDKManager.hpp"

void ABUFeedMgr::loadABUFeedMgrWithFeedId(const std::string& feedId, const UIViewControllerPtr& root,
                                          float width,
                                          const std::shared_ptr<ABUFeedMgrDelegate>& delegateObserver) {
    feedViewWidth = width;
    rootVC = root;
    delegate = delegateObserver;
    ABUAdUnit unit;
    unit.ID = feedId;
    unit.AdType = 5;
    unit.position = 3;
    unit.imgSizePreset = 9;
    unit.isSupportDeepLink = true;
    // The height follows from a ratio close to 16:9: a width of 356 gives 200.
    unit.adSize = CGSizeMake(width, width / 1.78);
    unit.getExpressAdIfCan = true;
    adManager = ABUNativeAdsManager::initWithAdUnit(unit);
    adManager->rootViewController = root;
    adManager->startMutedIfCan = false;
    adManager->delegate = weak_from_this();
    if (ABUAdSDKManager::configDidLoad()) {
        adManager->loadAdDataWithCount(3);
        return;
    }
    // The observer holds the manager weakly, so one that was replaced or released before the
    // configuration arrives is neither kept alive nor asked to load.
    std::weak_ptr<ABUNativeAdsManager> weakManager = adManager;
    ABUAdSDKManager::addConfigLoadSuccessObserver(weak_from_this(),
                                                  [weakManager](const std::shared_ptr<void>&) {
                                                      if (auto m = weakManager.lock())
                                                          m->loadAdDataWithCount(3);
                                                  });
}

// Gives the height of the view rendered last, or 0 while there is none.
float ABUFeedMgr::getABUFeedAdViewHeight() const {
    return expressAdViewHeightMuArr.empty() ? 0 : expressAdViewHeightMuArr.back();
}

bool ABUFeedMgr::showABUFeedAdWithContentView(const UIViewPtr& contentView,
                                              const std::optional<NSIndexPath>& indexPath) {
    // False tells the caller that no ad was placed in the cell. Below, a missing index path counts
    // as item 0.
    if (useExpressAdViews.empty()) return false;
    auto view = FeedAdPlacement::pick(useExpressAdViews, indexPath ? indexPath->item : 0, contentView);
    if (!view) return false;
    FeedAdPlacement::place(view, contentView, feedViewWidth);
    return true;
}

void ABUFeedMgr::nativeAdsManagerSuccessToLoad(ABUNativeAdsManager& manager,
                                               const std::vector<ABUNativeAdViewPtr>& ads) {
    // A later load replaces adManager, and answers from the earlier manager are dropped here.
    if (adManager.get() != &manager) return;
    auto root = rootVC.lock();
    for (const auto& ad : ads) {
        ad->rootViewController = root;
        ad->delegate = weak_from_this();
        ad->videoDelegate = weak_from_this();
        // Only express ads are rendered, and only rendered views enter the lists.
        if (ad->hasExpressAdGot()) ad->render();
    }
}

void ABUFeedMgr::nativeAdsManagerDidFailWithError(ABUNativeAdsManager& manager, const NSError&) {
    if (adManager.get() != &manager) return;
    if (auto d = delegate.lock()) d->ABUFeedMgrDelegateAdFailToLoadOrRenderFail(true);
}

void ABUFeedMgr::nativeAdExpressViewRenderSuccess(ABUNativeAdView& view) {
    auto shared = std::static_pointer_cast<UIView>(view.shared_from_this());
    expressAdViewHeightMuArr.push_back(float(view.frame().size.height));
    expressAdViews.push_back(shared);
    useExpressAdViews.push_back(shared);
    // Two finished renders report nothing; the third does, and reported_ keeps it to one report.
    if (expressAdViews.size() == 3 && !reported_) {
        reported_ = true;
        // The delegate may drop the last outside reference to this object during the call; keep
        // holds it alive until the call returns.
        auto keep = shared_from_this();
        if (auto d = delegate.lock())
            d->ABUFeedMgrDelegateAdViewRenderSuccessIsReloadSectionItem(false, nullptr);
    }
}

void ABUFeedMgr::nativeAdExpressViewRenderFail(ABUNativeAdView&, const NSError&) {
    if (auto d = delegate.lock()) d->ABUFeedMgrDelegateAdFailToLoadOrRenderFail(false);
}

void ABUFeedMgr::nativeAdExpressViewDidClosed(ABUNativeAdView&, const std::vector<std::string>&) {
    if (auto d = delegate.lock())
        d->ABUFeedMgrDelegateDislikeCurrentIndexpath(NSIndexPath::indexPathForItem(0, 0));
}
