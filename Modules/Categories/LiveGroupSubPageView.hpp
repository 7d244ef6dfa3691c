#pragma once
// One page of the live sorts screen: a three-column grid of one live sort's wallpapers, 12 a page, with
// feed ads, a toast at the end of the list and the move to the next sort when the user keeps pulling
// at the end of an exhausted list.

#include <functional>
#include <memory>
#include <string>

#include "Backend/DodoRadaduSuperModel.hpp"
#include "Common/LivePaperCollectionViewCell.hpp"
#include "Common/PagedWallpaperGridView.hpp"

class LiveGroupSubPageView;
using LiveGroupSubPageViewPtr = std::shared_ptr<LiveGroupSubPageView>;

class LiveGroupSubPageView
    : public PagedWallpaperGridView<DodoRadaduSuperModelPtr, LivePaperCollectionViewCell> {
public:
    static constexpr const char* kCellId = "LiveGroupSubCollectionCellId";
    static constexpr const char* kPageSize = "12";

    using LiveList = ItemList;
    // item index, the cell's video URL, the cell (null when not on screen), its secret flag and secret
    // index, the page's list, the last page received, the cell's width and height, the total page
    // count, the sort id.
    using TapCellSelectedBlock = std::function<void(
        NSInteger index, const std::string& videoUrl, const LivePaperCollectionViewCellPtr& cell,
        bool isSecret, NSInteger secretIndex, const LiveList& dataMuArr, int page, CGFloat width,
        CGFloat height, int totalPageCount, const std::string& listId)>;

    // Stores its values; builds and requests nothing (the pager gives the page its frame).
    static LiveGroupSubPageViewPtr initWithFrame(const CGRect& frame, const std::string& listId,
                                                 const UIViewControllerPtr& rootVC);
    LiveGroupSubPageView(const CGRect& frame, std::string listId);

    std::string listId;
    TapCellSelectedBlock tapCellSelectedBlock;

    void createCollectionViewWithRefresh() { createGridWithRefresh(); }
    CGSize itemSize() const override;

protected:
    void fetchPage(int wantedPage, PageAnswer answer) override;
    FeedSettings feedSettings() const override;
    const char* cellReuseId() const override { return kCellId; }
    CGFloat cellCornerRadius() const override { return 5; }
    void configureItemCell(LivePaperCollectionViewCell& cell, NSInteger index,
                           const DodoRadaduSuperModelPtr& item) override;
    void fillItemContent(LivePaperCollectionViewCell& cell, UIView& content, NSInteger index,
                         const DodoRadaduSuperModelPtr& item) override;
    void itemTapped(NSInteger index, const LivePaperCollectionViewCellPtr& cell) override;
    void listEndReached() override;
    // The live badge at its own size, 9 points inside the content view's right and bottom edges.
    static void addLiveBadge(UIView& content);
    // A secret item's cover (by the cell's secret index) over the whole content view; nothing otherwise.
    static void addSecretCover(const LivePaperCollectionViewCell& cell, UIView& content);
};
