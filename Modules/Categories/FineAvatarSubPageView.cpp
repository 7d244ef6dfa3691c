/*
 * Gives the paged grid what differs between wallpapers and avatars: the request, feed ad settings,
 * cell size and cell contents. isStaticSort picks the variant, while paging and the list itself
 * stay in the base class.
 */
#include "Categories/FineAvatarSubPageView.hpp"

#include "Backend/SecondTabBarViewModel.hpp"
#include "Common/SVProgressHUDCategory.hpp"
#include "Common/ScreenMetrics.hpp"

FineAvatarSubPageViewPtr FineAvatarSubPageView::initWithFrame(const CGRect& frame, const std::string& listId,
                                                              bool isStaticSort,
                                                              const UIViewControllerPtr& rootVC) {
    // The constructor does not take rootVC, so a page built without this factory has to be given
    // one separately.
    auto page = std::make_shared<FineAvatarSubPageView>(frame, listId, isStaticSort);
    page->rootVC = rootVC;
    return page;
}

FineAvatarSubPageView::FineAvatarSubPageView(const CGRect& frame, std::string listId, bool isStaticSort)
    : PagedWallpaperGridView(frame), listId(std::move(listId)), isStaticSort(isStaticSort) {}

void FineAvatarSubPageView::fetchPage(int wantedPage, PageAnswer answer) {
    // Both kinds use the same request and differ only in listId. The answer goes straight back to
    // the base class.
    SecondTabBarViewModel::getStaticPaperDataListWithTypeId(listId, wantedPage, kPageSize, std::move(answer));
}

FineAvatarSubPageView::FeedSettings FineAvatarSubPageView::feedSettings() const {
    const PublicUserInfo& info = PublicUserInfo::getInfo();
    // The values are matched by position, so both branches must keep the same order.
    if (isStaticSort)
        return {info.staticpapermorefeedpear, info.staticpapermorefeedtype, info.buald_staticpapermore_feedid,
                info.staticpapermore_sholwintwerval};
    return {info.avatarmorefeedpear, info.avatarmorefeedtype, info.buald_avatarmore_feedid,
            info.avatarmore_sholwintwerval};
}

CGSize FineAvatarSubPageView::itemSize() const {
    // At a width of 375 this gives (375 - 36) / 3 - 1 = 112. An avatar cell is 112 by 112, and a
    // wallpaper is 112 * 185 / 113, about 183 high, or 218 on a tall screen.
    const CGFloat w = (bounds().size.width - 24 - 12) / 3 - 1;
    if (!isStaticSort) return CGSizeMake(w, w);
    return CGSizeMake(w, w * 185 / 113 + (isTallScreen() ? 35 : 0));
}

void FineAvatarSubPageView::configureItemCell(StaticPaperCollectionViewCell& cell, NSInteger index,
                                              const StaticPapersSuperModelPtr& item) {
    // itemTapped reads these values back from the cell. Each is written even for a null item, so a
    // reused cell keeps nothing from its former one.
    cell.cellIndex = index;
    cell.imgUrlStr = item ? item->sourceUrl : "";
    cell.isSecretPaper = item && item->secretFlag;
    cell.secretIndex = 0;
}

void FineAvatarSubPageView::fillItemContent(StaticPaperCollectionViewCell& cell, UIView& content, NSInteger,
                                            const StaticPapersSuperModelPtr& item) {
    // The grid shows the small image, while a tap passes on the sourceUrl stored in the cell.
    cell.cellIV = addPicture(content, item ? item->smallUrl : "");
}

void FineAvatarSubPageView::itemTapped(NSInteger index, const StaticPaperCollectionViewCellPtr& cell) {
    if (!tapCellSelectedBlock) return;
    // A tapped item may have no cell on screen. The size then comes from itemSize(), with an empty
    // address and no secret flag.
    const CGSize size = cell ? cell->frame().size : itemSize();
    tapCellSelectedBlock(index, page, totalPageCount, dataMuArr, cell ? cell->imgUrlStr : "", cell,
                         cell && cell->isSecretPaper, size.width, size.height, cell ? cell->secretIndex : 0);
}

void FineAvatarSubPageView::listEndReached() {
    PagedWallpaperGridView::listEndReached();
    SVProgressHUDCategory::SVProgressHUDShowRoundRectMsg(kEndToast, nullptr);
}
