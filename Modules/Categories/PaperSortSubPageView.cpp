/*
 * Asks once for a list of categories and shows them as tiles, reporting taps through
 * tapCellSelectedBlock. Creating the page sends nothing; the owner starts it with
 * extensionRequetNetData, and the grid is built when a non-empty answer arrives. The grid's
 * callbacks read dataMuArr by item index, so its order is the order on screen. Changes to that
 * list need a reload to show.
 */
#include "Categories/PaperSortSubPageView.hpp"

#include "Backend/SecondTabBarViewModel.hpp"
#include "Categories/SortSuperView.hpp"
#include "Common/SafetyArr.hpp"
#include "Foundation/WeakSelf.hpp"
#include "UIKit/UICollectionViewFlowLayout.hpp"

PaperSortSubPageViewPtr PaperSortSubPageView::initWithFrame(const CGRect& frame, NSInteger subpageViewType) {
    return std::make_shared<PaperSortSubPageView>(frame, subpageViewType);
}

PaperSortSubPageView::PaperSortSubPageView(const CGRect& frame, NSInteger subpageViewType)
    : UIView(frame), subPageViewType(subpageViewType) {}

// The flag goes up before the request, so a second call while the answer is still out cannot
// append the same categories again. An empty answer does not lower it.
void PaperSortSubPageView::extensionRequetNetData() {
    if (isRequestNetDataFlag) return;
    isRequestNetDataFlag = true;
    requestNetData();
}

void PaperSortSubPageView::requestNetData() {
    auto weak = weakOf(this);
    auto answer = [weak](SecondTabBarViewModel::SortModels models) {
        auto self = weak.lock();
        // No categories (a failure answers none too): the page stays as it is.
        if (!self || models.empty()) return;
        // Null entries are dropped here, which also keeps them from taking up a tile.
        for (auto& model : models)
            if (model) self->dataMuArr.push_back(std::move(model));
        self->createSubPageViewUIWithRefresh();
    };
    if (subPageViewType == kTypeLive)
        SecondTabBarViewModel::getSortModelNetDataArr(answer);
    else
        SecondTabBarViewModel::getStaticPaperSortModelNetDataArr(answer);
}

// 13 is the two side insets of 6.5 and 10 the two gaps of 5. At a width of 375 a tile is (375 -
// 23) / 3 - 2, about 115.3, and about 138 high; the 2 taken off leaves slack so that three still
// fit in a row.
CGSize PaperSortSubPageView::itemSize() const {
    const CGFloat w = (bounds().size.width - 13 - 10) / 3 - 2;
    return CGSizeMake(w, w * 140 / 117);
}

void PaperSortSubPageView::createSubPageViewUIWithRefresh() {
    if (collectionV) {
        collectionV->reloadData();
        return;
    }
    auto grid =
        std::make_shared<SuperCollectionView>(bounds(), std::make_shared<UICollectionViewFlowLayout>());
    grid->contentInsetAdjustmentBehavior = UIScrollViewContentInsetAdjustmentBehavior::Never;
    grid->initCVInQVUseCellClassWithBGColor(UIColor::clearColor(), false, CGSizeZero, CGSizeZero, "", "",
                                            SuperCollectionView::cellClass<UICollectionViewCell>(), kCellId);
    // The grid belongs to this page and stores these callbacks, so they hold the page weakly.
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
    grid->horizontalDis = [](UICollectionView&, UICollectionViewLayout&, NSInteger) { return CGFloat(5); };
    grid->verticalDis = [](UICollectionView&, UICollectionViewLayout&, NSInteger) { return CGFloat(5); };
    grid->insetForSectionAtIndex = [](UICollectionView&, UICollectionViewLayout&, NSInteger) {
        return UIEdgeInsetsMake(0, 6.5, 0, 6.5);
    };
    grid->cellForItem = [weak](UICollectionView& view,
                               const NSIndexPath& indexPath) -> UICollectionViewCellPtr {
        // The grid needs a cell even when the page is gone or the index is out of range, so one is
        // dequeued first and then filled from a null item.
        auto cell = view.dequeueReusableCellWithReuseIdentifier(kCellId, indexPath);
        auto self = weak.lock();
        const SortModelPtr* item =
            self && indexPath.item >= 0
                ? qvSafetyArrayObjectAtIndexVerify(self->dataMuArr, std::size_t(indexPath.item))
                : nullptr;
        SortSuperView::fillSortTile(*cell, item ? *item : nullptr);
        return cell;
    };
    grid->didSelectItem = [weak](UICollectionView& view, const NSIndexPath& indexPath) {
        view.deselectItemAtIndexPath(indexPath, true);
        auto self = weak.lock();
        if (!self || !self->tapCellSelectedBlock || indexPath.item < 0) return;
        const SortModelPtr* item =
            qvSafetyArrayObjectAtIndexVerify(self->dataMuArr, std::size_t(indexPath.item));
        // The lookup may give no slot or a slot with a null model; both are checked before the id
        // and name are read.
        if (item && *item) self->tapCellSelectedBlock((*item)->sortId, (*item)->sortName);
    };
    collectionV = grid;
    addSubview(grid);
}

// The grid was created with the bounds of that moment, so it has to follow later size changes
// here.
void PaperSortSubPageView::layoutSubviews() {
    UIView::layoutSubviews();
    if (collectionV) collectionV->setFrame(bounds());
}
