#include "SDKs/Ads/ABUNativeAdsManager.hpp"

#include "SDKs/Ads/AdPlaceholderView.hpp"
#include "SDKs/Ads/AdPlayback.hpp"

ABUNativeAdsManagerPtr ABUNativeAdsManager::initWithAdUnit(const ABUAdUnit& adUnit) {
    AdSDKLog::record("ABUNativeAdsManager.init " + adUnit.ID);
    return std::make_shared<ABUNativeAdsManager>(adUnit);
}

void ABUNativeAdsManager::loadAdDataWithCount(long count) {
    AdSDKLog::record("ABUNativeAdsManager.loadAdDataWithCount " + adUnit_.ID + " " + std::to_string(count));
    const auto outcome = AdScenario::outcomeFor("gromore", adUnit_.ID);
    if (outcome.kind == AdOutcomeKind::Silent) return;
    std::weak_ptr<ABUNativeAdsManager> weak = shared_from_this();
    adAfter(outcome.delay, [weak, outcome, count] {
        auto self = weak.lock();
        if (!self) return;
        auto d = self->delegate.lock();
        if (outcome.kind == AdOutcomeKind::NoFill || outcome.kind == AdOutcomeKind::LoadError) {
            if (d)
                d->nativeAdsManagerDidFailWithError(*self,
                                                    NSError(AdSDKErrorDomain, AdSDKErrorLoad, "load failed"));
            return;
        }
        std::vector<ABUNativeAdViewPtr> ads;
        const CGSize size = self->adUnit_.adSize;
        for (long i = 0; i < count; ++i) {
            const CGFloat h = outcome.height > 0 ? outcome.height : size.height;
            ads.push_back(std::make_shared<ABUNativeAdView>(self->adUnit_.ID, CGRectMake(0, 0, size.width, h),
                                                            outcome, i, self->adUnit_.getExpressAdIfCan));
        }
        self->loaded_ = ads;
        if (d) d->nativeAdsManagerSuccessToLoad(*self, ads);
    });
}

void ABUNativeAdView::render() {
    AdSDKLog::record("ABUNativeAdView.render " + std::to_string(index_));
    std::weak_ptr<UIView> weak = shared_from_this();
    adAfter(0.05 * double(index_ + 1), [weak] {
        auto self = std::static_pointer_cast<ABUNativeAdView>(weak.lock());
        if (!self) return;
        auto d = self->delegate.lock();
        if (self->outcome_.kind == AdOutcomeKind::RenderError && self->index_ == 2) {
            if (d)
                d->nativeAdExpressViewRenderFail(
                    *self, NSError(AdSDKErrorDomain, AdSDKErrorRender, "render failed"));
            return;
        }
        auto card = AdPlaceholderView::make(self->bounds(), "GroMore",
                                            self->unitID_ + " #" + std::to_string(self->index_ + 1), false);
        std::weak_ptr<UIView> weakSelf = self;
        card->setOnClose([weakSelf] {
            if (auto v = std::static_pointer_cast<ABUNativeAdView>(weakSelf.lock())) v->close();
        });
        self->addSubview(card);
        if (d) d->nativeAdExpressViewRenderSuccess(*self);
    });
}

void ABUNativeAdView::close() {
    if (auto d = delegate.lock()) d->nativeAdExpressViewDidClosed(*this, {});
}
