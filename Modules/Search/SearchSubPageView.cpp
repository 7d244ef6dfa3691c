#include "Search/SearchSubPageView.hpp"

SearchSubPageViewPtr SearchSubPageView::initWithFrame(const CGRect& frame, NSInteger subpageViewType) {
    return std::make_shared<SearchSubPageView>(frame, subpageViewType);
}

SearchSubPageView::SearchSubPageView(const CGRect& frame, NSInteger type) : UIView(frame), subpageViewType(type) {}

void SearchSubPageView::extensionRequetNetData() {
    requested_ = true;
}

UICollectionViewCellPtr SearchSubPageView::manualRefreshCollectionViewWithCurrentItemIndex(NSInteger) {
    return nullptr;
}
