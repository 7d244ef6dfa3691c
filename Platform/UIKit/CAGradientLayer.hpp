#pragma once
// CAGradientLayer: an axial gradient over the layer's bounds from two or more colours at locations
// (evenly spread when none are given), between start and end points in unit coordinates; it pads
// with the end colours beyond them.

#include <memory>
#include <vector>

#include "UIKit/CALayer.hpp"

class CAGradientLayer;
using CAGradientLayerPtr = std::shared_ptr<CAGradientLayer>;

class CAGradientLayer : public CALayer {
public:
    static CAGradientLayerPtr layer() { return std::make_shared<CAGradientLayer>(); }

    const std::vector<UIColorPtr>& colors() const { return colors_; }
    void setColors(std::vector<UIColorPtr> colors);
    const std::vector<CGFloat>& locations() const { return locations_; }
    void setLocations(std::vector<CGFloat> locations);
    CGPoint startPoint() const { return startPoint_; }
    void setStartPoint(const CGPoint& point);
    CGPoint endPoint() const { return endPoint_; }
    void setEndPoint(const CGPoint& point);

    void drawInContext(CGContext& context) override;
    bool hasCustomDrawing() const override { return !colors_.empty(); }

private:
    std::vector<UIColorPtr> colors_;
    std::vector<CGFloat> locations_;
    CGPoint startPoint_{0.5, 0};
    CGPoint endPoint_{0.5, 1};
};
