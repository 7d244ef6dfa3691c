/*
 * Layer changes reach this code through the display observer and collect in dirty_ until update()
 * runs. An update lays out the visible windows, measures the screen box of the layers in their
 * trees, and turns the old and new boxes of the dirty layers into pixel rectangles. It then clips
 * Cairo to those rectangles and draws the window trees through the clip. boxes_ carries the
 * measurements from one frame to the next, since the place a layer has left must be repainted too.
 */
#include "UIKit/ScreenRenderer.hpp"

#include <cairo.h>

#include <algorithm>
#include <cmath>

#include "Foundation/RunLoop.hpp"
#include "UIKit/CARenderer.hpp"
#include "UIKit/MainThreadCheck.hpp"
#include "UIKit/UIVisualEffectView.hpp"
#include "UIKit/UIWindow.hpp"

namespace {
constexpr std::size_t kMaxDamageRects = 16;

// The comparisons are inclusive, so areas that only share an edge count as well: x 0 to 10 and x
// 10 to 15 on the same rows become one rectangle.
bool overlapsOrTouches(const PixelRect& a, const PixelRect& b) {
    return a.x <= b.x + b.width && b.x <= a.x + a.width && a.y <= b.y + b.height && b.y <= a.y + a.height;
}

PixelRect unite(const PixelRect& a, const PixelRect& b) {
    const int x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
    const int x1 = std::max(a.x + a.width, b.x + b.width), y1 = std::max(a.y + a.height, b.y + b.height);
    return {x0, y0, x1 - x0, y1 - y0};
}
}  // namespace

// A scale of zero or less falls back to 1. The bitmap rounds up so that a fractional last pixel
// still has room: 100.5 points at scale 3 gives 302 pixels.
ScreenRenderer::ScreenRenderer(CGSize size, CGFloat scale)
    : size_(size),
      scale_(scale > 0 ? scale : 1),
      framebuffer_(
          CGImage::create(int(std::ceil(size.width * scale_)), int(std::ceil(size.height * scale_)))) {
    CALayer::setDisplayObserver([this](CALayer& layer) { layerChanged(layer); });
}

ScreenRenderer::~ScreenRenderer() {
    // The observer captured this object by raw pointer, so it must not outlive it.
    CALayer::setDisplayObserver(nullptr);
}

// Records a change for the next update. Only the first change after an update wakes the run loop;
// later ones join the same frame.
void ScreenRenderer::layerChanged(CALayer& layer) {
    std::weak_ptr<CALayer> weak = layer.weak_from_this();
    if (weak.expired()) return;  // not yet in any tree: the parent it joins reports the change
    const bool first = dirty_.empty() && !fullRedraw_;
    // Assigning, rather than inserting, replaces an entry left by a dead layer whose address this
    // one now has.
    dirty_[&layer] = std::move(weak);
    if (first) RunLoop::main().wake();
}

void ScreenRenderer::setNeedsFullRedraw() {
    fullRedraw_ = true;
    RunLoop::main().wake();
}

// Stores a box for the layer and, through recursion, for its sublayers, each the union of what its
// subtree draws in screen points. A hidden or nearly transparent layer gets an empty box and its
// sublayers are not visited; hiding a layer therefore damages just the area it had before.
void ScreenRenderer::measure(CALayer& layer, const CGAffineTransform& parentToScreen,
                             std::unordered_map<CALayer*, Box>& boxes, CGRect* subtreeOut, double now) {
    const CALayerState st = layer.presentationAt(now);
    Box box{layer.weak_from_this(), CGRectZero, dynamic_cast<CABackdropLayer*>(&layer) != nullptr};
    if (!st.hidden && st.opacity > 0.002) {
        const CGAffineTransform toScreen =
            CGAffineTransformConcat(CARenderer::transformToSuperlayer(st), parentToScreen);
        CGRect subtree = CGRectApplyAffineTransform(CARenderer::ownDrawingBox(layer, st), toScreen);
        const bool masks = layer.masksToBounds() && !layer.sublayers().empty();
        // The clip limits the sublayers only, not the layer's own drawing. Under rotation it is
        // the bounding rectangle of the turned bounds, so it may be too large but not too small.
        const CGRect clip = masks ? CGRectApplyAffineTransform(st.bounds, toScreen) : CGRectZero;
        for (const auto& sub : layer.sublayers()) {
            CGRect child = CGRectZero;
            measure(*sub, toScreen, boxes, &child, now);
            if (masks) child = CGRectIntersection(child, clip);
            subtree = CGRectUnion(subtree, child);
        }
        box.subtree = subtree;
    }
    if (subtreeOut) *subtreeOut = box.subtree;
    boxes[&layer] = std::move(box);
}

std::vector<PixelRect> ScreenRenderer::toPixels(std::vector<CGRect> areas) const {
    std::vector<PixelRect> rects;
    if (!framebuffer_) return rects;
    const int W = framebuffer_->width(), H = framebuffer_->height();
    for (const CGRect& a : areas) {
        if (CGRectIsEmpty(a)) continue;
        // One pixel more on each side covers antialiased edges.
        const int x0 = std::max(0, int(std::floor(CGRectGetMinX(a) * scale_)) - 1);
        const int y0 = std::max(0, int(std::floor(CGRectGetMinY(a) * scale_)) - 1);
        const int x1 = std::min(W, int(std::ceil(CGRectGetMaxX(a) * scale_)) + 1);
        const int y1 = std::min(H, int(std::ceil(CGRectGetMaxY(a) * scale_)) + 1);
        // Clamping drops what lies off the bitmap: an area wholly to the right ends with x0 at or
        // beyond x1.
        if (x1 > x0 && y1 > y0) rects.push_back({x0, y0, x1 - x0, y1 - y0});
    }
    // Merge overlapping areas until none overlap; too many become their bounding box.
    for (bool merged = true; merged;) {
        merged = false;
        for (std::size_t i = 0; i < rects.size() && !merged; ++i) {
            for (std::size_t j = i + 1; j < rects.size(); ++j) {
                if (overlapsOrTouches(rects[i], rects[j])) {
                    rects[i] = unite(rects[i], rects[j]);
                    rects.erase(rects.begin() + long(j));
                    // A grown rectangle may now reach one that was already passed, so the scan
                    // starts again. Each merge removes one rectangle, which guarantees an end.
                    merged = true;
                    break;
                }
            }
        }
    }
    if (rects.size() > kMaxDamageRects) {
        PixelRect all = rects[0];
        for (const auto& r : rects) all = unite(all, r);
        rects = {all};
    }
    return rects;
}

std::vector<PixelRect> ScreenRenderer::update() {
    UIKIT_ASSERT_MAIN_THREAD();
    std::vector<UIWindow*> windows;
    for (UIWindow* w : UIWindow::windows())
        if (!w->isHidden()) windows.push_back(w);
    // Layout comes before the needsUpdate() test because it can itself change layers, and those
    // changes belong in this frame.
    for (UIWindow* w : windows) w->layoutIfNeeded();
    lastDamage_.clear();
    if (!needsUpdate() || !framebuffer_) return {};

    std::unordered_map<CALayer*, Box> boxes;
    boxes.reserve(boxes_.size());
    // One frame shows every layer at one instant.
    const double now = RunLoop::main().now();
    for (UIWindow* w : windows) measure(*w->layer(), CGAffineTransformIdentity, boxes, nullptr, now);

    std::vector<CGRect> areas;
    if (fullRedraw_) {
        areas.push_back({{0, 0}, size_});
    } else {
        for (const auto& [ptr, weak] : dirty_) {
            auto layer = weak.lock();
            // The key is only an address. Locking and comparing rejects a layer that has died,
            // even if another has since been allocated in its place.
            if (!layer || layer.get() != ptr) continue;
            // What it covered before and what it covers now.
            if (auto old = boxes_.find(ptr); old != boxes_.end() && old->second.layer.lock().get() == ptr)
                areas.push_back(old->second.subtree);
            if (auto now = boxes.find(ptr); now != boxes.end()) areas.push_back(now->second.subtree);
        }
        // A blurred backdrop depends on everything beneath it: it redraws whole.
        const std::size_t changed = areas.size();
        for (const auto& [ptr, box] : boxes) {
            if (!box.backdrop) continue;
            for (std::size_t i = 0; i < changed; ++i) {
                if (CGRectIntersectsRect(areas[i], box.subtree)) {
                    areas.push_back(box.subtree);
                    break;
                }
            }
        }
    }
    // The collected state is cleared before drawing, so a change reported while layers render
    // stays in dirty_ for the next update.
    boxes_ = std::move(boxes);
    dirty_.clear();
    fullRedraw_ = false;

    lastDamage_ = toPixels(std::move(areas));
    if (lastDamage_.empty()) return {};

    cairo_t* cr = cairo_create(framebuffer_->surface());
    // These rectangles are device pixels, so they must be added before cairo_scale switches the
    // context to points.
    for (const auto& r : lastDamage_) cairo_rectangle(cr, r.x, r.y, r.width, r.height);
    cairo_clip(cr);
    // SOURCE replaces the old pixels with black; OVER, restored below, lets the layers blend on
    // top.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_paint(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    cairo_scale(cr, scale_, scale_);
    {
        // The inner scope ends the CGContext before the cairo_t it draws into is destroyed.
        CGContext context(cr, scale_);
        for (UIWindow* w : windows) CARenderer::renderLayer(*w->layer(), context);
    }
    cairo_destroy(cr);
    cairo_surface_flush(framebuffer_->surface());
    return lastDamage_;
}

// The update made here consumes the pending changes, so a caller that tracks damage must read
// lastDamage() afterwards: its next update() won't report them again.
UIImagePtr ScreenRenderer::snapshot() {
    update();
    if (!framebuffer_) return nullptr;
    return UIImage::imageWithCGImage(framebuffer_->copy(), scale_);
}
