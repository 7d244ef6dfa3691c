#pragma once
// A static-wallpaper grid cell that only carries the item's per-cell state; the list's cell block
// builds its content.

#include <memory>
#include <string>

#include "UIKit/UICollectionViewCell.hpp"
#include "UIKit/UIImageView.hpp"

class StaticPaperCollectionViewCell;
using StaticPaperCollectionViewCellPtr = std::shared_ptr<StaticPaperCollectionViewCell>;

class StaticPaperCollectionViewCell : public UICollectionViewCell {
public:
    using UICollectionViewCell::UICollectionViewCell;

    NSInteger cellIndex = 0;
    std::string imgUrlStr;  // the item's source URL, read back when the item is tapped
    bool isSecretPaper = false;
    NSInteger secretIndex = 0;
    std::shared_ptr<UIImageView> cellIV;  // kept by pickers that restyle the image later
    NSInteger sortType = 0;
    bool isShowBuadFeed = false;
};
