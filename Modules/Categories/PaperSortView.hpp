#pragma once
// The category browser's view: a back button and a search bar on top, a column of the four kinds
// (壁纸, 头像, 动漫, 颜色) on the left and a grid of the selected kind's categories on the right. The
// kinds' level-2 categories come from the category-info request; 壁纸 and 动漫 show the level-3 groups
// of each level-2 category, one section per category, fetched one category at a time.

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Backend/SortModel.hpp"
#include "Common/SuperCollectionView.hpp"
#include "Common/UpDownCarouselView.hpp"
#include "UIKit/UIButton.hpp"
#include "UIKit/UIScrollView.hpp"
#include "UIKit/UIView.hpp"

class PaperSortView;
using PaperSortViewPtr = std::shared_ptr<PaperSortView>;

class PaperSortView : public UIView {
public:
    static constexpr NSInteger kKindPaper = 0;
    static constexpr NSInteger kKindAvatar = 1;
    static constexpr NSInteger kKindComics = 2;
    static constexpr NSInteger kKindColor = 3;
    static constexpr int kKindCount = 4;
    // The category-info slot of kind k is k + this.
    static constexpr int kCategoryInfoOffset = 4;
    static constexpr const char* kHeaderId = "PaperSortViewHeaderId";
    static constexpr const char* kCellId = "PaperSortViewCellId";
    static constexpr const char* kEventId = "UmengSortEvent";
    static constexpr const char* kExpandTitle = "展开更多";
    static constexpr const char* kCollapseTitle = "向上收起";
    static constexpr long kExpandTagBase = 1000;
    // The spinner stays this long after a level-2 answer.
    static constexpr double kSpinnerDelay = 1.0;

    using Groups = std::vector<SortModelPtr>;

    // Frame: the main screen's bounds. Builds the layout, selects 壁纸 (asking for its categories) and
    // shows the spinner.
    static PaperSortViewPtr initWithFrame(const CGRect& frame);
    explicit PaperSortView(const CGRect& frame);

    // The colour of a 颜色 category's name; null for a name outside the table.
    static UIColorPtr colorForName(const std::string& name);
    // The analytics label of selecting a kind.
    static const char* eventLabelForKind(NSInteger kind);

    std::vector<SortModelPtr> titleMuArr;
    std::vector<UIButtonPtr> svSubBtnMuArr;
    NSInteger btnIndex = 0;
    std::vector<SortModelPtr> paperDataList1MuArr;
    std::vector<SortModelPtr> avatarDataList1MuArr;
    std::vector<SortModelPtr> comicsDataList1MuArr;
    std::vector<SortModelPtr> colorDataList1MuArr;
    // Section i holds the groups of level-2 category i, in fetch order.
    std::vector<Groups> paperDataListMuArr;
    std::vector<Groups> comicsDataListMuArr;
    // Kinds 1 and 3 have no level 3: these stay empty.
    std::vector<Groups> avatarDataListMuArr;
    std::vector<Groups> colorDataListMuArr;
    // The expanded section numbers, one set for all kinds.
    std::vector<NSInteger> lookMoreSectionMuArr;
    // (category id, category name) of a tapped item.
    std::function<void(const std::string& typeId, const std::string& sortName)> tapCellSelectedBlock;

    UIButtonPtr backBtn;
    UIButtonPtr searchBarBtn;
    UpDownCarouselViewPtr updownCarouselV;
    UIScrollViewPtr leftSV;
    UIViewPtr leftSVContentV;
    UIViewPtr rightView;
    SuperCollectionViewPtr mainCollectV;

    void creatUIInPaperSortView();
    void createTopNavViewWithSuperView(const UIViewPtr& superView);
    void createLeftSVWithSuperView(const UIViewPtr& superView);
    // Builds the grid the first time, reloads it afterwards.
    void createRightCollectV();
    // The four kinds and their buttons, then kind 0 selected.
    void reqeustNetData();
    void createSubViewInLeftSV();
    void selectedIndexBtnWithIndex(NSInteger index);
    void tapLeftSVSubBtnAction(const UIButton& button);
    void tapLookMoreBtnAction(UIButton& button);
    // One request per kind at a time: a kind selected again while its request is out waits for it.
    void requestList2DataWithSortType(NSInteger kind);
    void requestList3GroupWithCategoryId(const std::string& categoryId, NSInteger sortType3,
                                         NSInteger btnSortType);
    void addLottieView();
    void removeLottieView();

    // The level-2 and level-3 lists of a kind (the level-3 list of 头像 and 颜色 is always empty).
    std::vector<SortModelPtr>& level2List(NSInteger kind);
    std::vector<Groups>& level3List(NSInteger kind);
    bool isRequestingLevel2(NSInteger kind) const;

private:
    NSInteger numberOfSections();
    NSInteger numberOfItems(NSInteger section);
    CGSize itemSize() const;
    UICollectionReusableViewPtr sectionHeader(UICollectionView& view, const std::string& kind,
                                              const NSIndexPath& indexPath);
    UICollectionViewCellPtr configureCell(UICollectionView& view, const NSIndexPath& indexPath);
    void didSelect(UICollectionView& view, const NSIndexPath& indexPath);
    const SortModelPtr* groupAt(NSInteger kind, NSInteger section, NSInteger item);
    const SortModelPtr* level2At(NSInteger kind, NSInteger item);

    std::array<bool, kKindCount> requestingLevel2_{};
};
