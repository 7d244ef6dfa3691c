#pragma once
// One page of a titled pager: a three-column grid of one static-wallpaper (or avatar) category, or of one
// hot tag's live wallpapers, paged from the backend with feed ads at the server's interval. It hands a
// tapped item to its owner and tells the owner when the user has come to the end of an exhausted list,
// so the pager can move on.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Backend/StaticPapersSuperModel.hpp"
#include "Categories/LiveGroupSubPageView.hpp"
#include "Common/PagedWallpaperGridView.hpp"
#include "Common/StaticPaperCollectionViewCell.hpp"

class SecondTabBarSubPageView;
using SecondTabBarSubPageViewPtr = std::shared_ptr<SecondTabBarSubPageView>;

// The grid of a live-tag page: one hot tag's live wallpapers, 12 a page, drawn as the other live lists
// draw them (badge, secret cover), with the category pages' feed-ad settings and no end toast.
class SecondTabBarLiveTagGridView : public LiveGroupSubPageView {
public:
    static constexpr const char* kPageSize = "12";

    SecondTabBarLiveTagGridView(const CGRect& frame, std::string tagId)
        : LiveGroupSubPageView(frame, std::move(tagId)) {}

    // (the grid's height less an item's height, the vertical offset): the list pulled down.
    std::function<void(CGFloat distance, CGFloat offsetY)> pulledDownBlock;

protected:
    void fetchPage(int wantedPage, PageAnswer answer) override;
    FeedSettings feedSettings() const override;
    const char* cellReuseId() const override;
    CGFloat cellCornerRadius() const override { return 2; }
    void listEndReached() override { PagedWallpaperGridView::listEndReached(); }
    // A hot tag's cell draws the badge over a secret item's cover, where the live sorts draw the cover
    // over the badge.
    void fillItemContent(LivePaperCollectionViewCell& cell, UIView& content, NSInteger index,
                         const DodoRadaduSuperModelPtr& item) override;
    void pulledDown(CGFloat distance, CGFloat offsetY) override {
        if (pulledDownBlock) pulledDownBlock(distance, offsetY);
    }
};
using SecondTabBarLiveTagGridViewPtr = std::shared_ptr<SecondTabBarLiveTagGridView>;

class SecondTabBarSubPageView
    : public PagedWallpaperGridView<StaticPapersSuperModelPtr, StaticPaperCollectionViewCell> {
public:
    static constexpr NSInteger kTypeLiveTag = 0;
    static constexpr NSInteger kTypeStaticCategory = 1;
    static constexpr NSInteger kTypeAvatarCategory = 2;
    static constexpr long kPageSize = 18;
    static constexpr const char* kCellId = "SecondTabBarSubPageViewCellId";

    // The list shared by reference with the detail screen the page opens (it may append to it).
    using PaperList = ItemList;
    // page type, item index, the item's image URL, secret flag, secret index, the page's own list, the
    // last page loaded, {0, 0, item width, item height}, total page count, the tapped cell.
    using TapCellSelectedBlock =
        std::function<void(NSInteger pageType, NSInteger index, const std::string& url, bool isSecret,
                           NSInteger secretIndex, const PaperList& dataMuArr, int page, CGRect frame,
                           int totalPageCount, const UICollectionViewCellPtr& cell)>;

    using LiveList = SecondTabBarLiveTagGridView::LiveList;
    // A live-tag item: index, the cell's video URL, secret flag, secret index, the tag's list (the
    // grid's own), the last page loaded, {0, 0, item width, item height}, total page count, the cell.
    using TapLiveCellSelectedBlock =
        std::function<void(NSInteger index, const std::string& url, bool isSecret, NSInteger secretIndex,
                           const LiveList& dataMuArr, int page, CGRect frame, int totalPageCount,
                           const UICollectionViewCellPtr& cell)>;

    // Stores its values; builds and requests nothing. Types 0 (hot tag, live items in a grid of their
    // own, liveGridV), 1 (static category, portrait items) and 2 (avatar category, square items) are the
    // kinds this page shows; any other type gives null.
    static SecondTabBarSubPageViewPtr initWithFrame(const CGRect& frame, NSInteger subpageViewType,
                                                    const std::string& listId,
                                                    const UIViewControllerPtr& rootVC);
    SecondTabBarSubPageView(const CGRect& frame, NSInteger subpageViewType, std::string listId);

    NSInteger subPageViewType = kTypeStaticCategory;
    std::string listId;

    TapCellSelectedBlock tapCellSelectedBlock;
    // Type 0's taps (types 1 and 2 use tapCellSelectedBlock).
    TapLiveCellSelectedBlock tapLiveCellSelectedBlock;
    // Type 0: the tag's live grid, filling the page; null for the other types.
    SecondTabBarLiveTagGridViewPtr liveGridV;
    // (false, the grid's height less an item's height, the vertical offset): the list pulled down.
    std::function<void(bool isTop, float distance, float offsetY)> tapScrollToTop;

    // These reach the live grid on a type-0 page and the page's own grid otherwise.
    // The first load, only the first time.
    void extensionRequetNetData();
    // Builds the grid the first time; afterwards only reloads it.
    void createSubPageViewUIWithRefresh();
    // The detail's way back: the cell of the item at index, or null.
    UICollectionViewCellPtr manualRefreshCollectionViewWithCurrentItemIndex(NSInteger index);
    void layoutSubviews() override;

    CGSize itemSize() const override;

protected:
    void fetchPage(int wantedPage, PageAnswer answer) override;
    FeedSettings feedSettings() const override;
    const char* cellReuseId() const override { return kCellId; }
    void configureItemCell(StaticPaperCollectionViewCell& cell, NSInteger index,
                           const StaticPapersSuperModelPtr& item) override;
    void fillItemContent(StaticPaperCollectionViewCell& cell, UIView& content, NSInteger index,
                         const StaticPapersSuperModelPtr& item) override;
    void itemTapped(NSInteger index, const StaticPaperCollectionViewCellPtr& cell) override;
    void pulledDown(CGFloat distance, CGFloat offsetY) override;

private:
    void createLiveGrid();
};
