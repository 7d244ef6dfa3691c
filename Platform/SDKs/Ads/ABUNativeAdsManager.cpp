/*
 * Loads a batch of native ad views and lets each one render when asked. A load makes the views,
 * keeps them in loaded_ and hands them to the manager's delegate; from then on render() and
 * close() report to the view's own delegate, without the manager.
 */
#include "SDKs/Ads/ABUNativeAdsManager.hpp"

#include "Foundation/WeakSelf.hpp"
#include "SDKs/Ads/AdLoad.hpp"

ABUNativeAdsManagerPtr ABUNativeAdsManager::initWithAdUnit(const ABUAdUnit& adUnit) {
    AdSDKLog::record("ABUNativeAdsManager.init " + adUnit.ID);
    return std::make_shared<ABUNativeAdsManager>(adUnit);
}

void ABUNativeAdsManager::loadAdDataWithCount(long count) {
    AdSDKLog::record("ABUNativeAdsManager.loadAdDataWithCount " + adUnit_.ID + " " + std::to_string(count));
    const auto outcome = AdScenario::outcomeFor("gromore", adUnit_.ID);
    using Manager = ABUNativeAdsManager;
    // The kind is fixed here for the whole load, so a load started later does not change what this
    // one answers.
    adLoad<Manager>(shared_from_this(), outcome,
                    {.loadFailed =
                         [](Manager& manager, AdOutcomeKind) {
                             if (auto d = manager.delegate.lock())
                                 d->nativeAdsManagerDidFailWithError(
                                     manager, NSError(AdSDKErrorDomain, AdSDKErrorLoad, "load failed"));
                         },
                     .loaded =
                         [outcome, count](Manager& manager) {
                             std::vector<ABUNativeAdViewPtr> ads;
                             const CGSize size = manager.adUnit_.adSize;
                             // A count of zero or less makes no views, yet the load still reports
                             // success, with an empty list.
                             for (long i = 0; i < count; ++i) {
                                 // An outcome height of 120 beats an adSize height of 80; 0 leaves
                                 // the 80. The width comes from adSize in both cases.
                                 const CGFloat h = outcome.height > 0 ? outcome.height : size.height;
                                 ads.push_back(std::make_shared<ABUNativeAdView>(
                                     manager.adUnit_.ID, CGRectMake(0, 0, size.width, h), outcome, i,
                                     manager.adUnit_.getExpressAdIfCan));
                             }
                             manager.loaded_ = ads;
                             if (auto d = manager.delegate.lock())
                                 d->nativeAdsManagerSuccessToLoad(manager, ads);
                             return false;
                         }});
}

void ABUNativeAdView::render() {
    AdSDKLog::record("ABUNativeAdView.render " + std::to_string(index_));
    // The third card has index 2, so it is due after 0.05 * 3 = 0.15 s, and it alone fails under a
    // RenderError outcome.
    adRenderCard<ABUNativeAdView>(
        sharedOf(this), index_, outcome_.kind, "GroMore", unitID_,
        [](ABUNativeAdView& view) {
            if (auto d = view.delegate.lock()) d->nativeAdExpressViewRenderFail(view, adRenderError());
        },
        [](ABUNativeAdView& view, const AdPlaceholderViewPtr& card) {
            view.addSubview(card);
            if (auto d = view.delegate.lock()) d->nativeAdExpressViewRenderSuccess(view);
        },
        [](ABUNativeAdView& view) { view.close(); });
}

void ABUNativeAdView::close() {
    // Reports with an empty reasons list; this call does not take the view out of its superview.
    if (auto d = delegate.lock()) d->nativeAdExpressViewDidClosed(*this, {});
}
