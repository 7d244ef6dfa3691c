#pragma once
// One page of a titled pager: a three-column grid of one static-wallpaper (or avatar) category, paged
// from the backend with feed ads at the server's interval. It hands a tapped item to its owner and tells
// the owner when the user has come to the end of an exhausted list, so the pager can move on.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Advertising/ABUFeedMgr.hpp"
#include "Advertising/BuadFeedMgr.hpp"
#include "Advertising/FeedAdSlotRule.hpp"
#include "Backend/StaticPapersSuperModel.hpp"
#include "Common/SuperCollectionView.hpp"
#include "UIKit/UIView.hpp"
#include "UIKit/UIViewController.hpp"

class SecondTabBarSubPageView;
using SecondTabBarSubPageViewPtr = std::shared_ptr<SecondTabBarSubPageView>;

class SecondTabBarSubPageView : public UIView, public BuadFeedMgrDelegate, public ABUFeedMgrDelegate {
public:
    static constexpr NSInteger kTypeStaticCategory = 1;
    static constexpr NSInteger kTypeAvatarCategory = 2;
    static constexpr long kPageSize = 18;
    static constexpr const char* kCellId = "SecondTabBarSubPageViewCellId";
    // The auto-advance: the owner is told this long after the exhausted list's bottom was reached, and
    // the load-more latch opens again this long after it.
    static constexpr double kAdvanceDelay = 0.3;
    static constexpr double kRearmDelay = 2.0;

    // The list shared by reference with the detail screen the page opens (it may append to it).
    using PaperList = std::shared_ptr<std::vector<StaticPapersSuperModelPtr>>;
    // page type, item index, the item's image URL, secret flag, secret index, the page's own list, the
    // last page loaded, {0, 0, item width, item height}, total page count, the tapped cell.
    using TapCellSelectedBlock =
        std::function<void(NSInteger pageType, NSInteger index, const std::string& url, bool isSecret,
                           NSInteger secretIndex, const PaperList& dataMuArr, int page, CGRect frame,
                           int totalPageCount, const UICollectionViewCellPtr& cell)>;

    // Stores its values; builds and requests nothing. Types 1 (static category, portrait items) and 2
    // (avatar category, square items) are the kinds this page shows; any other type gives null.
    static SecondTabBarSubPageViewPtr initWithFrame(const CGRect& frame, NSInteger subpageViewType,
                                                    const std::string& listId,
                                                    const UIViewControllerPtr& rootVC);
    SecondTabBarSubPageView(const CGRect& frame, NSInteger subpageViewType, std::string listId);

    NSInteger subPageViewType = kTypeStaticCategory;
    std::string listId;
    // The controller the feed ads present from (the page's host owns it).
    std::weak_ptr<UIViewController> rootVC;
    SuperCollectionViewPtr collectionV;
    // Every item received so far, in arrival order; never null.
    PaperList dataMuArr = std::make_shared<std::vector<StaticPapersSuperModelPtr>>();
    // The last page received (0 before the first answer); a failed or exhausted attempt leaves it.
    int page = 0;
    int totalPageCount = 0;
    bool isRequestNetDataFlag = false;
    bool isScrollToEnd = false;  // the load-more latch
    bool isGetToEnd = false;     // the list is exhausted and the page waits at its bottom
    CGFloat lastContentYOffset = 0;
    FeedAdSlotState feedState;
    std::shared_ptr<BuadFeedMgr> buadFeedMgr;
    std::shared_ptr<ABUFeedMgr> abuFeedMgr;
    bool isScrollEnable = true;

    TapCellSelectedBlock tapCellSelectedBlock;
    // (false, the grid's height less an item's height, the vertical offset): the list pulled down.
    std::function<void(bool isTop, float distance, float offsetY)> tapScrollToTop;
    // Always true: the exhausted list's end was reached.
    std::function<void(bool)> scrollToListEndBlock;

    // The first load, only the first time (again after a first page that failed).
    void extensionRequetNetData();
    void requestNetData();
    void requestNextPage();
    // Loads one given page through the page's own source, for the detail screen that pages the shared
    // list: the items are appended and the counters follow, as for the page's own load-more.
    void loadPageForDetail(int wantedPage, std::function<void(bool success, int totalPageCount)> done);
    // Builds the grid the first time; afterwards only reloads it.
    void createSubPageViewUIWithRefresh();
    void requestBuadFeedAd();
    // The detail's way back: the cell of the item at index, centred in the grid, or null when there is
    // none to zoom into (index outside the list, cell not on screen, or a cell showing an ad).
    UICollectionViewCellPtr manualRefreshCollectionViewWithCurrentItemIndex(NSInteger index);
    void jumpNextPageTitle();
    void goTopCollectionView();
    void setCollectionViewIsCanScroll(bool canScroll);

    // A wallpaper item's size in this page.
    CGSize itemSize() const;
    bool isRequesting() const { return requesting_; }

    void buadFeedMgrDelegateAdViewRenderSuccessIsReloadSectionItem(
        bool isReload, const std::vector<NSIndexPath>& reloadIndexpaths) override;
    void buadFeedMgrDelegateDislikeCurrentIndexpath(const NSIndexPath& indexPath) override {}
    void ABUFeedMgrDelegateAdViewRenderSuccessIsReloadSectionItem(
        bool isReload, const std::vector<NSIndexPath>* reloadIndexpaths) override;

    void layoutSubviews() override;

private:
    void pageAnswered(int askedPage, std::vector<StaticPapersSuperModelPtr> models, int total);
    void adsRendered();
    UICollectionViewCellPtr configureCell(UICollectionView& view, const NSIndexPath& indexPath);
    CGSize sizeForItemAt(NSInteger index);
    void didSelect(UICollectionView& view, const NSIndexPath& indexPath);
    void didScroll(UIScrollView& scrollView);
    float adHeight() const;
    std::int32_t adInterval() const;

    bool requesting_ = false;
    bool feedRequested_ = false;
    // Detail requests waiting for the answer of the page's request in flight.
    std::vector<std::function<void()>> afterRequest_;
};
