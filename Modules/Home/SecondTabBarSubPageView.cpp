#include "Home/SecondTabBarSubPageView.hpp"

#include "Backend/SecondTabBarViewModel.hpp"
#include "Common/ScreenMetrics.hpp"

SecondTabBarSubPageViewPtr SecondTabBarSubPageView::initWithFrame(const CGRect& frame,
                                                                  NSInteger subpageViewType,
                                                                  const std::string& listId,
                                                                  const UIViewControllerPtr& rootVC) {
    if (subpageViewType != kTypeStaticCategory && subpageViewType != kTypeAvatarCategory) return nullptr;
    auto page = std::make_shared<SecondTabBarSubPageView>(frame, subpageViewType, listId);
    page->rootVC = rootVC;
    return page;
}

SecondTabBarSubPageView::SecondTabBarSubPageView(const CGRect& frame, NSInteger subpageViewType,
                                                 std::string listId)
    : PagedWallpaperGridView(frame), subPageViewType(subpageViewType), listId(std::move(listId)) {}

void SecondTabBarSubPageView::fetchPage(int wantedPage, PageAnswer answer) {
    SecondTabBarViewModel::getStaticPaperDataListWithTypeId(listId, wantedPage, kPageSize, std::move(answer));
}

SecondTabBarSubPageView::FeedSettings SecondTabBarSubPageView::feedSettings() const {
    const PublicUserInfo& info = PublicUserInfo::getInfo();
    return {info.findlivepapergroupfeedpear, info.findlivepapergroupfeedtype,
            info.buald_livepapergroup_feedid, info.find_livepapergroup_sholwintwerval};
}

CGSize SecondTabBarSubPageView::itemSize() const {
    const CGFloat width = bounds().size.width;
    const CGFloat w = (width - 24 - 12) / 3;
    if (subPageViewType == kTypeAvatarCategory) return CGSizeMake(w, w);
    return CGSizeMake(w, w * 185 / 113 + (isTallScreen() ? 35 : 0));
}

void SecondTabBarSubPageView::configureItemCell(StaticPaperCollectionViewCell& cell, NSInteger index,
                                                const StaticPapersSuperModelPtr& item) {
    cell.cellIndex = index;
    cell.imgUrlStr = item ? item->sourceUrl : "";
    cell.isSecretPaper = item && item->secretFlag;
    cell.secretIndex = 0;
    cell.cellIV = nullptr;
}

void SecondTabBarSubPageView::fillItemContent(StaticPaperCollectionViewCell& cell, UIView& content, NSInteger,
                                              const StaticPapersSuperModelPtr& item) {
    cell.cellIV = addPicture(content, item ? item->smallUrl : "");
}

void SecondTabBarSubPageView::itemTapped(NSInteger index, const StaticPaperCollectionViewCellPtr& cell) {
    std::string url;
    bool secret = false;
    NSInteger secretIndex = 0;
    if (cell) {
        url = cell->imgUrlStr;
        secret = cell->isSecretPaper;
        secretIndex = cell->secretIndex;
    }
    if (!tapCellSelectedBlock) return;
    const CGSize size = itemSize();
    tapCellSelectedBlock(subPageViewType, index, url, secret, secretIndex, dataMuArr, page,
                         CGRectMake(0, 0, size.width, size.height), totalPageCount, cell);
}

void SecondTabBarSubPageView::pulledDown(CGFloat distance, CGFloat offsetY) {
    if (tapScrollToTop) tapScrollToTop(false, float(distance), float(offsetY));
}
