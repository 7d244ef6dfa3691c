/*
 * Fills a category page in one of two ways, chosen by type when the page is made. Static and
 * avatar pages use the inherited grid: fetchPage asks for items by listId, configureItemCell
 * stores the tap data on the cell, and itemTapped reads it back for the owner. A live-tag page
 * holds a child grid instead; loading, building and cell lookup are forwarded to it, and its
 * events come back through the page's own blocks.
 */
#include "Home/SecondTabBarSubPageView.hpp"

#include "Backend/SecondTabBarViewModel.hpp"
#include "Common/ScreenMetrics.hpp"

namespace {

// Every kind of category page takes its feed ads from the same server settings.
template <class Settings>
Settings categoryPageFeedSettings() {
    // Settings is a parameter because each grid names its own FeedSettings type. The four values
    // are matched by position, so their order must follow that type.
    const PublicUserInfo& info = PublicUserInfo::getInfo();
    return {info.findlivepapergroupfeedpear, info.findlivepapergroupfeedtype,
            info.buald_livepapergroup_feedid, info.find_livepapergroup_sholwintwerval};
}

}  // namespace

// This request takes the page number and the page size as text, unlike the static one below, which
// takes numbers.
void SecondTabBarLiveTagGridView::fetchPage(int wantedPage, PageAnswer answer) {
    SecondTabBarViewModel::getSynImgsWithTagId(listId, std::to_string(wantedPage), kPageSize,
                                               std::move(answer));
}

SecondTabBarLiveTagGridView::FeedSettings SecondTabBarLiveTagGridView::feedSettings() const {
    return categoryPageFeedSettings<FeedSettings>();
}

// Sharing the page's id mixes no cells, since a collection view keeps its own reuse queue.
const char* SecondTabBarLiveTagGridView::cellReuseId() const {
    return SecondTabBarSubPageView::kCellId;
}

void SecondTabBarLiveTagGridView::fillItemContent(LivePaperCollectionViewCell& cell, UIView& content, NSInteger,
                                                  const DodoRadaduSuperModelPtr& item) {
    // The order is the stacking order: picture, then cover, then badge on top. A null item gets an
    // empty picture URL.
    addPicture(content, item ? item->smallUrl : "");
    addSecretCover(cell, content);
    addLiveBadge(content);
}

SecondTabBarSubPageViewPtr SecondTabBarSubPageView::initWithFrame(const CGRect& frame,
                                                                  NSInteger subpageViewType,
                                                                  const std::string& listId,
                                                                  const UIViewControllerPtr& rootVC) {
    // Callers must be ready for null when the type is not one of these three.
    if (subpageViewType != kTypeLiveTag && subpageViewType != kTypeStaticCategory &&
        subpageViewType != kTypeAvatarCategory)
        return nullptr;
    auto page = std::make_shared<SecondTabBarSubPageView>(frame, subpageViewType, listId);
    page->rootVC = rootVC;
    // Runs after make_shared because the grid's blocks need a weak pointer to an owned page, and
    // after rootVC is set because the grid copies it.
    if (subpageViewType == kTypeLiveTag) page->createLiveGrid();
    return page;
}

void SecondTabBarSubPageView::createLiveGrid() {
    liveGridV = std::make_shared<SecondTabBarLiveTagGridView>(bounds(), listId);
    liveGridV->rootVC = rootVC;
    addSubview(liveGridV);
    auto weak = weakOf(this);
    // The page's blocks are looked up when an event arrives, so the owner may set them after the
    // page is made. The frame has a zero origin and carries only the item's size.
    liveGridV->tapCellSelectedBlock = [weak](NSInteger index, const std::string& videoUrl,
                                             const LivePaperCollectionViewCellPtr& cell, bool isSecret,
                                             NSInteger secretIndex, const LiveList& items, int pageNumber,
                                             CGFloat width, CGFloat height, int total, const std::string&) {
        auto self = weak.lock();
        if (!self || !self->tapLiveCellSelectedBlock) return;
        self->tapLiveCellSelectedBlock(index, videoUrl, isSecret, secretIndex, items, pageNumber,
                                       CGRectMake(0, 0, width, height), total, cell);
    };
    liveGridV->scrollToListEndBlock = [weak](bool end) {
        auto self = weak.lock();
        if (self && self->scrollToListEndBlock) self->scrollToListEndBlock(end);
    };
    liveGridV->pulledDownBlock = [weak](CGFloat distance, CGFloat offsetY) {
        auto self = weak.lock();
        if (self && self->tapScrollToTop) self->tapScrollToTop(false, float(distance), float(offsetY));
    };
}

void SecondTabBarSubPageView::extensionRequetNetData() {
    if (liveGridV) {
        liveGridV->extensionRequetNetData();
        return;
    }
    // The qualified name matters: a plain call would enter this method again and recurse without
    // end.
    PagedWallpaperGridView::extensionRequetNetData();
}

void SecondTabBarSubPageView::createSubPageViewUIWithRefresh() {
    if (liveGridV) {
        liveGridV->createCollectionViewWithRefresh();
        return;
    }
    createGridWithRefresh();
}

UICollectionViewCellPtr SecondTabBarSubPageView::manualRefreshCollectionViewWithCurrentItemIndex(
    NSInteger index) {
    if (liveGridV) return liveGridV->manualRefreshCollectionViewWithCurrentItemIndex(index);
    return PagedWallpaperGridView::manualRefreshCollectionViewWithCurrentItemIndex(index);
}

void SecondTabBarSubPageView::layoutSubviews() {
    PagedWallpaperGridView::layoutSubviews();
    // The grid took its frame from the bounds at creation; without this it would keep that size
    // when the page is resized.
    if (liveGridV) liveGridV->setFrame(bounds());
}

// Inside the initializer list, std::move(listId) moves the parameter, not the member of the same
// name.
SecondTabBarSubPageView::SecondTabBarSubPageView(const CGRect& frame, NSInteger subpageViewType,
                                                 std::string listId)
    : PagedWallpaperGridView(frame), subPageViewType(subpageViewType), listId(std::move(listId)) {}

void SecondTabBarSubPageView::fetchPage(int wantedPage, PageAnswer answer) {
    // Static and avatar categories use the same request; only listId tells them apart.
    SecondTabBarViewModel::getStaticPaperDataListWithTypeId(listId, wantedPage, kPageSize, std::move(answer));
}

SecondTabBarSubPageView::FeedSettings SecondTabBarSubPageView::feedSettings() const {
    return categoryPageFeedSettings<FeedSettings>();
}

CGSize SecondTabBarSubPageView::itemSize() const {
    const CGFloat width = bounds().size.width;
    // Three columns share the width less 36. At width 375 an item is (375 - 36) / 3 = 113 wide and
    // 113 * 185 / 113 = 185 high, or 220 on a tall screen; an avatar item is 113 by 113.
    const CGFloat w = (width - 24 - 12) / 3;
    if (subPageViewType == kTypeAvatarCategory) return CGSizeMake(w, w);
    return CGSizeMake(w, w * 185 / 113 + (isTallScreen() ? 35 : 0));
}

void SecondTabBarSubPageView::configureItemCell(StaticPaperCollectionViewCell& cell, NSInteger index,
                                                const StaticPapersSuperModelPtr& item) {
    // Cells are reused, so every field is written, even for a null item; otherwise a tap could
    // report the previous item's URL or secret flag.
    cell.cellIndex = index;
    cell.imgUrlStr = item ? item->sourceUrl : "";
    cell.isSecretPaper = item && item->secretFlag;
    cell.secretIndex = 0;
    cell.cellIV = nullptr;
}

void SecondTabBarSubPageView::fillItemContent(StaticPaperCollectionViewCell& cell, UIView& content, NSInteger,
                                              const StaticPapersSuperModelPtr& item) {
    // The grid draws the small picture, while the cell's imgUrlStr holds the source URL that a tap
    // hands on.
    cell.cellIV = addPicture(content, item ? item->smallUrl : "");
}

void SecondTabBarSubPageView::itemTapped(NSInteger index, const StaticPaperCollectionViewCellPtr& cell) {
    std::string url;
    bool secret = false;
    NSInteger secretIndex = 0;
    // With no cell the owner is still called, with an empty URL, no secret flag and secret index
    // 0; the index and the list still identify the item.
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
    // The first argument is false here and in the live grid's relay, so both kinds of page report
    // a pull alike.
    if (tapScrollToTop) tapScrollToTop(false, float(distance), float(offsetY));
}
