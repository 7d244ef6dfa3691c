/*
 * Fills in a paged three-column wallpaper grid for one fixed static list. The factory starts the
 * first request and the feed ads; the inherited grid then calls the overrides here for pages,
 * sizes, cell content and taps. When the first page brings no items, a placeholder takes the
 * grid's place, and its refresh button goes back to requestNetData.
 */
#include "Categories/FirstTabBarSubStaticPageView.hpp"

#include "Backend/FirstTabBarViewModel.hpp"
#include "Common/ScreenMetrics.hpp"

// rootVC is set before either request starts. The requests sit here and not in a constructor
// because weakOf(this), used by the placeholder, needs an object that a shared_ptr already holds.
FirstTabBarSubStaticPageViewPtr FirstTabBarSubStaticPageView::initWithFrame(
    const CGRect& frame, const UIViewControllerPtr& rootVC) {
    auto page = std::make_shared<FirstTabBarSubStaticPageView>(frame);
    page->rootVC = rootVC;
    page->requestNetData();
    page->loadBuadFeedData();
    return page;
}

void FirstTabBarSubStaticPageView::fetchPage(int wantedPage, PageAnswer answer) {
    FirstTabBarViewModel::getStaticPaperDataListWithTypeId(kListType, wantedPage, kPageSize,
                                                           std::move(answer));
}

FirstTabBarSubStaticPageView::FeedSettings FirstTabBarSubStaticPageView::feedSettings() const {
    const PublicUserInfo& info = PublicUserInfo::getInfo();
    return {info.searchresultfeedpear, info.searchresultfeedtype, info.buad_homepageitem_feedId,
            info.staticpaper_listbuadFeed_interval};
}

CGSize FirstTabBarSubStaticPageView::itemSize() const {
    const CGFloat w = (bounds().size.width - 24 - 12) / 3;
    // Multiplying by 185 before dividing by 113 keeps this in floating point; 185 / 113 alone
    // would be integer 1. At a width of 375, w is 113 and the height 185, or 220 on a tall screen.
    return CGSizeMake(w, w * 185 / 113 + (isTallScreen() ? 35 : 0));
}

CGRect FirstTabBarSubStaticPageView::gridFrame() const {
    // Down to the tab bar.
    const CGSize size = bounds().size;
    // A height of 667 leaves 618 on a short screen; the max keeps a view lower than the tab bar
    // from getting a negative height.
    return CGRectMake(0, 0, size.width, std::max<CGFloat>(0, size.height - (isTallScreen() ? 83 : 49)));
}

void FirstTabBarSubStaticPageView::configureItemCell(StaticPaperCollectionViewCell& cell, NSInteger index,
                                                     const StaticPapersSuperModelPtr& item) {
    cell.setBackgroundColor(UIColor::clearColor());
    cell.cellIndex = index;
    cell.imgUrlStr = item ? item->smallUrl : "";
    cell.isSecretPaper = item && item->secretFlag;
}

void FirstTabBarSubStaticPageView::fillItemContent(StaticPaperCollectionViewCell& cell, UIView& content,
                                                   NSInteger, const StaticPapersSuperModelPtr& item) {
    cell.cellIV = addPicture(content, item ? item->sourceUrl : "");
}

void FirstTabBarSubStaticPageView::itemTapped(NSInteger index, const StaticPaperCollectionViewCellPtr& cell) {
    if (!tapCellSelectedBlock) return;
    tapCellSelectedBlock(index, cell && cell->isSecretPaper, cell ? cell->secretIndex : 0, page,
                         totalPageCount, dataMuArr, CGRectZero);
}

void FirstTabBarSubStaticPageView::createNullViewWithIsShow(bool isShow) {
    if (!isShow) {
        if (nullView) nullView->setHidden(true);
        return;
    }
    // The placeholder is built on the first show and reused later, so hiding it before then
    // creates nothing.
    if (!nullView) {
        nullView = NullCustomizeView::initWithFrame(bounds());
        // The page owns the placeholder, which holds this block; a strong capture would keep both
        // alive forever.
        auto weak = weakOf(this);
        nullView->setTapRefreshBtnBlock([weak](bool) {
            if (auto self = weak.lock()) self->requestNetData();
        });
    }
    nullView->setHidden(false);
    addSubview(nullView);
}
