#pragma once
// The header the list screens of the categories take: a 44-point navigation bar under the status bar
// with a back button on the left and a centred title. Screens derive from it (or place a bare one at
// their top) and lay their content out from the bottom of navView.
//
// It also carries a small kit for a simple category grid (a banner slot, an empty-result image, a grid
// of SortModel items and a load-more footer), each part made on first use.

#include <functional>
#include <memory>
#include <vector>

#include "Backend/SortModel.hpp"
#include "Common/SuperCollectionView.hpp"
#include "UIKit/UIButton.hpp"
#include "UIKit/UIImageView.hpp"
#include "UIKit/UILabel.hpp"

class SortSuperView;
using SortSuperViewPtr = std::shared_ptr<SortSuperView>;

class SortSuperView : public UIView {
public:
    static constexpr const char* kCellId = "collectionViewCellId";
    static constexpr const char* kDefaultTitle = "分类";
    // The bar's height.
    static constexpr CGFloat kBarHeight = 44;
    // How far down the bar's top sits: 44 points on tall screens, else 20.
    static CGFloat barTop();

    // init / initWithFrame: build nothing.
    SortSuperView() = default;
    using UIView::UIView;

    // The bar (navView, backBtn, navLab). Hosts call it once, set navLab's text and add their own
    // action to backBtn.
    void createTopView();

    // The kit.
    void createBannerView();
    void updateBannerViewWithViewHeight(float height);
    void createNullViewInSortSuperView();
    void createCollectionViewInSortSuperView();
    // A pull-up footer on the grid whose action is requestNextPageInResultView.
    void addCollectionFooterInSortSuperView();
    // The footer's action: nothing here; a subclass that installs the footer loads its next page.
    virtual void requestNextPageInResultView() {}

    // A category tile: the category's picture filling the cell, a hidden mask and its name in white
    // bold 22 across the middle (corner radius 5, clipped).
    static void fillSortTile(UICollectionViewCell& cell, const SortModelPtr& item);

    std::function<void(const NSIndexPath& indexPath)> tapDidSelectedBlock;
    // The kit grid's geometry: three columns when set, two when not.
    bool isTabSort = false;
    UIViewPtr navView;
    UIButtonPtr backBtn;
    UILabelPtr navLab;
    UIImageViewPtr resultNilIV;
    SuperCollectionViewPtr mainCollectionView;
    std::vector<SortModelPtr> modelDataArr;
    UIViewPtr buadBannerView;

private:
    UICollectionViewCellPtr kitCell(UICollectionView& collectionView, const NSIndexPath& indexPath);
};
