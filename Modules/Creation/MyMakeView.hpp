#pragma once
// The list of the user's makes: a top bar with the back button and "我的制作", then a two-column grid
// of the kept movies (each shown by its first frame), or the empty-state picture when there is none.

#include <functional>
#include <memory>
#include <vector>

#include "Common/SuperCollectionView.hpp"
#include "Creation/MyMakeModel.hpp"
#include "UIKit/UIButton.hpp"
#include "UIKit/UIImageView.hpp"
#include "UIKit/UIView.hpp"

class MyMakeView;
using MyMakeViewPtr = std::shared_ptr<MyMakeView>;

class MyMakeView : public UIView {
public:
    static constexpr const char* kCellId = "CollectionViewCellId";

    static MyMakeViewPtr initWithFrame(const CGRect& frame);
    explicit MyMakeView(const CGRect& frame);

    UIViewPtr topSearchOrBackView;
    UIButtonPtr backBtn;
    SuperCollectionViewPtr listCollectionView;
    UIImageViewPtr resultNilIV;
    std::vector<MyMakeModelPtr> listDataMuArr;
    std::function<void(NSInteger item)> tapMyMakeViewCellBlock;

    void createTopNavView();
    // The first call builds the grid, later calls reload it.
    void createListCollectionViewWithRefresh();
    // The first call adds the empty-state picture; a later one shows it again and hides the grid.
    void createNullView();

    // The grid item's size for a view width W: (W − 44) / 2 wide (single precision), 279 : 166 tall.
    static CGSize itemSizeForWidth(CGFloat width);

private:
    UICollectionViewCellPtr configureCell(UICollectionView& view, const NSIndexPath& indexPath);
};
