/*
 * Lays a search bar across the top of the view and passes its text up to the owner. initWithFrame
 * is the way in, as the constructor alone leaves the view without a bar.
 */
#include "Categories/StaticPaperView.hpp"

#include "Common/ScreenMetrics.hpp"
#include "Foundation/WeakSelf.hpp"
#include "UIKit/LayoutConstraints.hpp"

StaticPaperViewPtr StaticPaperView::initWithFrame(const CGRect& frame) {
    auto view = std::make_shared<StaticPaperView>(frame);
    // Done after make_shared, because createSearchBar takes shared and weak references to the
    // view, which don't exist yet inside the constructor.
    view->createSearchBar();
    return view;
}

StaticPaperView::StaticPaperView(const CGRect& frame) : UIView(frame) {}

void StaticPaperView::createSearchBar() {
    auto self = sharedOf(this);
    searchBarV = SearchBarSuperView::initWithTyp(0);
    addSubview(searchBarV);
    makeConstraints(searchBarV, [&](ConstraintMaker& make) {
        make.left().equalTo(self).offset(kSearchBarInset);
        make.right().equalTo(self).offset(-kSearchBarInset);
        make.top().equalTo(self).offset(isTallScreen() ? 44 : 20);
        make.height().equalTo(kSearchBarHeight);
    });
    auto weak = weakOf(this);
    // The bar belongs to the view, so the view is held weakly to avoid a cycle.
    // searchStrToListBlock is looked up at the time of the search, so the owner can set it after
    // the view is built.
    searchBarV->tapSearchTFButtonBlock = [weak](const std::string& text) {
        auto view = weak.lock();
        if (view && !text.empty() && view->searchStrToListBlock) view->searchStrToListBlock(text);
    };
}
