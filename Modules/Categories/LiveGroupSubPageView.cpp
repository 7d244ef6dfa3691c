/*
 * Supplies one live sort's content to the inherited paged grid: requests by listId, cell size,
 * cell layers and taps. The factory asks for nothing, so the owning screen must set the blocks and
 * start loading with extensionRequetNetData. Secret state is worked out when a cell is configured,
 * then read by the cover and handed on with the tap, so configuring has to come before filling.
 */
#include "Categories/LiveGroupSubPageView.hpp"

#include "Backend/FirstTabBarViewModel.hpp"
#include "Common/SVProgressHUDCategory.hpp"
#include "Common/ScreenMetrics.hpp"
#include "Detail/PhotoDetailCustomView.hpp"
#include "Graphics/UIImage.hpp"
#include "UIKit/UIImageView.hpp"

LiveGroupSubPageViewPtr LiveGroupSubPageView::initWithFrame(const CGRect& frame, const std::string& listId,
                                                            const UIViewControllerPtr& rootVC) {
    auto page = std::make_shared<LiveGroupSubPageView>(frame, listId);
    page->rootVC = rootVC;
    return page;
}

LiveGroupSubPageView::LiveGroupSubPageView(const CGRect& frame, std::string listId)
    : PagedWallpaperGridView(frame), listId(std::move(listId)) {}

// Each request carries listId, so pages of different sorts share this class without sharing a
// list.
void LiveGroupSubPageView::fetchPage(int wantedPage, PageAnswer answer) {
    FirstTabBarViewModel::getLivePaperDataListWithTypeId(listId, wantedPage, kPageSize, std::move(answer));
}

LiveGroupSubPageView::FeedSettings LiveGroupSubPageView::feedSettings() const {
    const PublicUserInfo& info = PublicUserInfo::getInfo();
    return {info.livepapermorefeedpear, info.livepapermorefeedtype, info.buald_livepapermore_feedid,
            info.livepapermore_sholwintwerval};
}

CGSize LiveGroupSubPageView::itemSize() const {
    const CGFloat w = (bounds().size.width - 24 - 12) / 3;
    // The division comes last so that 185 / 113 is not cut to integer 1. A page 375 wide gives
    // cells of 113 by 185, or 113 by 220 on a tall screen.
    return CGSizeMake(w, w * 185 / 113 + (isTallScreen() ? 35 : 0));
}

void LiveGroupSubPageView::configureItemCell(LivePaperCollectionViewCell& cell, NSInteger index,
                                             const DodoRadaduSuperModelPtr& item) {
    cell.cellIndex = index;
    cell.videoUrlStr = item ? item->visitUrl : "";
    cell.isSecretPaper = item && item->slideAdType;
    // Covers rotate by position: indexes 0, 1, 2, 3 give 1, 2, 3, 1. An ordinary item gets 0,
    // which also clears the value a reused cell had.
    cell.secretIndex = cell.isSecretPaper ? index % 3 + 1 : 0;
}

void LiveGroupSubPageView::fillItemContent(LivePaperCollectionViewCell& cell, UIView& content, NSInteger,
                                           const DodoRadaduSuperModelPtr& item) {
    // From bottom to top: picture, badge, and a secret item's cover over both.
    addPicture(content, item ? item->smallUrl : "");
    addLiveBadge(content);
    addSecretCover(cell, content);
}

void LiveGroupSubPageView::addLiveBadge(UIView& content) {
    const CGRect bounds = content.bounds();
    auto badge = std::make_shared<UIImageView>(UIImage::imageNamed("livepaper_flag_img"));
    const CGSize size = badge->image() ? badge->image()->size() : CGSizeZero;
    // In a 113 by 185 content view, a 20 by 10 badge lands at (84, 166). Without an image the size
    // is zero and nothing shows.
    badge->setFrame(CGRectMake(bounds.size.width - 9 - size.width, bounds.size.height - 9 - size.height,
                               size.width, size.height));
    content.addSubview(badge);
}

void LiveGroupSubPageView::addSecretCover(const LivePaperCollectionViewCell& cell, UIView& content) {
    if (!cell.isSecretPaper) return;
    // A null cover is skipped, which leaves the picture and badge uncovered.
    if (auto cover = PhotoDetailCustomView::showPrleviewSecretViewWithIndex(cell.secretIndex)) {
        cover->setFrame(content.bounds());
        content.addSubview(cover);
    }
}

void LiveGroupSubPageView::itemTapped(NSInteger index, const LivePaperCollectionViewCellPtr& cell) {
    if (!tapCellSelectedBlock) return;
    // An item whose cell is not on screen still reports a usable size, taken from itemSize; its
    // URL is then empty and its secret flag false.
    const CGSize size = cell ? cell->frame().size : itemSize();
    tapCellSelectedBlock(index, cell ? cell->videoUrlStr : "", cell, cell && cell->isSecretPaper,
                         cell ? cell->secretIndex : 0, dataMuArr, page, size.width, size.height,
                         totalPageCount, listId);
}

void LiveGroupSubPageView::listEndReached() {
    // The inherited handling is kept and the toast added to it; PaperGroupView replaces that
    // handling instead.
    PagedWallpaperGridView::listEndReached();
    SVProgressHUDCategory::SVProgressHUDShowRoundRectMsg(kEndToast, nullptr);
}
