/*
 * Creates one banner view on the first request and reloads that same view on later ones. Callbacks
 * are accepted only from this view; a rendered height is stored for the run and in the user
 * defaults before observers and then the delegate are told. A failed load is announced by
 * notification alone, while render results reach the delegate too.
 */
#include "Advertising/QVBuadBanner.hpp"

#include "Advertising/AdvertisingSupport.hpp"
#include "Foundation/BuildSettings.hpp"
#include "Foundation/NSNotificationCenter.hpp"
#include "Foundation/NSUserDefaults.hpp"
#include "UIKit/UIScreen.hpp"

namespace {
// Shared by every manager in the process, so a screen can read a height that another screen's
// banner produced.
float gLastHeight = 0;
}

float QVBuadBanner::lastBannerHeight() {
    return gLastHeight;
}

void QVBuadBanner::qvBuadRequestBannerAdWithBannerId(const std::string& bannerId,
                                                     const UIViewControllerPtr& rootVC, const CGSize&,
                                                     const UIViewPtr& bannerContentV) {
    contentV = bannerContentV;
    // The slot ID, root controller and size are fixed here; a later request with other values
    // reloads the banner with the first ones.
    if (!bannerView) {
        const CGFloat width = UIScreen::mainScreen().bounds().size.width;
        // Keeps a 600 to 90 shape across the screen: a width of 375 gives a height of 56.25.
        const CGFloat height = width / 600 * 90;
        const std::string slot =
            AdvertisingSupport::isTestBuild() ? BuildSettings::string("testBannerSlotId") : bannerId;
        bannerView = BUNativeExpressBannerView::initWithSlotID(slot, rootVC, CGSizeMake(width, height), 30);
        bannerView->supportDeepLink = true;
        bannerView->setFrame(CGRectMake(0, 0, width, height));
        bannerView->delegate = weak_from_this();
    }
    bannerView->loadAdData();
}

void QVBuadBanner::qvShowBuadBannerView(const UIViewPtr& contentView) {
    contentV = contentView;
    // Before the first request there is no banner, so only the container is remembered.
    if (bannerView && contentV) contentV->addSubview(bannerView);
}

void QVBuadBanner::nativeExpressBannerAdViewDidLoadFailWithError(View& view, const NSError&) {
    if (bannerView.get() != &view) return;
    NSNotificationCenter::defaultCenter().postNotificationName(kNotificationError, this);
}

void QVBuadBanner::nativeExpressBannerAdViewRenderSuccess(View& view) {
    if (bannerView.get() != &view) return;
    const float height = float(view.frame().size.height);
    // Stored before the reports, so lastBannerHeight() already gives the new value to whoever is
    // told.
    gLastHeight = height;
    NSUserDefaults::standardUserDefaults().setFloat(height, kHeightKey);
    NSUserDefaults::standardUserDefaults().synchronize();
    // Holds the manager through both reports, since an observer may release it before the delegate
    // is read.
    auto keep = shared_from_this();
    NSNotificationCenter::defaultCenter().postNotificationName(kNotificationRenderSuccess, this);
    if (auto d = delegate.lock()) d->QVBuadBannerDelegateRenderSuccessOrFail(true, height);
}

void QVBuadBanner::nativeExpressBannerAdViewRenderFail(View& view, const NSError&) {
    if (bannerView.get() != &view) return;
    auto keep = shared_from_this();
    NSNotificationCenter::defaultCenter().postNotificationName(kNotificationError, this);
    if (auto d = delegate.lock()) d->QVBuadBannerDelegateRenderSuccessOrFail(false, 0);
}
