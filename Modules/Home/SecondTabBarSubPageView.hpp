#pragma once
// One page of a titled pager: a three-column grid of one static-wallpaper (or avatar) category, paged
// from the backend with feed ads at the server's interval. It hands a tapped item to its owner and tells
// the owner when the user has come to the end of an exhausted list, so the pager can move on.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Backend/StaticPapersSuperModel.hpp"
#include "Common/PagedWallpaperGridView.hpp"
#include "Common/StaticPaperCollectionViewCell.hpp"

class SecondTabBarSubPageView;
using SecondTabBarSubPageViewPtr = std::shared_ptr<SecondTabBarSubPageView>;

class SecondTabBarSubPageView
    : public PagedWallpaperGridView<StaticPapersSuperModelPtr, StaticPaperCollectionViewCell> {
public:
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

    // Stores its values; builds and requests nothing. Types 1 (static category, portrait items) and 2
    // (avatar category, square items) are the kinds this page shows; any other type gives null.
    static SecondTabBarSubPageViewPtr initWithFrame(const CGRect& frame, NSInteger subpageViewType,
                                                    const std::string& listId,
                                                    const UIViewControllerPtr& rootVC);
    SecondTabBarSubPageView(const CGRect& frame, NSInteger subpageViewType, std::string listId);

    NSInteger subPageViewType = kTypeStaticCategory;
    std::string listId;

    TapCellSelectedBlock tapCellSelectedBlock;
    // (false, the grid's height less an item's height, the vertical offset): the list pulled down.
    std::function<void(bool isTop, float distance, float offsetY)> tapScrollToTop;

    // Builds the grid the first time; afterwards only reloads it.
    void createSubPageViewUIWithRefresh() { createGridWithRefresh(); }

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
};
