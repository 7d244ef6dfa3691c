#pragma once
// Images made from views (the image category WaterImg): a view snapshot and an image with a
// watermark and a label's text on it.

#include "Graphics/UIImage.hpp"
#include "UIKit/UILabel.hpp"
#include "UIKit/UIView.hpp"

class UIImageWaterImg {
public:
    // The view's layer rendered into a bitmap of its bounds size at the screen's scale, opaque when the
    // view is; nullptr for an empty view.
    static UIImagePtr backImgFromView(const UIView& view);
    // The image at its size, the watermark in its rectangle, then the label's text drawn in its
    // rectangle, at the screen's scale; nullptr without an image.
    static UIImagePtr AddWaterImageWithImage(const UIImagePtr& image, const UIImagePtr& waterImage,
                                             const CGRect& waterImageRect, UILabel* lab,
                                             const CGRect& labRect);
};
