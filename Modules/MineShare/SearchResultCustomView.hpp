#pragma once
// A three-column grid of live wallpapers that its host fills and pages: picture cells with the live
// badge and secret covers, a pull-up footer that asks the host for the next page, an empty image, and
// native feed ads in the slots the server's interval gives. Every configured item cell reports a
// browse to the backend. The type picks the bar above the grid: none (3, the favourites' live page),
// a back bar with a title (1 and 2), an empty bar (4) or a search field with a cancel button (0).

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Advertising/ABUFeedMgr.hpp"
#include "Advertising/BuadFeedMgr.hpp"
#include "Advertising/FeedAdSlotRule.hpp"
#include "Backend/DodoRadaduSuperModel.hpp"
#include "Common/SuperCollectionView.hpp"
#include "UIKit/RefreshFooter.hpp"
#include "UIKit/UIButton.hpp"
#include "UIKit/UIImageView.hpp"
#include "UIKit/UILabel.hpp"
#include "UIKit/UITextField.hpp"
#include "UIKit/UIView.hpp"
#include "UIKit/UIViewController.hpp"

class SearchResultCustomView;
using SearchResultCustomViewPtr = std::shared_ptr<SearchResultCustomView>;

class SearchResultCustomView : public UIView,
                               public UITextFieldDelegate,
                               public BuadFeedMgrDelegate,
                               public ABUFeedMgrDelegate {
public:
    static constexpr NSUInteger kTypeSearch = 0;
    static constexpr NSUInteger kTypeCollect = 3;
    static constexpr NSUInteger kTypeEmptyBar = 4;
    static constexpr const char* kCellId = "SearchResultCellId";
    static constexpr const char* kNilImageName = "searchResultNil";
    static constexpr const char* kSearchPlaceholder = "查看更多热搜词/搜索想要壁纸";
    static constexpr const char* kCancelTitle = "取消";
    static constexpr const char* kFooterIdleTitle = "上拉刷新";
    static constexpr const char* kFooterRefreshingTitle = "正在刷新";
    static constexpr const char* kFooterNoMoreTitle = "已经到底了~";
    static constexpr CGFloat kInset = 12;
    static constexpr CGFloat kSpacing = 6;
    // Item height over width of the pictures (185 / 113), and what tall screens add to it.
    static constexpr double kItemAspect = 1.6371681415929205;
    static constexpr CGFloat kTallExtraHeight = 40;

    // Live items; the host's HotTagsModel objects, shared with the detail it opens.
    using LiveItems = std::vector<DodoRadaduSuperModelPtr>;
    // Type 3: item index, the item's visitUrl (none when the index has no item), {0, 0, item size}, the cell.
    using TapCellSelectedBlock = std::function<void(NSInteger index, const std::optional<std::string>& url,
                                                    CGRect rect, const UICollectionViewCellPtr& cell)>;
    // Other types: the index path, {0, 0, item size}, the item's secret flag, index % 3 + 1.
    using TapSearchResultCellSelectBlock =
        std::function<void(const NSIndexPath& indexPath, CGRect rect, bool isSecret, NSInteger secretIndex)>;

    static SearchResultCustomViewPtr initWithFrame(const CGRect& frame);
    explicit SearchResultCustomView(const CGRect& frame);

    NSUInteger type = 0;
    // The host: the controller feed ads present from. Held weakly, the host owns the grid.
    std::weak_ptr<UIViewController> superVC;
    // The title of the back bar (types 1 and 2).
    std::string tagPhotoStr;
    // The items in display order, replaced whole by the host.
    LiveItems resultDataArr;

    SuperCollectionViewPtr mainCV;
    RefreshFooterPtr footer;
    UIImageViewPtr resultNilIV;
    CGSize eachCellSize = CGSizeZero;
    // isHaveBuadFeed, isAbuFeedFlag, lastFeedIndex and the remembered slots.
    FeedAdSlotState feedState;
    // Ad cells are withheld after the zoom back until the next drag begins.
    bool isFromDetailRefreshFlag = false;
    std::shared_ptr<BuadFeedMgr> buadFeedMgr;
    std::shared_ptr<ABUFeedMgr> abuFeedMgr;

    // The bar (every type but 3).
    UIViewPtr topSearchOrBackView;
    UIButtonPtr backBtn;  // types 1 and 2; the host adds its action
    UILabelPtr titleLab;
    UIImageViewPtr searchIV;
    std::shared_ptr<UITextField> searchTF;
    UIButtonPtr cancelBtn;  // type 0; the host adds its action

    // Read when the event happens, so they may be set after configUIInSearchResultView.
    TapCellSelectedBlock tapCellSelectedBlock;
    std::function<void(bool)> pullRequestNextPageBlock;
    TapSearchResultCellSelectBlock tapSearchResultCellSelectBlock;
    std::function<void(const std::string& text)> tapSearchTFDoneBtnBlock;

    // The host's order: type and superVC, configUIInSearchResultView, the blocks; then for every change
    // of the list resultDataArr and createLivePhotoShowAndRefresh (createNullView when it is empty).
    void configUIInSearchResultView();
    void createTopSearchBarInResult();
    // Nothing while there are no items; builds the grid the first time, later shows and reloads it.
    void createLivePhotoShowAndRefresh();
    void createNullView();
    void loadBuadFeedData();

    // The footer's action: puts the footer into its refreshing state and asks the host for a page.
    void requestNextPageInResultView();
    void endRefreshInNextPage();
    // The footer shows "已经到底了~" and pages no more.
    void noMoreDataInNextpage();

    // The cell of item index reloaded and centred, for the zoom back; null for an index without an item
    // or a cell that is not on screen.
    UICollectionViewCellPtr manualRefreshCollectionViewWithCurrentItemIndex(NSInteger index);
    // The frame (in this view) of item index centred in the grid; a computed one when its cell is not on
    // screen, CGRectZero for an index without an item.
    CGRect detailBackToScrollListViewWithCurrentIndex(NSInteger index);
    // The frame of a visible cell in this view, its y not below 0; CGRectZero when it is not on screen.
    CGRect getRectFromIndexPath(const NSIndexPath& indexPath);
    void browseImgWitIndex(NSInteger index);
    // Every scroll ends the search field's editing.
    void resultCollectionViewDidScroll();

    // The item at index; null outside the list.
    DodoRadaduSuperModelPtr itemAt(NSInteger index) const;
    // The feed-ad interval: papersShlowNum read as an integer.
    static std::int32_t feedAdInterval();
    // The item size for a grid of the given width on the current screen.
    static CGSize itemSizeForWidth(CGFloat width);

    // UITextFieldDelegate.
    void textFieldDidBeginEditing(UITextField& textField) override;
    bool textFieldShouldReturn(UITextField& textField) override;

    // Feed managers.
    void buadFeedMgrDelegateAdViewRenderSuccessIsReloadSectionItem(
        bool isReload, const std::vector<NSIndexPath>& reloadIndexpaths) override;
    void buadFeedMgrDelegateDislikeCurrentIndexpath(const NSIndexPath& indexPath) override {}
    void ABUFeedMgrDelegateAdViewRenderSuccessIsReloadSectionItem(
        bool isReload, const std::vector<NSIndexPath>* reloadIndexpaths) override;

private:
    void buildCollectionView();
    CGRect gridFrame() const;
    CGSize sizeForItemAt(NSInteger index);
    UICollectionViewCellPtr configureCell(UICollectionView& view, const NSIndexPath& indexPath);
    void didSelect(UICollectionView& view, const NSIndexPath& indexPath);
    void willBeginDragging();
    float adHeight() const;
    void adsRendered();
};
