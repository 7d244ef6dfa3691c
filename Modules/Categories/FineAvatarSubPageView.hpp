#pragma once
// One category of the static and avatar category screen (and the avatar group of the group screen): a
// three-column grid of static wallpapers (portrait) or avatars (square), 18 a page, with feed ads, a
// toast at the end of the list and the move to the next category when the user keeps pulling there.

#include <functional>
#include <memory>
#include <string>

#include "Backend/StaticPapersSuperModel.hpp"
#include "Common/PagedWallpaperGridView.hpp"
#include "Common/StaticPaperCollectionViewCell.hpp"

class FineAvatarSubPageView;
using FineAvatarSubPageViewPtr = std::shared_ptr<FineAvatarSubPageView>;

class FineAvatarSubPageView
    : public PagedWallpaperGridView<StaticPapersSuperModelPtr, StaticPaperCollectionViewCell> {
public:
    static constexpr const char* kCellId = "FineAvatarSubPageView";
    static constexpr long kPageSize = 18;

    using PaperList = ItemList;
    // item index, the last page received, the total page count, the page's list, the cell's image URL,
    // the cell (null when not on screen), its secret flag, its width and height, its secret index.
    using TapCellSelectedBlock =
        std::function<void(NSInteger index, int page, int totalPageCount, const PaperList& dataMuArr,
                           const std::string& imgUrl, const StaticPaperCollectionViewCellPtr& cell,
                           bool isSecret, CGFloat width, CGFloat height, NSInteger secretIndex)>;

    // Stores its values; builds and requests nothing.
    static FineAvatarSubPageViewPtr initWithFrame(const CGRect& frame, const std::string& listId,
                                                  bool isStaticSort, const UIViewControllerPtr& rootVC);
    FineAvatarSubPageView(const CGRect& frame, std::string listId, bool isStaticSort);

    std::string listId;
    bool isStaticSort = false;
    TapCellSelectedBlock tapCellSelectedBlock;

    void reqeustNextPage() { requestNextPage(); }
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
    void listEndReached() override;
    // A total of 0 keeps the one held.
    bool takesTotal(int answeredTotal) const override { return answeredTotal != 0; }
};
