#pragma once
// A sort-list view with the search-find view's entry bar under the status bar and the live categories
// as a two-column grid under it.

#include <memory>

#include "Categories/SortSuperView.hpp"
#include "Search/SearchFindCView.hpp"

class SortView;
using SortViewPtr = std::shared_ptr<SortView>;

class SortView : public SortSuperView {
public:
    using SortSuperView::SortSuperView;

    SearchFindCViewPtr searchV;

    // The entry bar (as tall as its searchBtnHeight) and the banner slot.
    void createSortView();
    // The empty image when modelDataArr is empty, else the category grid from 5 below the entry bar
    // down to the tab bar's top.
    void createCollectionViewWithRefresh();
};
