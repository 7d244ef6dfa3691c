#pragma once
// One page of the search page's pager: the hot live list (type 0) or the hot static list (any other
// type), a three-column grid of thumbnails that loads itself 12 at a time. It tells its owner of a
// tapped item and of a scroll far enough to move the pager, and finds an item's cell for the zoom back.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Backend/DodoRadaduSuperModel.hpp"
#include "Backend/StaticPapersSuperModel.hpp"
#include "Common/SuperCollectionView.hpp"
#include "Search/SearchItems.hpp"
#include "UIKit/UICollectionViewCell.hpp"
#include "UIKit/UIView.hpp"

class SearchSubPageView;
using SearchSubPageViewPtr = std::shared_ptr<SearchSubPageView>;

class SearchSubPageView : public UIView {
public:
    static constexpr NSInteger kTypeLive = 0;
    static constexpr NSInteger kTypeStatic = 1;
    static constexpr const char* kCellId = "SearchSubPageviewCellId";
    static constexpr const char* kLiveTypeId = "hot";
    static constexpr const char* kLivePageSize = "12";
    static constexpr long kStaticListIndex = 0;
    static constexpr long kStaticPageSize = 12;
    static constexpr const char* kEndToast = "已经到底了~";
    // The list's offset beyond which the pager expands (above) or collapses (below the negative).
    static constexpr CGFloat kPagerThreshold = 20;

    // (page type, item index, URL, secret flag, secret index, the page's items, the cell,
    // {0, 0, item width, item height}).
    using TapCellSelectedBlock =
        std::function<void(NSInteger pageType, NSInteger index, const std::string& url, bool isSecret,
                           NSInteger secretIndex, const SearchItems& dataMuArr,
                           const UICollectionViewCellPtr& cell, const CGRect& itemRect)>;

    // Stores the type; loads nothing.
    static SearchSubPageViewPtr initWithFrame(const CGRect& frame, NSInteger subpageViewType);
    SearchSubPageView(const CGRect& frame, NSInteger subpageViewType);

    NSInteger subPageViewType = kTypeLive;
    bool isRequestNetDataFlag = false;
    SearchItems dataMuArr;
    // The page asked for last, and the page count the server gave last (never replaced by 0).
    int page = 0;
    int totalPageCount = 0;
    // A next page was asked for and has not arrived yet.
    bool isScrollToEnd = false;
    // Built when the first non-empty page arrives.
    SuperCollectionViewPtr collectionV;
    TapCellSelectedBlock tapCellSelectedBlock;
    // (YES: expand, NO: collapse; the grid's height less an item's height).
    std::function<void(bool toTop, CGFloat zoomHeight)> scrollToTop;

    bool isLiveList() const { return subPageViewType == kTypeLive; }
    bool hasRequested() const { return isRequestNetDataFlag; }

    // The first page, the first time only.
    void extensionRequetNetData();
    // Asks for page `page` (0 is taken as 1).
    void requestNetData();
    // Builds the grid the first time, reloads it afterwards; opens the load-more latch.
    void createSubPageViewUIWithRefresh();
    // The page after the last one asked for, or the end toast past the last page.
    void requestNextPage();
    // The detail's zoom back: the cell of the item at index, centred in the grid; null for an index
    // outside the list.
    UICollectionViewCellPtr manualRefreshCollectionViewWithCurrentItemIndex(NSInteger index);

    // An item's size: a third of the row less the insets and gaps, portrait, taller on a tall screen.
    CGSize itemSize() const;
    void layoutSubviews() override;

private:
    void pageAnswered(std::size_t count, int total);
    UICollectionViewCellPtr cellForItem(UICollectionView& view, const NSIndexPath& indexPath);
    void didSelect(UICollectionView& view, const NSIndexPath& indexPath);
    void didScroll(UIScrollView& scrollView);
};
