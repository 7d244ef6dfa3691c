#pragma once
// The album pickers' nib cell: one background picture outlet and no behaviour of its own. The
// flashing photo picker registers it for its grid and hides the outlet.

#include <memory>

#include "UIKit/UICollectionViewCell.hpp"
#include "UIKit/UIImageView.hpp"

class VideoMakeCollectionViewCell;
using VideoMakeCollectionViewCellPtr = std::shared_ptr<VideoMakeCollectionViewCell>;

class VideoMakeCollectionViewCell : public UICollectionViewCell {
public:
    static constexpr const char* kNibName = "VideoMakeCollectionViewCell";
    // Makes the nib loadable under kNibName (once; later calls do nothing).
    static void registerNib();

    explicit VideoMakeCollectionViewCell(const CGRect& frame = CGRectZero);

    // The nib's outlet (held weakly by the platform; the content view owns it).
    std::weak_ptr<UIImageView> videoMakeCellBg;
};
