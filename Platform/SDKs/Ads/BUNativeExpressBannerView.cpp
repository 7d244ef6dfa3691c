/*
 * Runs a banner slot from load to repeated rendering. loadAdData asks AdScenario for an outcome
 * and schedules the answer; a good answer leads to render, which resizes the view, swaps in a
 * placeholder and schedules itself again. Delayed steps hold the view weakly and carry the load
 * number they began with, so they stop once the view is gone or a newer load has started.
 */
#include "SDKs/Ads/BUNativeExpressBannerView.hpp"

#include "Foundation/WeakSelf.hpp"
#include "SDKs/Ads/AdPlaceholderView.hpp"
#include "SDKs/Ads/AdPlayback.hpp"

BUNativeExpressBannerViewPtr BUNativeExpressBannerView::initWithSlotID(
    const std::string& slotID, const UIViewControllerPtr& rootViewController, const CGSize& adSize,
    long interval) {
    AdSDKLog::record("BUNativeExpressBannerView.init " + slotID);
    auto view = std::make_shared<BUNativeExpressBannerView>(slotID, adSize, interval);
    view->rootViewController = rootViewController;
    return view;
}

void BUNativeExpressBannerView::loadAdData() {
    AdSDKLog::record("BUNativeExpressBannerView.loadAdData " + slotID_);
    outcome_ = AdScenario::outcomeFor("pangle", slotID_);
    // Raised before the Silent check, so even a load that never answers cancels its predecessor:
    // after a second call load_ is 2, and the timer holding 1 returns without reporting.
    const unsigned long load = ++load_;
    if (outcome_.kind == AdOutcomeKind::Silent) return;
    auto weak = weakOf(this);
    adAfter(outcome_.delay, [weak, load] {
        auto self = weak.lock();
        if (!self || load != self->load_) return;
        auto d = self->delegate.lock();
        const auto kind = self->outcome_.kind;
        if (kind == AdOutcomeKind::NoFill || kind == AdOutcomeKind::LoadError) {
            if (d)
                d->nativeExpressBannerAdViewDidLoadFailWithError(
                    *self, NSError(AdSDKErrorDomain, AdSDKErrorLoad, "load failed"));
            return;
        }
        if (d) d->nativeExpressBannerAdViewDidLoad(*self);
        // DidLoad may call loadAdData again; that raises load_, and this render then stops at its
        // own check.
        adAfter(0, [weak, load] {
            if (auto self = weak.lock()) self->render(load);
        });
    });
}

void BUNativeExpressBannerView::render(unsigned long load) {
    if (load != load_) return;
    auto d = delegate.lock();
    if (outcome_.kind != AdOutcomeKind::Fill) {
        if (d)
            d->nativeExpressBannerAdViewRenderFail(
                *this, NSError(AdSDKErrorDomain, AdSDKErrorRender, "render failed"));
        return;
    }
    // An outcome height above 0 replaces the requested one: for an adSize of 320 by 50, outcome
    // height 90 gives 320 by 90, and 0 gives 320 by 50.
    const CGFloat height = outcome_.height > 0 ? outcome_.height : adSize_.height;
    CGRect f = frame();
    f.size = CGSizeMake(adSize_.width, height);
    setFrame(f);
    // Walks a copy of the list, because removing a subview changes the original. The frame is set
    // beforehand so that the new placeholder takes the final bounds.
    for (const auto& sub : std::vector<UIViewPtr>(subviews())) sub->removeFromSuperview();
    addSubview(AdPlaceholderView::make(bounds(), "Pangle", slotID_, false));
    if (d) d->nativeExpressBannerAdViewRenderSuccess(*this);
    if (interval_ > 0) {
        auto weak = weakOf(this);
        // With an interval of 30 the next render comes 30 seconds later under the same load
        // number. A failed render returns earlier and so ends the cycle.
        adAfter(double(interval_), [weak, load] {
            if (auto self = weak.lock()) self->render(load);
        });
    }
}
