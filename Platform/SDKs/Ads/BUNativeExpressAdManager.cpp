#include "SDKs/Ads/BUNativeExpressAdManager.hpp"

#include "SDKs/Ads/AdPlaceholderView.hpp"
#include "SDKs/Ads/AdPlayback.hpp"

BUNativeExpressAdManagerPtr BUNativeExpressAdManager::initWithSlot(const BUAdSlot& slot,
                                                                   const CGSize& adSize) {
    AdSDKLog::record("BUNativeExpressAdManager.init " + slot.ID);
    return std::make_shared<BUNativeExpressAdManager>(slot, adSize);
}

void BUNativeExpressAdManager::loadAdDataWithCount(long count) {
    AdSDKLog::record("BUNativeExpressAdManager.loadAdDataWithCount " + slot_.ID + " " +
                     std::to_string(count));
    const auto outcome = AdScenario::outcomeFor("pangle", slot_.ID);
    if (outcome.kind == AdOutcomeKind::Silent) return;
    std::weak_ptr<BUNativeExpressAdManager> weak = shared_from_this();
    adAfter(outcome.delay, [weak, outcome, count] {
        auto self = weak.lock();
        if (!self) return;
        auto d = self->delegate.lock();
        if (outcome.kind == AdOutcomeKind::NoFill || outcome.kind == AdOutcomeKind::LoadError) {
            if (d)
                d->nativeExpressAdFailToLoad(*self, NSError(AdSDKErrorDomain, AdSDKErrorLoad, "load failed"));
            return;
        }
        std::vector<BUNativeExpressAdViewPtr> views;
        const CGFloat height = self->adSize.height > 0 ? self->adSize.height : kDefaultCardHeight;
        for (long i = 0; i < count; ++i) {
            // A scenario "height" sets the first card's; the others grow by 10 points each.
            const CGFloat h = (outcome.height > 0 ? outcome.height : height) + 10 * i;
            auto view = std::make_shared<BUNativeExpressAdView>(
                self->slot_.ID, CGRectMake(0, 0, self->adSize.width, h), outcome, i);
            view->delegate_ = self->delegate;
            views.push_back(view);
        }
        self->loaded_ = views;
        if (d) d->nativeExpressAdSuccessToLoad(*self, views);
    });
}

void BUNativeExpressAdView::render() {
    AdSDKLog::record("BUNativeExpressAdView.render " + std::to_string(index_));
    std::weak_ptr<UIView> weak = shared_from_this();
    adAfter(0.05 * double(index_ + 1), [weak] {
        auto self = std::static_pointer_cast<BUNativeExpressAdView>(weak.lock());
        if (!self) return;
        auto d = self->delegate_.lock();
        // A render failure hits the last view of the load.
        if (self->outcome_.kind == AdOutcomeKind::RenderError && self->index_ == 2) {
            if (d)
                d->nativeExpressAdViewRenderFail(
                    *self, NSError(AdSDKErrorDomain, AdSDKErrorRender, "render failed"));
            return;
        }
        for (const auto& sub : std::vector<UIViewPtr>(self->subviews())) sub->removeFromSuperview();
        auto card = AdPlaceholderView::make(self->bounds(), "Pangle",
                                            self->slotID_ + " #" + std::to_string(self->index_ + 1), false);
        std::weak_ptr<UIView> weakSelf = self;
        card->setOnClose([weakSelf] {
            if (auto v = std::static_pointer_cast<BUNativeExpressAdView>(weakSelf.lock())) v->dislike();
        });
        self->addSubview(card);
        self->rendered_ = true;
        if (d) d->nativeExpressAdViewRenderSuccess(*self);
        self->didMoveToWindow();
    });
}

void BUNativeExpressAdView::didMoveToWindow() {
    if (shownReported_ || !rendered_ || !window()) return;
    shownReported_ = true;
    if (auto d = delegate_.lock()) d->nativeExpressAdViewWillShow(*this);
}

void BUNativeExpressAdView::dislike() {
    if (auto d = delegate_.lock()) d->nativeExpressAdViewDislike(*this);
}
