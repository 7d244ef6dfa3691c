#pragma once
// A cell of the font list. The list rebuilds its content each time it hands the cell out; the
// properties hold the views built last.

#include <memory>

#include "UIKit/UIButton.hpp"
#include "UIKit/UICollectionViewCell.hpp"
#include "UIKit/UIImageView.hpp"
#include "UIKit/UILabel.hpp"

class FontCollectionViewCell;
using FontCollectionViewCellPtr = std::shared_ptr<FontCollectionViewCell>;

class FontCollectionViewCell : public UICollectionViewCell {
public:
    using UICollectionViewCell::UICollectionViewCell;

    UIImageViewPtr fontPreviewIV;
    UILabelPtr fontLab;
    UIButtonPtr downBtn;
};
