#pragma once
// A reusable photo grid: square thumbnails of the album's photos under a large title, a top bar whose
// small title shows once the grid has scrolled and, unless isDynamicB, the make button at the bottom.
// Its owner sets the texts and the tap block and decides what a tap means.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Common/SuperCollectionView.hpp"
#include "Creation/FlashPhotoModel.hpp"
#include "UIKit/UIButton.hpp"
#include "UIKit/UIImageView.hpp"
#include "UIKit/UILabel.hpp"

class FlashingPhotoCustomView;
using FlashingPhotoCustomViewPtr = std::shared_ptr<FlashingPhotoCustomView>;

class FlashingPhotoCustomView : public UIView {
public:
    static constexpr const char* kHeaderId = "flashingPhotoVHeaderId";
    static constexpr const char* kFooterId = "flashingPhotoVFooterId";
    static constexpr const char* kCellId = "flashingPhotoVCellId";
    static constexpr const char* kBackgroundImageName = "temDesInnerBG.jpg";
    // The thumbnail's tag in a cell, and the pick badge's (the owner adds the badge).
    static constexpr long kThumbnailTag = 101;
    static constexpr long kBadgeTag = 10;

    using UIView::UIView;

    std::string vcTitle;
    std::string vcSubtitle;
    bool isDynamicB = false;
    std::vector<FlashPhotoModelPtr> phassetArray;
    std::function<void(const NSIndexPath& indexPath, UICollectionView& collectionView)>
        tapFlashingPhotoCellSelectBlock;
    // Asked for each cell shown, after its thumbnail: the owner adds the cell's badge, if any.
    std::function<void(const UICollectionViewCellPtr& cell, const NSIndexPath& indexPath)> decorateCellBlock;

    UIButtonPtr backBtn;
    UIButtonPtr makeLivePhotoBtn;
    SuperCollectionViewPtr mainCV;
    UILabelPtr vcTitleLab;
    UIViewPtr topNavV;
    float serachOffsetY = 0;

    void configUIInFlashingPhoto();
    void createPlayAnimateImg();
    void topNavView();
    void createCollectionViewAndRefreshInFlashingPhoto();
    void createMakeFlashingPhotoBtn();
    void createSectionHeaderViewInFlashingPhoto(const UIViewPtr& headerContainer);
    void cvScrollSearchOffsetInVFlashingPhoto(UIScrollView& scrollView);
    // The grid shows these photos (built, or reloaded when built already).
    void showPhotos(std::vector<FlashPhotoModelPtr> models);

private:
    UICollectionViewCellPtr configureCell(UICollectionView& collectionView, const NSIndexPath& indexPath);
};
