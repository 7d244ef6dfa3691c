#pragma once
// A page of the hot static list: a three-column grid of static wallpapers, 12 a page, with feed ads; it
// asks for its first page as soon as it is made. Without a first page it shows the network placeholder,
// whose refresh asks again. No screen shows it.

#include <functional>
#include <memory>
#include <string>

#include "Backend/StaticPapersSuperModel.hpp"
#include "Common/NullCustomizeView.hpp"
#include "Common/PagedWallpaperGridView.hpp"
#include "Common/StaticPaperCollectionViewCell.hpp"

class FirstTabBarSubStaticPageView;
using FirstTabBarSubStaticPageViewPtr = std::shared_ptr<FirstTabBarSubStaticPageView>;

class FirstTabBarSubStaticPageView
    : public PagedWallpaperGridView<StaticPapersSuperModelPtr, StaticPaperCollectionViewCell> {
public:
    static constexpr const char* kCellId = "StaticPaperCellId";
    static constexpr long kPageSize = 12;
    // The built-in list it shows: the hot static list.
    static constexpr long kListType = 0;

    using PaperList = ItemList;
    // item index, the cell's secret flag and secret index, the last page received, the total page count,
    // the page's list, an empty frame.
    using TapCellSelectedBlock =
        std::function<void(NSInteger index, bool isSecret, NSInteger secretIndex, int page,
                           int totalPageCount, const PaperList& dataMuArr, CGRect frame)>;

    // Asks for page 1 at once and loads the feed ads.
    static FirstTabBarSubStaticPageViewPtr initWithFrame(const CGRect& frame,
                                                         const UIViewControllerPtr& rootVC);
    using PagedWallpaperGridView::PagedWallpaperGridView;

    NullCustomizeViewPtr nullView;
    TapCellSelectedBlock tapCellSelectedBlock;

    void createNullViewWithIsShow(bool isShow);
    void createCollectionViewWithRefresh() { createGridWithRefresh(); }
    void loadBuadFeedData() { requestBuadFeedAd(); }
    CGSize itemSize() const override;

protected:
    void fetchPage(int wantedPage, PageAnswer answer) override;
    FeedSettings feedSettings() const override;
    const char* cellReuseId() const override { return kCellId; }
    CGFloat cellCornerRadius() const override { return 5; }
    void configureItemCell(StaticPaperCollectionViewCell& cell, NSInteger index,
                           const StaticPapersSuperModelPtr& item) override;
    void fillItemContent(StaticPaperCollectionViewCell& cell, UIView& content, NSInteger index,
                         const StaticPapersSuperModelPtr& item) override;
    void itemTapped(NSInteger index, const StaticPaperCollectionViewCellPtr& cell) override;
    CGRect gridFrame() const override;
    // Past the last page nothing is asked and nothing moves: the latch stays set.
    void listEndReached() override {}
    void pageTakenIn() override { createNullViewWithIsShow(dataMuArr->empty()); }
    // An empty first page shows the placeholder alone: no grid is built under it.
    bool answerShowsGrid(int askedPage, bool hasItems) const override { return askedPage != 1 || hasItems; }
    // Only a total above 0 replaces the one held.
    bool takesTotal(int answeredTotal) const override { return answeredTotal > 0; }
};
