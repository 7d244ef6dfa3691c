/*
 * Draws into a temporary bitmap context and returns what was drawn: one method captures a view
 * through its layer, the other stacks a picture, a watermark and a label's text. Both reject empty
 * sizes before beginning the context. The image has to be read before the context is ended,
 * because ending it removes the bitmap the image comes from.
 */
#include "Common/UIImageWaterImg.hpp"

#include "Graphics/CGContext.hpp"
#include "Graphics/UIGraphics.hpp"
#include "UIKit/UIScreen.hpp"

UIImagePtr UIImageWaterImg::backImgFromView(const UIView& view) {
    const CGSize size = view.bounds().size;
    if (size.width <= 0 || size.height <= 0) return nullptr;
    UIGraphicsBeginImageContextWithOptions(size, view.opaque, UIScreen::mainScreen().scale());
    CGContext* context = UIGraphicsGetCurrentContext();
    if (!context) return nullptr;
    view.layer()->renderInContext(*context);
    UIImagePtr image = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    return image;
}

UIImagePtr UIImageWaterImg::AddWaterImageWithImage(const UIImagePtr& image, const UIImagePtr& waterImage,
                                                   const CGRect& waterImageRect, UILabel* lab,
                                                   const CGRect& labRect) {
    if (!image) return nullptr;
    const CGSize size = image->size();
    if (size.width <= 0 || size.height <= 0) return nullptr;
    UIGraphicsBeginImageContextWithOptions(size, false, UIScreen::mainScreen().scale());
    if (!UIGraphicsGetCurrentContext()) return nullptr;
    // Drawing order is stacking order: the watermark covers the picture and the text covers both.
    // Either overlay may be null and is then skipped.
    image->drawInRect(CGRectMake(0, 0, size.width, size.height));
    if (waterImage) waterImage->drawInRect(waterImageRect);
    if (lab) lab->drawTextInRect(labRect);
    UIImagePtr result = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    return result;
}
