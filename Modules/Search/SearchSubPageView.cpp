/*
 * Loads one hot list page by page and shows it as a three-column grid. extensionRequetNetData
 * starts the first request; answers run through pageAnswered, which builds or reloads the grid,
 * and a scroll near the bottom asks for the next page. The paging state is page, totalPageCount
 * and the latch isScrollToEnd, which didScroll closes and which opens again when the grid is
 * refreshed or the last page is passed. Cells carry the URL and secret flag that didSelect reads
 * back for the owner.
 */
#include "Search/SearchSubPageView.hpp"

#include <type_traits>

#include "Backend/FirstTabBarViewModel.hpp"
#include "Common/LivePaperCollectionViewCell.hpp"
#include "Common/SVProgressHUDCategory.hpp"
#include "Common/SafetyMuArr.hpp"
#include "Common/ScreenMetrics.hpp"
#include "Common/StaticPaperCollectionViewCell.hpp"
#include "Foundation/WeakSelf.hpp"
#include "Graphics/UIImage.hpp"
#include "UIKit/UICollectionViewFlowLayout.hpp"
#include "UIKit/UIImageView.hpp"
#include "UIKit/UIImageViewWebImage.hpp"

SearchSubPageViewPtr SearchSubPageView::initWithFrame(const CGRect& frame, NSInteger subpageViewType) {
    return std::make_shared<SearchSubPageView>(frame, subpageViewType);
}

SearchSubPageView::SearchSubPageView(const CGRect& frame, NSInteger type) : UIView(frame), subPageViewType(type) {}

void SearchSubPageView::extensionRequetNetData() {
    // The flag goes up before the request leaves, so a second call while the answer is on its way
    // cannot append the first page twice.
    if (isRequestNetDataFlag) return;
    isRequestNetDataFlag = true;
    requestNetData();
}

void SearchSubPageView::requestNetData() {
    if (page == 0) page = 1;
    auto weak = weakOf(this);
    // Each answer is appended to the list of its own kind.
    auto answer = [weak](auto models, int total) {
        auto self = weak.lock();
        if (!self) return;
        // The two requests answer with different model lists, so the branch is chosen at compile
        // time: with a plain if, both inserts would have to compile for both list types.
        if constexpr (std::is_same_v<decltype(models), FirstTabBarViewModel::LiveModels>) {
            self->dataMuArr.live.insert(self->dataMuArr.live.end(), models.begin(), models.end());
        } else {
            self->dataMuArr.statics->insert(self->dataMuArr.statics->end(), models.begin(), models.end());
        }
        // The count is that of this answer alone, not of the whole list, since pageAnswered uses
        // it to tell an empty page.
        self->pageAnswered(models.size(), total);
    };
    if (isLiveList()) {
        FirstTabBarViewModel::getLivePaperDataListWithTypeId(kLiveTypeId, page, kLivePageSize, answer);
    } else {
        FirstTabBarViewModel::getStaticPaperDataListWithTypeId(kStaticListIndex, page, kStaticPageSize, answer);
    }
}

void SearchSubPageView::pageAnswered(std::size_t count, int total) {
    if (total != 0) totalPageCount = total;
    // An empty or failed first page leaves the page blank.
    if (page == 1 && count == 0) return;
    // No items and no page count is how the view model answers a failure (or a non-zero "code"): the
    // counter steps back, so the next scroll to the end asks for the same page again.
    if (count == 0 && total == 0 && page > 1) page -= 1;
    // Also reached after a failed later page: there is nothing new to show, but the refresh opens
    // the latch, without which no scroll would ask again.
    createSubPageViewUIWithRefresh();
}

void SearchSubPageView::requestNextPage() {
    // With totalPageCount 3, a call at page 2 moves to 3 and requests it; the next call moves to 4
    // and shows the end toast.
    page += 1;
    if (totalPageCount >= page) {
        requestNetData();
        return;
    }
    SVProgressHUDCategory::SVProgressHUDShowRoundRectMsg(kEndToast, sharedOf(this));
    // No request went out, so no answer will come to open the latch; it has to be opened here.
    isScrollToEnd = false;
}

CGSize SearchSubPageView::itemSize() const {
    // At 375 wide: (375 - 36) / 3 = 113, which gives a height of 185, or 225 on a tall screen.
    const float width = float((bounds().size.width - 36) / 3);
    float height = float(width * 185.0 / 113.0);
    if (isTallScreen()) height += 40;
    return CGSizeMake(width, height);
}

void SearchSubPageView::layoutSubviews() {
    UIView::layoutSubviews();
    if (collectionV) collectionV->setFrame(bounds());
}

void SearchSubPageView::createSubPageViewUIWithRefresh() {
    // Cleared ahead of the early return, because pages after the first take the reload path.
    isScrollToEnd = false;
    if (collectionV) {
        collectionV->reloadData();
        return;
    }
    auto grid = std::make_shared<SuperCollectionView>(bounds(), std::make_shared<UICollectionViewFlowLayout>());
    // Otherwise UIKit may add safe-area insets, and the resting offset would no longer be the 0
    // that didScroll takes as unscrolled.
    grid->contentInsetAdjustmentBehavior = UIScrollViewContentInsetAdjustmentBehavior::Never;
    // The cell class is fixed here by the page type and cellForItem casts to the same one, so
    // subPageViewType must not change once the grid exists.
    grid->initCVInQVUseCellClassWithBGColor(
        UIColor::clearColor(), false, CGSizeZero, CGSizeZero, "", "",
        isLiveList() ? SuperCollectionView::cellClass<LivePaperCollectionViewCell>()
                     : SuperCollectionView::cellClass<StaticPaperCollectionViewCell>(),
        kCellId);

    // The view owns the grid and the grid owns these callbacks; a strong pointer in them would
    // keep both alive forever.
    auto weak = weakOf(this);
    grid->numberSectionsInCV = [](UICollectionView&) { return NSInteger(1); };
    grid->numberItems = [weak](UICollectionView&, NSInteger) {
        auto self = weak.lock();
        return self ? NSInteger(self->dataMuArr.size()) : NSInteger(0);
    };
    grid->sizeForItem = [weak](UICollectionView&, UICollectionViewLayout&, const NSIndexPath&) {
        auto self = weak.lock();
        return self ? self->itemSize() : CGSizeZero;
    };
    // itemSize() subtracts this spacing through its 36, so the two have to change together to keep
    // three columns.
    setGridSpacing(*grid, 6, 12);
    forwardGridToOwner(*grid, weak, kCellId, &SearchSubPageView::cellForItem, &SearchSubPageView::didSelect,
                       &SearchSubPageView::didScroll);
    collectionV = grid;
    addSubview(grid);
}

UICollectionViewCellPtr SearchSubPageView::cellForItem(UICollectionView& view, const NSIndexPath& indexPath) {
    auto cell = view.dequeueReusableCellWithReuseIdentifier(kCellId, indexPath);
    const NSInteger i = indexPath.item;
    // A negative index must leave before the cast to std::size_t, which would turn -1 into a huge
    // position.
    if (!cell || i < 0) return cell;
    const std::size_t index = std::size_t(i);
    std::string smallUrl;
    if (isLiveList()) {
        auto* item = qvSafetyMutableArrObjectAtIndex(dataMuArr.live, index);
        auto liveCell = std::dynamic_pointer_cast<LivePaperCollectionViewCell>(cell);
        if (!item || !*item || !liveCell) return cell;
        liveCell->cellIndex = i;
        liveCell->videoUrlStr = (*item)->visitUrl;
        liveCell->isSecretPaper = (*item)->slideAdType;
        smallUrl = (*item)->smallUrl;
    } else {
        auto* item = qvSafetyMutableArrObjectAtIndex(*dataMuArr.statics, index);
        auto staticCell = std::dynamic_pointer_cast<StaticPaperCollectionViewCell>(cell);
        if (!item || !*item || !staticCell) return cell;
        staticCell->cellIndex = i;
        staticCell->imgUrlStr = (*item)->sourceUrl;
        staticCell->isSecretPaper = (*item)->secretFlag;
        smallUrl = (*item)->smallUrl;
    }

    const UIViewPtr& content = cell->contentView();
    // Reused cells still hold their former picture and badge, which would pile up. The list is
    // copied first because removing a subview changes the one being walked.
    const auto old = content->subviews();
    for (const auto& subview : old) subview->removeFromSuperview();
    content->setClipsToBounds(true);
    content->layer()->setCornerRadius(2);

    const CGRect bounds = content->bounds();
    auto picture = std::make_shared<UIImageView>(bounds);
    picture->setContentMode(UIViewContentMode::ScaleAspectFill);
    picture->setClipsToBounds(true);
    content->addSubview(picture);
    WebImage::setImage(*picture, smallUrl, UIImage::imageNamed("placeholder_img"));

    if (isLiveList()) {
        auto badge = std::make_shared<UIImageView>(UIImage::imageNamed("livepaper_flag_img"));
        const CGSize size = badge->image() ? badge->image()->size() : CGSizeZero;
        // The badge sits 9 points from the right and bottom edges: in a 113 x 185 cell, a 20 x 20
        // badge lands at (84, 156).
        badge->setFrame(CGRectMake(bounds.size.width - 9 - size.width, bounds.size.height - 9 - size.height,
                                   size.width, size.height));
        content->addSubview(badge);
    }
    return cell;
}

void SearchSubPageView::didSelect(UICollectionView& view, const NSIndexPath& indexPath) {
    view.deselectItemAtIndexPath(indexPath, true);
    // If this is null or a cell of another class, both casts fail and the owner is still called,
    // with an empty URL, false and 0.
    auto cell = view.cellForItemAtIndexPath(indexPath);
    std::string url;
    bool isSecret = false;
    NSInteger secretIndex = 0;
    if (auto liveCell = std::dynamic_pointer_cast<LivePaperCollectionViewCell>(cell)) {
        url = liveCell->videoUrlStr;
        isSecret = liveCell->isSecretPaper;
        secretIndex = liveCell->secretIndex;
    } else if (auto staticCell = std::dynamic_pointer_cast<StaticPaperCollectionViewCell>(cell)) {
        url = staticCell->imgUrlStr;
        isSecret = staticCell->isSecretPaper;
        secretIndex = staticCell->secretIndex;
    }
    if (!tapCellSelectedBlock) return;
    const CGSize size = itemSize();
    tapCellSelectedBlock(subPageViewType, indexPath.item, url, isSecret, secretIndex, dataMuArr, cell,
                         CGRectMake(0, 0, size.width, size.height));
}

void SearchSubPageView::didScroll(UIScrollView& scrollView) {
    const CGFloat y = scrollView.contentOffset().y;
    const CGFloat visible = scrollView.frame().size.height;
    const CGFloat itemHeight = itemSize().height;
    if (scrollToTop) {
        if (y > kPagerThreshold) {
            scrollToTop(true, visible - itemHeight);
        } else if (y < -kPagerThreshold) {
            scrollToTop(false, visible - itemHeight);
        }
    }
    // The next page once the content's bottom is within two item heights below the visible area.
    if (y != 0 && scrollView.contentSize().height - y - 2 * itemHeight <= visible && !isScrollToEnd) {
        // Closed before the call, not after: past the last page requestNextPage opens it at once,
        // and closing it later would leave it shut. With content 1000 high, items 185 and 600
        // visible, this point is reached from y = 30 on.
        isScrollToEnd = true;
        requestNextPage();
    }
}

UICollectionViewCellPtr SearchSubPageView::manualRefreshCollectionViewWithCurrentItemIndex(NSInteger index) {
    if (!collectionV || index < 0 || std::size_t(index) >= dataMuArr.size()) return nullptr;
    const NSIndexPath indexPath{0, index};
    collectionV->reloadItemsAtIndexPaths({indexPath});
    collectionV->scrollToItemAtIndexPath(indexPath, UICollectionViewScrollPosition::CenteredVertically, false);
    // Cells are made during layout, so without this pass the lookup below could miss an item that
    // has just been scrolled into view.
    collectionV->layoutIfNeeded();
    return collectionV->cellForItemAtIndexPath(indexPath);
}
