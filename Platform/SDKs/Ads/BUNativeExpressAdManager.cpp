/*
 * Loads a batch of ad views for a slot and lets each render itself and report to a delegate. The
 * manager looks up the scenario's outcome once per load and gives every view a copy, which later
 * decides how that view renders. A view reports that it will show once it is both rendered and in
 * a window, whichever comes first.
 */
#include "SDKs/Ads/BUNativeExpressAdManager.hpp"

#include "Foundation/WeakSelf.hpp"
#include "SDKs/Ads/AdLoad.hpp"

BUNativeExpressAdManagerPtr BUNativeExpressAdManager::initWithSlot(const BUAdSlot& slot,
                                                                   const CGSize& adSize) {
    AdSDKLog::record("BUNativeExpressAdManager.init " + slot.ID);
    return std::make_shared<BUNativeExpressAdManager>(slot, adSize);
}

void BUNativeExpressAdManager::loadAdDataWithCount(long count) {
    AdSDKLog::record("BUNativeExpressAdManager.loadAdDataWithCount " + slot_.ID + " " +
                     std::to_string(count));
    const auto outcome = AdScenario::outcomeFor("pangle", slot_.ID);
    using Manager = BUNativeExpressAdManager;
    adLoad<Manager>(shared_from_this(), outcome,
                    {.loadFailed =
                         [](Manager& manager, AdOutcomeKind) {
                             if (auto d = manager.delegate.lock())
                                 d->nativeExpressAdFailToLoad(
                                     manager, NSError(AdSDKErrorDomain, AdSDKErrorLoad, "load failed"));
                         },
                     .loaded =
                         [outcome, count](Manager& manager) {
                             std::vector<BUNativeExpressAdViewPtr> views;
                             // Read when the load answers, not when it was requested, so a change
                             // to adSize in between takes effect. With no height from either the
                             // size or the scenario, three cards get 250, 260 and 270.
                             const CGFloat height =
                                 manager.adSize.height > 0 ? manager.adSize.height : kDefaultCardHeight;
                             // A count of zero or less makes no views, and the delegate is still
                             // told of success with an empty list.
                             for (long i = 0; i < count; ++i) {
                                 // A scenario "height" sets the first card's; the others grow by 10 points
                                 // each.
                                 const CGFloat h = (outcome.height > 0 ? outcome.height : height) + 10 * i;
                                 auto view = std::make_shared<BUNativeExpressAdView>(
                                     manager.slot_.ID, CGRectMake(0, 0, manager.adSize.width, h), outcome, i);
                                 // Taken at load time, so giving the manager another delegate
                                 // later does not redirect views already made.
                                 view->delegate_ = manager.delegate;
                                 views.push_back(view);
                             }
                             // Replaces the views of the previous load, releasing those that
                             // nobody else holds.
                             manager.loaded_ = views;
                             if (auto d = manager.delegate.lock())
                                 d->nativeExpressAdSuccessToLoad(manager, views);
                             return false;
                         }});
}

void BUNativeExpressAdView::render() {
    AdSDKLog::record("BUNativeExpressAdView.render " + std::to_string(index_));
    adRenderCard<BUNativeExpressAdView>(
        sharedOf(this), index_, outcome_.kind, "Pangle", slotID_,
        [](BUNativeExpressAdView& view) {
            if (auto d = view.delegate_.lock()) d->nativeExpressAdViewRenderFail(view, adRenderError());
        },
        [](BUNativeExpressAdView& view, const AdPlaceholderViewPtr& card) {
            // Loops over a copy because removing a subview changes the view's own list. Clearing
            // first means a second render replaces the card and does not stack another on top.
            for (const auto& sub : std::vector<UIViewPtr>(view.subviews())) sub->removeFromSuperview();
            view.addSubview(card);
            // Set before the delegate hears of success, because the delegate may put the view in a
            // window at once and didMoveToWindow ignores unrendered views.
            view.rendered_ = true;
            if (auto d = view.delegate_.lock()) d->nativeExpressAdViewRenderSuccess(view);
            // Called by hand for a view that was in its window before rendering, since no further
            // move would trigger the report.
            view.didMoveToWindow();
        },
        [](BUNativeExpressAdView& view) { view.dislike(); });
}

void BUNativeExpressAdView::didMoveToWindow() {
    if (shownReported_ || !rendered_ || !window()) return;
    // Set before the delegate call, so a move between windows, even one made during that call,
    // does not report again.
    shownReported_ = true;
    if (auto d = delegate_.lock()) d->nativeExpressAdViewWillShow(*this);
}

// Only tells the delegate; the view stays in its superview until someone removes it.
void BUNativeExpressAdView::dislike() {
    if (auto d = delegate_.lock()) d->nativeExpressAdViewDislike(*this);
}
