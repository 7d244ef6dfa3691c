#pragma once
// The wallpaper group screen's view: the list header with the group's name over a three-column grid of
// the group's static wallpapers, 18 a page, with feed ads and load-more; past the last page each scroll
// near the end shows "已经到底了~". There is no move to another group.

#include <functional>
#include <memory>
#include <string>

#include "Backend/StaticPapersSuperModel.hpp"
#include "Categories/SortSuperView.hpp"
#include "Common/PagedWallpaperGridView.hpp"
#include "Common/StaticPaperCollectionViewCell.hpp"

class PaperGroupView;
using PaperGroupViewPtr = std::shared_ptr<PaperGroupView>;

class PaperGroupView
    : public PagedWallpaperGridView<StaticPapersSuperModelPtr, StaticPaperCollectionViewCell, SortSuperView> {
public:
    static constexpr const char* kCellId = "PaperGroupViewCellId";
    static constexpr long kPageSize = 18;

    using PaperList = ItemList;
    // isLivePaper (always NO), item index, the cell's image URL, secret flag and secret index, the view's
    // list, the cell's frame in the view.
    using TapCellSelectedBlock =
        std::function<void(bool isLivePaper, NSInteger index, const std::string& imgUrl, bool isSecret,
                           NSInteger secretIndex, const PaperList& dataMuArr, CGRect seeCellFrame)>;

    // Builds the header titled with the group's name, asks for page 1 and for the feed ads.
    static PaperGroupViewPtr initWithFrame(const CGRect& frame, const std::string& groupTitle,
                                           const std::string& groupId, const UIViewControllerPtr& rootVC);
    explicit PaperGroupView(const CGRect& frame) : PagedWallpaperGridView(frame) {}

    std::string groupTitle;
    std::string groupId;
    TapCellSelectedBlock tapCellSelectedBlock;

    void createCollectionViewWithRefresh() { createGridWithRefresh(); }
    // The frame in this view of the item's cell, centred in the grid, for the detail's zoom back; the
    // not-visible frame when there is no cell to zoom into.
    CGRect backFrameWithCurrentItemIndex(NSInteger index);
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
    CGRect gridFrame() const override;
    void listEndReached() override;
};
