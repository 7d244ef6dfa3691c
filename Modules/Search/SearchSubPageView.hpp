#pragma once
// One page of the search page's pager: the hot live list (type 0) or the hot static list (type 1).
// For now the page holds its type and the blocks its owner sets; its list is not built yet.

#include <functional>
#include <memory>

#include "UIKit/UICollectionViewCell.hpp"
#include "UIKit/UIView.hpp"

class SearchSubPageView;
using SearchSubPageViewPtr = std::shared_ptr<SearchSubPageView>;

class SearchSubPageView : public UIView {
public:
    static constexpr NSInteger kTypeLive = 0;
    static constexpr NSInteger kTypeStatic = 1;

    static SearchSubPageViewPtr initWithFrame(const CGRect& frame, NSInteger subpageViewType);
    SearchSubPageView(const CGRect& frame, NSInteger subpageViewType);

    const NSInteger subpageViewType;
    // An item was tapped: (index, URL, secret flag, secret index, the cell).
    std::function<void(NSInteger, const std::string&, bool, NSInteger, const UICollectionViewCellPtr&)>
        tapCellSelectedBlock;
    // The list scrolled past its thresholds: YES above 20 points, NO below -20.
    std::function<void(bool)> scrollToTop;

    // Starts the list's first page; later calls do nothing.
    void extensionRequetNetData();
    bool hasRequested() const { return requested_; }
    // The cell of an item when it is on screen, after scrolling it into view.
    UICollectionViewCellPtr manualRefreshCollectionViewWithCurrentItemIndex(NSInteger index);

private:
    bool requested_ = false;
};
