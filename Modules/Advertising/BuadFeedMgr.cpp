/*
 * Requests a batch of three ad views, renders them and collects the rendered ones in two lists:
 * expressAdViews counts the batch and serves as the refill source, useExpressAdViews is what cells
 * draw from. Cells that ask too early are noted in reloadIndexpaths and handed to the delegate
 * when the batch is complete. The delegate and the root controller are held weakly, so both may
 * vanish between request and answer.
 */
#include "Advertising/BuadFeedMgr.hpp"

#include <algorithm>

#include "Advertising/FeedAdPlacement.hpp"
#include "Common/QVAnalysisMgr.hpp"

void BuadFeedMgr::loadQVBuadFeedAdWithFeedId(const std::string& feedId, const UIViewControllerPtr& root,
                                             float width,
                                             const std::shared_ptr<BuadFeedMgrDelegate>& delegateObserver) {
    QVAnalysisMgr::qvUmengClickEvent(kEvent, "请求次数");
    delegate = delegateObserver;
    feedViewWidth = width;
    rootVC = root;
    BUAdSlot slot;
    slot.ID = feedId;
    slot.AdType = 5;
    slot.position = 3;
    slot.imgSizePreset = 9;
    // A loader made earlier is reused as it is, keeping the slot of its first request.
    if (!nativeExpressAdManager)
        nativeExpressAdManager = BUNativeExpressAdManager::initWithSlot(slot, CGSizeMake(width, 0));
    // Set on every request because a reused loader still has the width of its first one.
    nativeExpressAdManager->adSize = CGSizeMake(width, 0);
    nativeExpressAdManager->delegate = weak_from_this();
    // Must equal the number passed to the load below: nativeExpressAdViewRenderSuccess compares
    // against it to recognise a complete batch.
    requestExpressAdViewCount = 3;
    nativeExpressAdManager->loadAdDataWithCount(3);
}

float BuadFeedMgr::getBuadNativeExpressViewsFirstObjectAdViewHeight() const {
    // Gives the height of the most recently rendered view, or 0 before any has rendered, so
    // callers need no separate check for the empty case.
    return expressAdViewHeightMuArr.empty() ? 0 : expressAdViewHeightMuArr.back();
}

bool BuadFeedMgr::showBuadFeedAdWithContentView(const UIViewPtr& contentView,
                                                const std::optional<NSIndexPath>& indexPath) {
    feedContentV = contentView;
    if (indexPath) {
        // Keeps the three newest positions: after items 2, 10 and 18, item 26 pushes out 2. The
        // newest one is what a dislike reports.
        if (indexpathMuArr.size() >= 3) indexpathMuArr.erase(indexpathMuArr.begin());
        indexpathMuArr.push_back(*indexPath);
    }
    if (expressAdViews.empty()) {
        // No view has rendered yet, so the position is noted once, however often the cell asks,
        // for the reload after the batch completes.
        if (indexPath &&
            std::find(reloadIndexpaths.begin(), reloadIndexpaths.end(), *indexPath) == reloadIndexpaths.end())
            reloadIndexpaths.push_back(*indexPath);
        return false;
    }
    // Picking does not remove the view from the list, so the same view can serve a later cell.
    // Without an index path the choice starts from item 0.
    auto view = FeedAdPlacement::pick(useExpressAdViews, indexPath ? indexPath->item : 0, contentView);
    if (!view) return false;
    FeedAdPlacement::place(view, contentView, feedViewWidth);
    return true;
}

void BuadFeedMgr::showLastIndexObject() {
    if (!feedContentV || expressAdViews.empty() || useExpressAdViews.empty()) return;
    auto view = useExpressAdViews.back();
    FeedAdPlacement::place(view, feedContentV, feedViewWidth);
    // Works from the back and refills when empty: with A, B and C it places C, B, A and then C
    // again. The view is copied out first because pop_back() drops the list's reference.
    useExpressAdViews.pop_back();
    if (useExpressAdViews.empty()) useExpressAdViews = expressAdViews;
}

void BuadFeedMgr::nativeExpressAdSuccessToLoad(BUNativeExpressAdManager& manager,
                                               const std::vector<BUNativeExpressAdViewPtr>& views) {
    if (nativeExpressAdManager.get() != &manager) return;
    // The completeness check uses the size of this list, so it must start empty for each batch.
    expressAdViews.clear();
    auto root = rootVC.lock();
    for (const auto& view : views) {
        view->setRootViewController(root);
        view->render();
    }
}

void BuadFeedMgr::nativeExpressAdFailToLoad(BUNativeExpressAdManager& manager, const NSError&) {
    if (nativeExpressAdManager.get() != &manager) return;
    QVAnalysisMgr::qvUmengClickEvent(kEvent, "请求失败次数");
    if (auto d = delegate.lock()) d->buadFeedMgrDelegateAdFailToLoadOrRenderFail(true);
}

void BuadFeedMgr::nativeExpressAdViewRenderSuccess(BUNativeExpressAdView& view) {
    // Takes shared ownership from the view itself, since the callback passes only a reference and
    // the lists must keep the view alive.
    auto shared = std::static_pointer_cast<UIView>(view.shared_from_this());
    expressAdViewHeightMuArr.push_back(float(view.frame().size.height));
    expressAdViews.push_back(shared);
    useExpressAdViews.push_back(shared);
    // Equality makes the report fire once, on the third success, and not for the first two.
    if (long(expressAdViews.size()) == requestExpressAdViewCount) {
        QVAnalysisMgr::qvUmengClickEvent(kEvent, "请求成功次数");
        // Copied and cleared before the delegate is called, so positions noted during that call
        // belong to the next round and are not lost.
        auto handed = reloadIndexpaths;
        reloadIndexpaths.clear();
        auto keep = shared_from_this();
        if (auto d = delegate.lock())
            d->buadFeedMgrDelegateAdViewRenderSuccessIsReloadSectionItem(isSectionItemReload, handed);
    }
}

void BuadFeedMgr::nativeExpressAdViewRenderFail(BUNativeExpressAdView&, const NSError&) {
    // A view that fails is not added to the lists, so it does not count towards the complete
    // batch.
    QVAnalysisMgr::qvUmengClickEvent(kEvent, "渲染失败次数");
    if (auto d = delegate.lock()) d->buadFeedMgrDelegateAdFailToLoadOrRenderFail(false);
}

void BuadFeedMgr::nativeExpressAdViewWillShow(BUNativeExpressAdView&) {
    QVAnalysisMgr::qvUmengClickEvent(kEvent, "有效展示次数");
}

void BuadFeedMgr::nativeExpressAdViewDislike(BUNativeExpressAdView&) {
    if (indexpathMuArr.empty()) return;
    if (auto d = delegate.lock()) d->buadFeedMgrDelegateDislikeCurrentIndexpath(indexpathMuArr.back());
}
