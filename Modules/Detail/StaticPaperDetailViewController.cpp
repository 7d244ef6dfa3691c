/*
 * Shows a full-screen pager of static pictures or avatars, with an optional banner at the bottom
 * and a way back to the list it was opened from. Loading builds the pager from the values the
 * opener set on the controller, then asks for the banner; the banner's answer arrives later and
 * places it over the pager. Going back either pops the navigation stack or hands the current
 * picture and its target frame to the base class for the return transition.
 */
#include "Detail/StaticPaperDetailViewController.hpp"

#include "Backend/PublicUserInfo.hpp"
#include "Common/QVAnalysisMgr.hpp"
#include "Common/ScreenMetrics.hpp"
#include "Foundation/WeakSelf.hpp"
#include "UIKit/UIImageViewWebImage.hpp"
#include "UIKit/UINavigationController.hpp"
#include "UIKit/UIScreen.hpp"

void StaticPaperDetailViewController::viewDidLoad() {
    InteractionTranslationViewController::viewDidLoad();
    if (isCollect) {
        // The backdrop is added before the pager, so it lies beneath it; clipping cuts off what
        // aspect-fill pushes beyond the edges.
        bgIV = std::make_shared<UIImageView>(view()->bounds());
        bgIV->setContentMode(UIViewContentMode::ScaleAspectFill);
        bgIV->setClipsToBounds(true);
        view()->addSubview(bgIV);
        WebImage::setImage(*bgIV, collectPreviewImgStr);
    } else {
        view()->setBackgroundColor(UIColor::whiteColor());
    }
    createUIInStaticPaperDetailVC();
    // Must follow the pager's creation, because the banner's container is kept on detailView,
    // which is used there without a null check.
    requestBannerAd();
}

void StaticPaperDetailViewController::createUIInStaticPaperDetailVC() {
    detailView = StaticPaperSubCollectionView::initWithFrame(
        view()->bounds(),
        isAvatar ? StaticPaperSubCollectionView::kSubTypeAvatarPager
                 : StaticPaperSubCollectionView::kSubTypeStaticPager,
        shared_from_this());
    // The pager knows only these origins; any other code leaves its default.
    if (comingType >= 0 && comingType <= 2) detailView->comingType = comingType;
    if (umengComingType >= 0 && umengComingType <= 7) detailView->umengComingType = umengComingType;
    // The list and paging values are handed over before the pager's interface is built, and the
    // scroll to the tapped index comes only after that.
    detailView->page = page;
    detailView->totalPageCount = totalPageCount;
    detailView->listDataMuArr = listDataMuArr;
    detailView->listCategoryId = listCategoryId;
    detailView->listPageSize = listPageSize;
    detailView->nextPageBlock = nextPageBlock;
    detailView->createUIInStaticPaperSubViewWithRefresh();
    detailView->createOperateBackBtn();
    detailView->scrollToSpecifyPositionWithCurrentIndex(tapCurrentIndex);
    view()->addSubview(detailView);

    auto weak = weakOf(this);
    // The controller owns the pager and, through it, the button, so a strong capture here would
    // close a cycle and keep the screen alive after it is left.
    detailView->backBtn->addTarget(
        [weak](UIControl&) {
            if (auto self = weak.lock()) self->tapBackBtnActionInDetail();
        },
        UIControlEventTouchUpInside);
}

void StaticPaperDetailViewController::requestBannerAd() {
    const auto& info = PublicUserInfo::getInfo();
    if (!info.staticpaperdetailbottombannerpear) return;
    auto self = sharedOf(this);
    if (!buadBanner) {
        buadBanner = std::make_shared<QVBuadBanner>();
        buadBanner->setDelegate(self);
    }
    // The container is held by the pager but added to the controller's view, above the pager. It
    // gets its frame only once the banner's height is known.
    if (!detailView->bannerContentV) {
        detailView->bannerContentV = std::make_shared<UIView>();
        view()->addSubview(detailView->bannerContentV);
    }
    buadBanner->qvBuadRequestBannerAdWithBannerId(info.buald_paperdetailbottom_bannerid, self, CGSizeZero,
                                                  detailView->bannerContentV);
}

void StaticPaperDetailViewController::QVBuadBannerDelegateRenderSuccessOrFail(bool success,
                                                                              float bannerHeight) {
    // Only the first successful render is laid out; failures and later successes leave the screen
    // as it is.
    if (!success || isRequestBannerSuccess || !detailView || !detailView->bannerContentV) return;
    isRequestBannerSuccess = true;
    const CGRect area = view()->bounds();
    const CGFloat bottom =
        area.size.height - (isTallScreen() ? StaticPaperSubCollectionView::kTallBannerBottom : 0);
    // On a view 800 high with a banner of 60, the top is at 740; a tall screen moves it up by
    // kTallBannerBottom as well.
    detailView->bannerContentV->setFrame(CGRectMake(0, bottom - bannerHeight, area.size.width, bannerHeight));
    buadBanner->qvShowBuadBannerView(detailView->bannerContentV);
    detailView->paperGetBannerWithBannerMaxHeight(bannerHeight);
}

void StaticPaperDetailViewController::tapBackBtnActionInDetail() {
    // A pushed screen just pops, and one without a pager is dismissed plainly; the frame-based
    // return below needs the pager.
    if (auto navigation = navigationController()) {
        navigation->popViewControllerAnimated(true);
        return;
    }
    if (!detailView) {
        dismissViewControllerAnimated(true);
        return;
    }
    detailView->setcollectionViewHidden();
    // The base asks the list once more while the cell is off screen, then falls back to the opening frame.
    const CGRect frame = backFrameFromBlock(tapBackToScrollCurrentIndex, detailView->scrollCurrentIndex);
    superVCTapBackActionWithImgUrl(detailView->backStaticpaperVisitUrl(), frame);
}

void StaticPaperDetailViewController::viewWillAppear(bool animated) {
    InteractionTranslationViewController::viewWillAppear(animated);
    if (auto navigation = navigationController()) navigation->setNavigationBarHidden(true, animated);
    QVAnalysisMgr::logBeginViewName(kPageName);
}

void StaticPaperDetailViewController::viewWillDisappear(bool animated) {
    // The end is logged under the same kPageName as the begin in viewWillAppear, so the two calls
    // must stay paired.
    InteractionTranslationViewController::viewWillDisappear(animated);
    QVAnalysisMgr::logEndViewName(kPageName);
}
