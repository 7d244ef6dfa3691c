/*
 * Builds a fresh banner view for each request, places it in the given container and starts the
 * load. Both delegate answers go out under one notification name, and the value under kKey tells
 * success from failure. An answer from a banner that a later request has replaced is dropped.
 */
#include "Advertising/QVAdmobBanner.hpp"

#include "Foundation/NSNotificationCenter.hpp"

std::shared_ptr<QVAdmobBanner> QVAdmobBanner::sharedInstance() {
    static std::shared_ptr<QVAdmobBanner> instance = std::make_shared<QVAdmobBanner>();
    return instance;
}

void QVAdmobBanner::loadAdmobBannerAdWithShowView(const UIViewPtr& showView, const UIViewControllerPtr& root,
                                                  const CGSize& size) {
    bannerView = std::make_shared<GADBannerView>(CGRectMake(0, 0, size.width, size.height));
    bannerView->delegate = weak_from_this();
    // Read at load time, so admobBannerViewIdStr has to be set before this method is called.
    bannerView->adUnitID = admobBannerViewIdStr;
    if (showView) showView->addSubview(bannerView);
    bannerView->rootViewController = root;
    bannerView->loadRequest(GADRequest::request());
}

void QVAdmobBanner::bannerViewDidReceiveAd(GADBannerView& view) {
    if (bannerView.get() != &view) return;
    if (isShowBannerViewWithAnimation) {
        view.setAlpha(0);
        // The animation holds its own reference, so the view outlives a replacement of bannerView
        // during the fade.
        auto target = bannerView;
        UIView::animateWithDuration(1.0, [target] { target->setAlpha(1); });
    }
    NSNotificationCenter::defaultCenter().postNotificationName(kNotification, this,
                                                               {{kKey, "adViewDidReceiveAd"}});
}

void QVAdmobBanner::bannerViewDidFailToReceiveAdWithError(GADBannerView& view, const NSError&) {
    if (bannerView.get() != &view) return;
    NSNotificationCenter::defaultCenter().postNotificationName(kNotification, this, {{kKey, "error"}});
}
