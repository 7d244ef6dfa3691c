/*
 * Requests three ads, renders each one when the load succeeds and collects the views as their
 * renders finish. The third success posts the notification that they are ready, after which a view
 * can be shown by index. Showing moves one view into a container, and shown_ remembers it so that
 * the next call can take it out again.
 */
#include "Advertising/QVBuadDrawVideoFeed.hpp"

#include "Advertising/AdvertisingSupport.hpp"
#include "Foundation/BuildSettings.hpp"
#include "Foundation/NSNotificationCenter.hpp"

void QVBuadDrawVideoFeed::loadDrawVideoFeedWithDrawId(const std::string& drawId, const CGSize& size,
                                                      const UIViewControllerPtr& root) {
    rootVC = root;
    drawSize = size;
    BUAdSlot slot;
    slot.ID = AdvertisingSupport::isTestBuild() ? BuildSettings::string("testDrawFeedSlotId") : drawId;
    slot.AdType = 9;
    slot.isOriginAd = true;
    slot.position = 1;
    slot.imgSizePreset = 14;
    slot.isSupportDeepLink = true;
    nativeExpressAdManager = BUNativeExpressAdManager::initWithSlot(slot, size);
    nativeExpressAdManager->adSize = size;
    nativeExpressAdManager->delegate = weak_from_this();
    nativeExpressAdManager->loadAdDataWithCount(3);
}

void QVBuadDrawVideoFeed::showDrawVideoFeedWithRandIndex(unsigned long index, const UIViewPtr& contentView) {
    randIndex = index;
    feedContainView = contentView;
    // The index and container are recorded even when nothing can be shown. With three rendered
    // views the valid indexes are 0 to 2, and 3 returns here.
    if (expressAdViews_.empty() || !feedContainView || randIndex >= expressAdViews_.size()) return;
    // The previous view is removed only while it still sits in this container; one that has been
    // moved elsewhere is left alone.
    if (auto previous = shown_.lock(); previous && previous->superviewPtr() == feedContainView.get())
        previous->removeFromSuperview();
    auto view = expressAdViews_[randIndex];
    view->setFrame(CGRectMake(0, 0, drawSize.width, drawSize.height));
    feedContainView->addSubview(view);
    shown_ = view;
}

void QVBuadDrawVideoFeed::nativeExpressAdSuccessToLoad(BUNativeExpressAdManager& manager,
                                                       const std::vector<BUNativeExpressAdViewPtr>& views) {
    if (nativeExpressAdManager.get() != &manager) return;
    // Emptied before any render starts, because each success appends to the list and the ready
    // count must begin at zero.
    expressAdViews_.clear();
    auto root = rootVC.lock();
    for (const auto& view : views) {
        view->setRootViewController(root);
        view->render();
    }
}

void QVBuadDrawVideoFeed::nativeExpressAdFailToLoad(BUNativeExpressAdManager& manager, const NSError&) {
    if (nativeExpressAdManager.get() != &manager) return;
    NSNotificationCenter::defaultCenter().postNotificationName(kNotificationError, this);
}

void QVBuadDrawVideoFeed::nativeExpressAdViewRenderSuccess(BUNativeExpressAdView& view) {
    // Views are stored in the order their renders finish, which may differ from the order in which
    // they were loaded.
    expressAdViews_.push_back(std::static_pointer_cast<UIView>(view.shared_from_this()));
    // Matches the count of 3 asked for in the load. With two successes and one failure the size
    // stays at 2, and only the error is announced.
    if (expressAdViews_.size() == 3)
        NSNotificationCenter::defaultCenter().postNotificationName(kNotificationRenderSuccess, this);
}

void QVBuadDrawVideoFeed::nativeExpressAdViewRenderFail(BUNativeExpressAdView&, const NSError&) {
    NSNotificationCenter::defaultCenter().postNotificationName(kNotificationError, this);
}
