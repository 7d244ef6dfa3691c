#pragma once
// One page of the search results: what the backend finds for one word among the live (type 0) or the
// static (type 1) wallpapers, as a three-column grid of 12 items a page that asks for the next page
// near its end, with native feed ads at the server's interval. Six placeholder tiles stand in for an
// empty result. A tap is handed to the screen through tapCellSelectedBlock.
//
// Every request carries the search it was made for: the answer of an earlier search is dropped. A
// failed next page, or one answered with a non-zero "code", steps the counter back and opens the
// latch, so the next scroll asks for it again; a first page that fails either way is an empty result.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Advertising/ABUFeedMgr.hpp"
#include "Advertising/BuadFeedMgr.hpp"
#include "Advertising/FeedAdSlotRule.hpp"
#include "Backend/DodoRadaduSuperModel.hpp"
#include "Common/SuperCollectionView.hpp"
#include "Detail/StaticPaperSubCollectionView.hpp"
#include "Search/SearchItems.hpp"
#include "UIKit/UIView.hpp"
#include "UIKit/UIViewController.hpp"

class SearchResultSubPageView;
using SearchResultSubPageViewPtr = std::shared_ptr<SearchResultSubPageView>;

class SearchResultSubPageView : public UIView, public BuadFeedMgrDelegate, public ABUFeedMgrDelegate {
public:
    static constexpr NSInteger kTypeLive = 0;
    static constexpr NSInteger kTypeStatic = 1;
    static constexpr const char* kCellId = "SearchResultSubPageViewCellId";
    static constexpr int kPageSize = 12;
    // Tiles shown while the list is empty.
    static constexpr NSInteger kPlaceholderCount = 6;
    static constexpr const char* kNothingFoundToast = "没有此相关壁纸哦~";
    static constexpr const char* kEndToast = "已经到底了~";
    static constexpr const char* kNoWallpaperToast = "当前无壁纸哦~";

    // (type, item index, URL, secret flag, secret index, the page's items, the cell, {0, 0, item size}).
    using TapCellSelectedBlock = std::function<void(
        NSInteger type, NSInteger index, const std::string& url, bool isSecret, NSInteger secretIndex,
        const SearchItems& list, const UICollectionViewCellPtr& cell, CGRect itemFrame)>;

    // initWithFrame:searchResultSubPageViewType:rootVC: the page asks for its feed ads at once; the grid
    // and the search wait for extensionRequetNetDataIsHotSearch.
    static SearchResultSubPageViewPtr initWithFrame(const CGRect& frame, NSInteger type,
                                                    const UIViewControllerPtr& rootVC);
    SearchResultSubPageView(const CGRect& frame, NSInteger type);

    const NSInteger searchResultSubPageViewType;
    // The screen the feed ads present from; held weakly, the screen owns the page.
    std::weak_ptr<UIViewController> rootVC;
    std::string searchStr;
    bool isHotSearch = false;
    // The last page asked for (1-based) and the page count of the last good answer.
    int page = 0;
    int totalPageCount = 0;
    SearchItems dataMuArr;
    // A next page is under way: the scroll callback asks nothing more until the grid is built again.
    bool isScrollToEnd = false;
    SuperCollectionViewPtr collectionV;
    // The item size, fixed when the grid is made.
    CGSize itemSize = CGSizeZero;
    TapCellSelectedBlock tapCellSelectedBlock;
    FeedAdSlotState feedState;
    std::shared_ptr<BuadFeedMgr> buadFeedMgr;
    std::shared_ptr<ABUFeedMgr> abuFeedMgr;

    // Starts (again) the search of this page: the list is emptied and page 1 asked for.
    void extensionRequetNetDataIsHotSearch(bool isHotSearch, const std::string& searchStr);
    // The cell of item index, reloaded and centred in the grid, for the detail's zoom back; null past
    // the list.
    UICollectionViewCellPtr manualRefreshCollectionViewWithCurrentItemIndex(NSInteger index);

    // Asks for page `page` of the current search; the completion gets the list after a good answer or a
    // failure of the first page. A later page that fails steps the counter back and reloads the grid.
    void requestNetDataWithCompleteBlock(std::function<void(const SearchItems&)> complete);
    void requestNextPage();
    // Builds the grid the first time; afterwards reloads it. Opens the latch either way.
    void createSearchResultViewUI();
    void requestBuadFeedData();
    // A request of the current search is under way.
    bool isRequesting() const { return requesting_; }

    // The item size of a grid of the given width on the current screen.
    static CGSize itemSizeForWidth(CGFloat width);
    // The feed-ad interval: papersShlowNum read as an integer.
    static std::int32_t feedAdInterval();

    void buadFeedMgrDelegateAdViewRenderSuccessIsReloadSectionItem(bool,
                                                                   const std::vector<NSIndexPath>&) override;
    void buadFeedMgrDelegateDislikeCurrentIndexpath(const NSIndexPath&) override {}
    void ABUFeedMgrDelegateAdViewRenderSuccessIsReloadSectionItem(bool,
                                                                  const std::vector<NSIndexPath>*) override;

private:
    void takeAnswer(std::uint64_t search, int askedPage, const nlohmann::json* answer,
                    const std::function<void(const SearchItems&)>& complete);
    CGSize sizeForItemAt(NSInteger index);
    UICollectionViewCellPtr configureCell(UICollectionView& view, const NSIndexPath& indexPath);
    void didSelect(UICollectionView& view, const NSIndexPath& indexPath);
    void didScroll(UIScrollView& scrollView);
    float adHeight() const;
    void adsRendered();

    // Counts the searches started; an answer for an earlier one is dropped.
    std::uint64_t search_ = 0;
    bool requesting_ = false;
    bool feedRequested_ = false;
};
