#pragma once
// A live-wallpaper grid cell that only carries the item's per-cell state; the list's cell block
// builds its content.

#include <memory>
#include <string>

#include "UIKit/UICollectionViewCell.hpp"

class LivePaperCollectionViewCell;
using LivePaperCollectionViewCellPtr = std::shared_ptr<LivePaperCollectionViewCell>;

class LivePaperCollectionViewCell : public UICollectionViewCell {
public:
    using UICollectionViewCell::UICollectionViewCell;

    NSInteger cellIndex = 0;
    std::string videoUrlStr;  // the item's visit URL, read back when the item is tapped
    UIViewPtr playContentView;
    UIViewPtr operateView;  // the detail operation bar laid over the cell
    bool isSecretPaper = false;
    NSInteger secretIndex = 0;
    // The cell shows a feed ad, so the list offers no cell for a detail's zoom back.
    bool isShowBuadFeed = false;
};
