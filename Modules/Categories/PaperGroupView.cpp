/*
 * Shows one group of static wallpapers as a paged grid under its own header bar. The factory sets
 * the group's values, builds the header, then starts the first request and the feed ads, and the
 * overrides serve the inherited grid from there. Frames go out in this view's coordinates, both on
 * a tap and when a detail asks for the way back.
 */
#include "Categories/PaperGroupView.hpp"

#include "Backend/SecondTabBarViewModel.hpp"
#include "Common/SVProgressHUDCategory.hpp"
#include "Common/ScreenMetrics.hpp"
#include "Detail/InteractionTranslationViewController.hpp"

PaperGroupViewPtr PaperGroupView::initWithFrame(const CGRect& frame, const std::string& groupTitle,
                                                const std::string& groupId,
                                                const UIViewControllerPtr& rootVC) {
    auto view = std::make_shared<PaperGroupView>(frame);
    view->groupTitle = groupTitle;
    // Must be set before requestNetData, since fetchPage reads it to choose the list.
    view->groupId = groupId;
    view->rootVC = rootVC;
    view->createTopView();
    view->navLab->setText(groupTitle);
    view->requestNetData();
    view->requestBuadFeedAd();
    return view;
}

void PaperGroupView::fetchPage(int wantedPage, PageAnswer answer) {
    SecondTabBarViewModel::getStaticPaperDataListWithTypeId(groupId, wantedPage, kPageSize,
                                                            std::move(answer));
}

PaperGroupView::FeedSettings PaperGroupView::feedSettings() const {
    const PublicUserInfo& info = PublicUserInfo::getInfo();
    return {info.staticpaperlistbualdfeedpear, info.staticpaperlistbualdfeedtype,
            info.buald_staticpapergroup_feedid, info.buald_staticpapergroup_interval};
}

CGSize PaperGroupView::itemSize() const {
    // In single precision, as the group lists have always measured.
    const float w = (float(bounds().size.width) - 24 - 12) / 3 - 1;
    const float h = w * 185 / 113 + (isTallScreen() ? 40.0f : 0.0f);
    return CGSizeMake(w, h);
}

CGRect PaperGroupView::gridFrame() const {
    // Below the header bar, which sits under the status bar.
    const CGFloat top = (isTallScreen() ? 44 : 20) + 44;
    const CGSize size = bounds().size;
    return CGRectMake(0, top, size.width, std::max<CGFloat>(0, size.height - top));
}

void PaperGroupView::configureItemCell(StaticPaperCollectionViewCell& cell, NSInteger index,
                                       const StaticPapersSuperModelPtr& item) {
    cell.cellIndex = index;
    cell.imgUrlStr = item ? item->sourceUrl : "";
    cell.isSecretPaper = item && item->secretFlag;
    // Secret items get no cover number here, unlike in the live grid; writing 0 also resets a
    // reused cell.
    cell.secretIndex = 0;
}

void PaperGroupView::fillItemContent(StaticPaperCollectionViewCell& cell, UIView& content, NSInteger,
                                     const StaticPapersSuperModelPtr& item) {
    cell.cellIV = addPicture(content, item ? item->smallUrl : "");
}

void PaperGroupView::itemTapped(NSInteger index, const StaticPaperCollectionViewCellPtr& cell) {
    if (!tapCellSelectedBlock) return;
    // Stays zero when the tapped item has no cell on screen; the URL is then empty and the secret
    // flag false.
    CGRect frame = CGRectZero;
    if (cell) frame = CGRect{cell->convertPointToView(CGPointZero, this), cell->frame().size};
    tapCellSelectedBlock(false, index, cell ? cell->imgUrlStr : "", cell && cell->isSecretPaper,
                         cell ? cell->secretIndex : 0, dataMuArr, frame);
}

void PaperGroupView::listEndReached() {
    // No move on from a group: the latch opens again, so the toast comes back on the next scroll.
    SVProgressHUDCategory::SVProgressHUDShowRoundRectMsg(kEndToast, nullptr);
    isScrollToEnd = false;
}

// Lets the grid find the cell for index first, then measures it. A missing cell gives the
// not-visible frame, whereas a tap without a cell reports a zero one.
CGRect PaperGroupView::backFrameWithCurrentItemIndex(NSInteger index) {
    auto cell = manualRefreshCollectionViewWithCurrentItemIndex(index);
    if (!cell) return InteractionTranslationViewController::kCellNotVisibleFrame;
    return CGRect{cell->convertPointToView(CGPointZero, this), cell->frame().size};
}
