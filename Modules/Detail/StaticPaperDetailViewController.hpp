#pragma once
// The full-screen detail of static wallpapers and avatars: a thin screen around the static pager that
// picks its kind, hands it the presenter's list and origin codes, lays a bottom banner and runs the
// way back (zoom into the list cell, or pop when pushed).

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Advertising/QVBuadBanner.hpp"
#include "Detail/InteractionTranslationViewController.hpp"
#include "Detail/StaticPaperSubCollectionView.hpp"
#include "UIKit/UIImageView.hpp"

class StaticPaperDetailViewController;
using StaticPaperDetailViewControllerPtr = std::shared_ptr<StaticPaperDetailViewController>;

class StaticPaperDetailViewController : public InteractionTranslationViewController,
                                        public QVBuadBannerDelegate {
public:
    static constexpr const char* kPageName = "静态壁纸详情页";

    // Plain init, for a push without the zoom. initWithImgUrl<StaticPaperDetailViewController>(...) of
    // the base makes a screen for the zoom.
    static StaticPaperDetailViewControllerPtr init() {
        return std::make_shared<StaticPaperDetailViewController>();
    }

    // Set by the presenter before the view loads.
    BackFrameBlock tapBackToScrollCurrentIndex;
    int page = 0;
    int totalPageCount = 0;
    StaticPaperListPtr listDataMuArr;
    NSInteger tapCurrentIndex = 0;
    bool isAvatar = false;
    bool isCollect = false;
    std::string collectPreviewImgStr;
    NSInteger comingType = 0;
    NSInteger umengComingType = 0;
    // The presenter's own paging source, handed to the pager: its list id ("" = none) and page size
    // (0 = the pager's 12), or a block that loads a page itself.
    std::string listCategoryId;
    int listPageSize = 0;
    StaticPaperSubCollectionView::NextPageBlock nextPageBlock;

    UIImageViewPtr bgIV;
    StaticPaperSubCollectionViewPtr detailView;
    std::shared_ptr<QVBuadBanner> buadBanner;
    bool isRequestBannerSuccess = false;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    void QVBuadBannerDelegateRenderSuccessOrFail(bool success, float bannerHeight) override;
    void tapBackBtnActionInDetail();

private:
    void createUIInStaticPaperDetailVC();
    void requestBannerAd();
};
