// The live detail's bottom banner: requested when the configuration switches it on, placed once at
// the bottom of the screen, and every page's operation bar lifted above it.

#include "Detail/PhotoDetailViewController.hpp"

#include "Backend/PublicUserInfo.hpp"
#include "Detail/PhotoDetailViewControllerSupport.hpp"
#include "Foundation/WeakSelf.hpp"
#include "UIKit/UIScreen.hpp"

// MARK: - Banner

void PhotoDetailViewController::requestBannerAd() {
    const auto& info = PublicUserInfo::getInfo();
    if (!info.livepaperdetailbottombannerpear) return;
    if (!buadBanner) {
        buadBanner = std::make_shared<QVBuadBanner>();
        buadBanner->setDelegate(sharedOf(this));
        bannerContentV = std::make_shared<UIView>(CGRectZero);
        view()->addSubview(bannerContentV);
    }
    bannerHeight = 0;
    buadBanner->qvBuadRequestBannerAdWithBannerId(info.buald_paperdetailbottom_bannerid, shared_from_this(),
                                                  CGSizeZero, bannerContentV);
}

void PhotoDetailViewController::QVBuadBannerDelegateRenderSuccessOrFail(bool success, float height) {
    if (!success || isRequestBannerSuccess || !bannerContentV) return;
    isRequestBannerSuccess = true;
    bannerHeight = height;
    const CGFloat H = UIScreen::mainScreen().bounds().size.height;
    const CGFloat bottom = isTallScreen() ? 34 : 0;
    bannerContentV->setFrame({{0, H - bottom - height}, {view()->bounds().size.width, height}});
    buadBanner->qvShowBuadBannerView(bannerContentV);
    reloadPager();
}

void PhotoDetailViewController::loadAdInScrollNum() {}
