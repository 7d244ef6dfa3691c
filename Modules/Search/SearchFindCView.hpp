#pragma once
// An earlier "find" page: a search entry bar, a hot-search block with "换一批", three entry buttons
// and tag sections, each with a tappable heading and a strip of three wallpaper thumbnails. The view
// answers the strips' data-source and layout questions; a strip's tag is its section number.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "Backend/HotTagsModel.hpp"
#include "Common/SuperTableView.hpp"
#include "Search/HotSearchModel.hpp"
#include "UIKit/UIButton.hpp"
#include "UIKit/UICollectionView.hpp"
#include "UIKit/UICollectionViewFlowLayout.hpp"
#include "UIKit/UIImageView.hpp"
#include "UIKit/UILabel.hpp"

class SearchFindCView;
using SearchFindCViewPtr = std::shared_ptr<SearchFindCView>;

class SearchFindCView : public UIView,
                        public UICollectionViewDataSource,
                        public UICollectionViewDelegateFlowLayout {
public:
    static constexpr const char* kCellId = "searchCollectionVCellId";
    static constexpr const char* kSearchText = "搜索想要的壁纸";
    static constexpr NSInteger kHotWordTagBase = 1300;
    static constexpr NSInteger kHotWordColumns = 4;
    static constexpr std::size_t kHotWordLength = 4;
    static constexpr NSInteger kStripItems = 3;

    // A hot word: a model (its name is shown) or the text itself.
    using HotSearchEntry = std::variant<HotSearchModelPtr, std::string>;

    // init: a zero frame and the dark background; nothing built.
    SearchFindCView();

    UIButtonPtr searchBarBtn;
    UILabelPtr searchLab;
    float searchBtnHeight = 0;
    UIViewPtr tableHeaderView;
    UIButtonPtr changeBatchBtn;
    float hotSearchViewHInSave = 0;
    CGRect searchOriginFrame = CGRectZero;
    UIButtonPtr todayRecommendBtn, newestWallBtn, hotListBtn;
    UIImageViewPtr resultNilIV;
    std::vector<HotSearchEntry> hotSearchDataArr;
    // The tag sections: each tag's tagTitle and its images.
    std::vector<HotTagsModelPtr> photoDataArr;
    SuperTableViewPtr superTV;
    CGRect superTVOriginFrame = CGRectZero;
    bool isRequestBuadFeedAd = false;
    bool isShowFeedAdCell = false;
    std::int32_t showAdZoomIndex = 0;
    std::function<void(NSInteger index)> tapHotSearchBtnBlock;
    std::function<void(NSInteger section)> tapSectionHeaderBlock;
    std::function<void(NSInteger listTag, const NSIndexPath& indexPath, const CGRect& frame)>
        tapSearchCollectionCellBlock;

    // The hot-search block (not a property of the class; null until built).
    const UIViewPtr& hotSearchView() const { return hotSearchView_; }
    // The text a hot word's button shows: the name or the text, cut to its first four characters.
    static std::string hotWordTitle(const HotSearchEntry& entry);

    void createSearchV();
    void configUIInSearchFindVC();
    void createTableViewHeaderView();
    // Fills (or refills) the hot-search block in the container; returns its height.
    float createHotSearchV(const UIViewPtr& superView);
    // The three entry buttons in the container; returns the height they take (62).
    float createSpecifyBtnWithSuperView(const UIViewPtr& superView);
    void createCollectionViewWithRefresh() {}
    void requestNextPageInTableView() {}
    void createNullView();
    UIViewPtr createSectionHeaderView(NSInteger section);
    void setCollectionViewContentOffset(UIScrollView& scrollView);
    void tapHotSearchBtnAction(UIButton& button);
    void tapSectionHeader(UIButton& button);

    // The strips.
    NSInteger numberOfSectionsInCollectionView(UICollectionView& collectionView) override;
    NSInteger numberOfItemsInSection(UICollectionView& collectionView, NSInteger section) override;
    UICollectionViewCellPtr cellForItemAtIndexPath(UICollectionView& collectionView,
                                                   const NSIndexPath& indexPath) override;
    std::optional<CGSize> sizeForItemAtIndexPath(UICollectionView& collectionView,
                                                 UICollectionViewLayout& layout,
                                                 const NSIndexPath& indexPath) override;
    std::optional<UIEdgeInsets> insetForSectionAtIndex(UICollectionView& collectionView,
                                                       UICollectionViewLayout& layout,
                                                       NSInteger section) override;
    std::optional<CGFloat> minimumLineSpacingForSectionAtIndex(UICollectionView& collectionView,
                                                               UICollectionViewLayout& layout,
                                                               NSInteger section) override;
    std::optional<CGFloat> minimumInteritemSpacingForSectionAtIndex(UICollectionView& collectionView,
                                                                    UICollectionViewLayout& layout,
                                                                    NSInteger section) override;
    void didSelectItemAtIndexPath(UICollectionView& collectionView, const NSIndexPath& indexPath) override;

private:
    // The search bar's height B, from the main screen's width.
    static float barHeight();
    // The section's tag model; null when the section is not in photoDataArr.
    HotTagsModelPtr sectionTag(NSInteger section) const;

    UIViewPtr hotSearchView_;
};
