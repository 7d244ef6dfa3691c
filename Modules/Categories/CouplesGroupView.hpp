#pragma once
// The couple sets list under the "情侣套图" bar: one section per pair, the two images side by side,
// under each pair its name and "一键下载". Items 2k and 2k + 1 of the list form pair k; a page with an
// unpaired last item adds its pairs only.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Backend/StaticPapersSuperModel.hpp"
#include "Categories/SortSuperView.hpp"
#include "Common/SuperCollectionView.hpp"

class CouplesGroupView;
using CouplesGroupViewPtr = std::shared_ptr<CouplesGroupView>;

class CouplesGroupView : public SortSuperView {
public:
    static constexpr const char* kTitle = "情侣套图";
    static constexpr const char* kDownTitle = "一键下载";
    static constexpr const char* kHeaderId = "CouplesGroupViewHeaderId";
    static constexpr const char* kFooterId = "CouplesGroupViewFooterId";
    static constexpr const char* kCellId = "CouplesGroupViewCellId";
    // The built-in static list of the couple sets and its page size.
    static constexpr long kListType = 3;
    static constexpr long kPageSize = 12;
    static constexpr long kDownTagBase = 100;

    using PaperList = std::shared_ptr<std::vector<StaticPapersSuperModelPtr>>;
    using TapSectionHeaderDownBlock =
        std::function<void(const std::string& firstImgUrl, const std::string& secondImgUrl)>;
    // Item index, image URL, secret flag (always NO), secret index (always 0), the cell's frame in the
    // view.
    using TapCellSelectedBlock = std::function<void(NSInteger index, const std::string& imgUrl, bool isSecret,
                                                    NSInteger secretIndex, CGRect cellFrame)>;

    // The bar, then the first page.
    static CouplesGroupViewPtr initWithFrame(const CGRect& frame);
    using SortSuperView::SortSuperView;

    SuperCollectionViewPtr collectionV;
    // Every pair loaded so far, shared with the detail screen (which may append pages to it).
    PaperList dataMuArr = std::make_shared<std::vector<StaticPapersSuperModelPtr>>();
    // The last page that arrived (0 before the first); a failed attempt leaves it.
    int page = 0;
    int totalPageCount = 0;
    bool isScrollToEnd = false;
    TapSectionHeaderDownBlock tapSectionHeaderDownBlock;
    TapCellSelectedBlock tapCellSelectedBlock;

    void createCouplesGroupTopView();
    void requestNetData();
    void requestNextPage();
    // Builds the grid the first time; afterwards only reloads it.
    void createCouplesGroupViewUIWithRefresh();
    void tapNowDownBtnAction(const UIButton& button);
    // The frame in this view of the cell of item index, scrolled to the centre; {0, 0, 0.1, 0.1} when
    // the grid holds no such item or the cell is not on screen.
    CGRect manualRefreshCollectionViewWithCurrentItemIndex(NSInteger index);
    // The detail's next page, through the same request: appended to the shared list as a load-more.
    void loadPageForDetail(int wantedPage, std::function<void(bool success, int totalPageCount)> done);

    CGSize itemSize() const;
    NSInteger numberOfPairs() const { return NSInteger(dataMuArr->size() / 2); }
    bool isRequesting() const { return requesting_; }

    void layoutSubviews() override;

private:
    void pageAnswered(int askedPage, std::vector<StaticPapersSuperModelPtr> models, int total);
    UICollectionViewCellPtr configureCell(UICollectionView& view, const NSIndexPath& indexPath);
    UICollectionReusableViewPtr sectionFooter(UICollectionView& view, const std::string& kind,
                                              const NSIndexPath& indexPath);
    void didSelect(UICollectionView& view, const NSIndexPath& indexPath);
    void didScroll(UIScrollView& scrollView);
    CGRect gridFrame() const;

    bool requesting_ = false;
    std::vector<std::function<void()>> afterRequest_;
};
