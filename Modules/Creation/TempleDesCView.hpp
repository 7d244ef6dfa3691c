#pragma once
// The template list screen's view: a background picture, a top bar (back button, a title that shows
// once the list has scrolled past its large header) and a two-column grid of template cells under the
// header "模板定制".

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Common/SuperCollectionView.hpp"
#include "Creation/TemDesModel.hpp"
#include "UIKit/UIButton.hpp"
#include "UIKit/UIImageView.hpp"
#include "UIKit/UILabel.hpp"
#include "UIKit/UIView.hpp"

class TempleDesCView;
using TempleDesCViewPtr = std::shared_ptr<TempleDesCView>;

class TempleDesCView : public UIView {
public:
    static constexpr const char* kCellId = "templeDesVCellId";
    static constexpr const char* kHeaderId = "templeDesVHeaderId";
    static constexpr const char* kFooterId = "templeDesVFooterId";

    explicit TempleDesCView(const CGRect& frame);

    std::string vcTitle;
    std::string vcSubtitle;
    std::vector<TemDesModelPtr> CVDataArr;
    std::function<void(const NSIndexPath& indexPath)> tapTempleDesCellSelectBlock;

    UIImageViewPtr bgIV;
    UIViewPtr topNavV;
    UIButtonPtr backBtn;
    UILabelPtr vcTitleLab;
    SuperCollectionViewPtr mainCV;
    float serachOffsetY = 55;

    void configUIInTempleDesCV();
    void createPlayVideo();
    void topNavView();
    // The first call builds the grid, later calls reload it.
    void createCollectionView();
    void createSectionHeaderView(const UIViewPtr& container);
    void cvScrollSearchOffset(UIScrollView& scrollView);

    static CGSize itemSizeForWidth(CGFloat width);

private:
    UICollectionViewCellPtr configureCell(UICollectionView& view, const NSIndexPath& indexPath);
};
