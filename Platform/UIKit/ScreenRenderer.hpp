#pragma once
// ScreenRenderer: the screen's pixels. It draws the visible windows into one bitmap at the device
// scale and, after the first frame, redraws only the areas of layers that changed (it collects them
// through CALayer's display observer, so only one renderer may exist at a time).

#include <memory>
#include <unordered_map>
#include <vector>

#include "Foundation/CGGeometry.hpp"
#include "Graphics/CGImage.hpp"
#include "Graphics/UIImage.hpp"
#include "UIKit/CALayer.hpp"

// A rectangle of device pixels.
struct PixelRect {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const PixelRect&) const = default;
};

class ScreenRenderer {
public:
    // size in points; scale in pixels per point.
    ScreenRenderer(CGSize size, CGFloat scale);
    ~ScreenRenderer();
    ScreenRenderer(const ScreenRenderer&) = delete;
    ScreenRenderer& operator=(const ScreenRenderer&) = delete;

    CGSize size() const { return size_; }
    CGFloat scale() const { return scale_; }
    const CGImageRef& framebuffer() const { return framebuffer_; }

    // Whether something changed since the last update.
    bool needsUpdate() const { return fullRedraw_ || !dirty_.empty(); }
    // Lays out the visible windows and redraws what changed; returns the redrawn areas (none when
    // nothing changed).
    std::vector<PixelRect> update();
    // The next update redraws everything.
    void setNeedsFullRedraw();

    // The screen as an image at the device scale (after an update).
    UIImagePtr snapshot();

    // The areas the last update redrew.
    const std::vector<PixelRect>& lastDamage() const { return lastDamage_; }

private:
    struct Box {
        std::weak_ptr<CALayer> layer;
        CGRect subtree;  // screen points, empty when nothing of it shows
        bool backdrop = false;
    };
    void layerChanged(CALayer& layer);
    void measure(CALayer& layer, const CGAffineTransform& toScreen, std::unordered_map<CALayer*, Box>& boxes,
                 CGRect* subtreeOut, double now);
    std::vector<PixelRect> toPixels(std::vector<CGRect> areas) const;

    CGSize size_;
    CGFloat scale_;
    CGImageRef framebuffer_;
    bool fullRedraw_ = true;
    std::unordered_map<CALayer*, std::weak_ptr<CALayer>> dirty_;
    std::unordered_map<CALayer*, Box> boxes_;
    std::vector<PixelRect> lastDamage_;
};
