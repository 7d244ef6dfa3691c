/*
 * Places a search entry bar and the inherited banner slot, then shows either the inherited grid or
 * the empty image. createSortView comes first; createCollectionViewWithRefresh is called whenever
 * modelDataArr has been filled or changed.
 */
#include "Categories/SortView.hpp"

#include "Common/ScreenMetrics.hpp"
#include "Foundation/WeakSelf.hpp"
#include "UIKit/LayoutConstraints.hpp"

void SortView::createSortView() {
    auto self = sharedOf(this);
    searchV = std::make_shared<SearchFindCView>();
    addSubview(searchV);
    searchV->createSearchV();
    makeConstraints(searchV, [&](ConstraintMaker& make) {
        make.left().right().equalTo(self);
        make.top().equalTo(self).offset(isTallScreen() ? 44 : 20);
        // The height is read once, here; a later change of searchBtnHeight doesn't reach the
        // constraint.
        make.height().equalTo(CGFloat(searchV->searchBtnHeight));
    });
    createBannerView();
}

void SortView::createCollectionViewWithRefresh() {
    if (modelDataArr.empty()) {
        createNullViewInSortSuperView();
        return;
    }
    createCollectionViewInSortSuperView();
    auto self = sharedOf(this);
    // The base pins a new grid to the banner slot and the view's bottom. Remaking drops those
    // constraints, so the grid hangs from the entry bar instead. With no entry bar its top is 44 +
    // 5 = 49 or 20 + 5 = 25.
    remakeConstraints(mainCollectionView, [&](ConstraintMaker& make) {
        if (searchV)
            make.top().equalTo(searchV, LayoutAttribute::Bottom).offset(5);
        else
            make.top().equalTo(self).offset((isTallScreen() ? 44 : 20) + 5);
        make.left().right().equalTo(self);
        make.bottom().equalTo(self).offset(isTallScreen() ? -83 : -49);
    });
}
