#include "UIKit/CAGradientLayer.hpp"

#include "Graphics/CGContext.hpp"

void CAGradientLayer::setColors(std::vector<UIColorPtr> colors) {
    colors_ = std::move(colors);
    changed();
}

void CAGradientLayer::setLocations(std::vector<CGFloat> locations) {
    locations_ = std::move(locations);
    changed();
}

void CAGradientLayer::setStartPoint(const CGPoint& point) {
    startPoint_ = point;
    changed();
}

void CAGradientLayer::setEndPoint(const CGPoint& point) {
    endPoint_ = point;
    changed();
}

void CAGradientLayer::drawInContext(CGContext& context) {
    std::vector<CGColor> colors;
    for (const auto& c : colors_) colors.push_back(c ? c->cgColor() : CGColor{0, 0, 0, 0});
    // Locations count only when there is one per colour, as on the platform.
    auto gradient =
        CGGradient::create(colors, locations_.size() == colors.size() ? locations_ : std::vector<CGFloat>{});
    const CGRect b = bounds();
    auto at = [&](CGPoint unit) {
        return CGPoint{b.origin.x + unit.x * b.size.width, b.origin.y + unit.y * b.size.height};
    };
    CGPoint start = at(startPoint_), end = at(endPoint_);
    if (start == end) end.y += 1e-3;  // a degenerate axis shows the last colour
    context.saveGState();
    // The gradient is the layer's own background: it follows the corner radius whether or not the
    // layer clips its sublayers.
    context.beginPath();
    context.addRoundedRect(b, cornerRadius());
    context.clip();
    context.drawLinearGradient(gradient, start, end,
                               kCGGradientDrawsBeforeStartLocation | kCGGradientDrawsAfterEndLocation);
    context.restoreGState();
}
