#pragma once
// UIImageView: shows an image placed by the content mode (scale to fill, aspect fit, aspect fill,
// centre, the edges and corners); a template image is drawn in the tint colour.

#include <memory>

#include "Graphics/ImageDecoding.hpp"
#include "Graphics/UIImage.hpp"
#include "UIKit/UIView.hpp"

class UIImageView;
using UIImageViewPtr = std::shared_ptr<UIImageView>;

class UIImageView : public UIView {
public:
    explicit UIImageView(const CGRect& frame = CGRectZero);
    // initWithImage: the frame takes the image's size.
    explicit UIImageView(UIImagePtr image);

    const UIImagePtr& image() const { return image_; }
    void setImage(UIImagePtr image);
    const UIImagePtr& highlightedImage() const { return highlightedImage_; }
    void setHighlightedImage(UIImagePtr image);
    bool isHighlighted() const { return highlighted_; }
    void setHighlighted(bool highlighted);

    void setContentMode(UIViewContentMode mode) override;
    void tintColorDidChange() override;
    void didMoveToWindow() override;
    CGSize sizeThatFits(const CGSize& size) const override;
    CGSize intrinsicContentSize() const override;

    // Where the image lands in the bounds for the current content mode (may overflow them).
    CGRect imageFrame() const;

private:
    void updateContents();

    UIImagePtr image_;
    UIImagePtr highlightedImage_;
    bool highlighted_ = false;
};

// The rectangle that contents of a size take in bounds under a gravity.
CGRect CAGravityRect(CAGravity gravity, CGSize contentSize, const CGRect& bounds);

// The pixels a picture (its pixels taken a point each) needs where it lands in bounds under a gravity on
// the main screen: nothing beyond what is drawn. Null (the whole picture) while bounds have no size.
ImageDisplaySize drawnPixelSize(CAGravity gravity, const CGRect& bounds);
