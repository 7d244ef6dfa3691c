/*
 * Builds a cell whose single picture fills it, and registers a factory so that loading the nib by
 * name yields such a cell.
 */
#include "Creation/VideoMakeCollectionViewCell.hpp"

#include <mutex>

#include "UIKit/UINib.hpp"

void VideoMakeCollectionViewCell::registerNib() {
    static std::once_flag once;
    std::call_once(once, [] {
        UINib::registerNibNamed(kNibName, [](const CGRect& frame) -> UIViewPtr {
            return std::make_shared<VideoMakeCollectionViewCell>(frame);
        });
    });
}

VideoMakeCollectionViewCell::VideoMakeCollectionViewCell(const CGRect& frame) : UICollectionViewCell(frame) {
    // The nib's layout: the picture fills the cell, aspect fill, clipped.
    auto background = std::make_shared<UIImageView>(CGRectMake(0, 0, frame.size.width, frame.size.height));
    background->setContentMode(UIViewContentMode::ScaleAspectFill);
    background->setClipsToBounds(true);
    // The content view must take ownership here: videoMakeCellBg is weak and would expire when the
    // constructor ends.
    contentView()->addSubview(background);
    videoMakeCellBg = background;
}
