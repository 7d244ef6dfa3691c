/*
 * Holds a layer's model state, its sublayers and its attached animations, and reports every change
 * through changed() to one process-wide display observer. Animations do not touch the model:
 * presentationAt() applies them to a copy. addAnimation() tells a second observer, through which
 * the animation clock learns to call tickAnimations(), where start and stop are reported. Parents
 * own their sublayers through shared pointers, while the link back is a raw pointer that must be
 * cleared whenever the two part. The mutating methods belong on the main thread.
 */
#include "UIKit/CALayer.hpp"

#include <algorithm>
#include <cmath>

#include "Foundation/RunLoop.hpp"
#include "UIKit/MainThreadCheck.hpp"

namespace {
CALayer::DisplayObserver& displayObserver() {
    static CALayer::DisplayObserver observer;
    return observer;
}
CALayer::AnimationObserver& animationObserver() {
    static CALayer::AnimationObserver observer;
    return observer;
}
}  // namespace

// Puts the anchor point at the origin, transforms the box about it, then shifts it by the
// position. Bounds of 100 x 50 with a centred anchor at (200, 100) give a frame at (150, 75). The
// bounds' origin plays no part.
CGRect CALayerState::frame() const {
    const CGRect local = {{-anchorPoint.x * bounds.size.width, -anchorPoint.y * bounds.size.height},
                          bounds.size};
    if (CGAffineTransformIsIdentity(transform)) return CGRectOffset(local, position.x, position.y);
    return CGRectOffset(CGRectApplyAffineTransform(local, transform), position.x, position.y);
}

// Sublayers may outlive this layer through other owners, and their raw back pointer would dangle.
CALayer::~CALayer() {
    for (auto& sub : sublayers_) sub->superlayer_ = nullptr;
}

void CALayer::setDisplayObserver(DisplayObserver observer) {
    displayObserver() = std::move(observer);
}
void CALayer::setAnimationObserver(AnimationObserver observer) {
    animationObserver() = std::move(observer);
}

void CALayer::changed() {
    // Every change reaches the display from here, subclasses' included.
    UIKIT_ASSERT_MAIN_THREAD();
    // Counted before the observer runs, so it sees the new count. The observer runs inside the
    // setter that made the change.
    ++changeCount_;
    if (auto& observer = displayObserver()) observer(*this);
}

void CALayer::setBounds(const CGRect& bounds) {
    UIKIT_ASSERT_MAIN_THREAD();
    // An equal value is no change: nothing is counted and the observer stays quiet. Other setters
    // with this test do the same.
    if (model_.bounds == bounds) return;
    model_.bounds = bounds;
    changed();
}

void CALayer::setPosition(const CGPoint& position) {
    UIKIT_ASSERT_MAIN_THREAD();
    if (model_.position == position) return;
    model_.position = position;
    changed();
}

void CALayer::setAnchorPoint(const CGPoint& anchor) {
    UIKIT_ASSERT_MAIN_THREAD();
    if (model_.anchorPoint == anchor) return;
    model_.anchorPoint = anchor;
    changed();
}

void CALayer::setFrame(const CGRect& frame) {
    UIKIT_ASSERT_MAIN_THREAD();
    CGSize size = frame.size;
    if (!CGAffineTransformIsIdentity(model_.transform)) {
        // The frame is the transformed bounds' box: undo the transform's scale on the size.
        const CGFloat sx = std::hypot(model_.transform.a, model_.transform.b);
        const CGFloat sy = std::hypot(model_.transform.c, model_.transform.d);
        // A width of 200 under a scale of 2 is stored as 100. A zero scale is skipped to avoid
        // dividing by it.
        if (sx > 0) size.width /= sx;
        if (sy > 0) size.height /= sy;
    }
    CALayerState next = model_;
    next.bounds.size = size;
    // Uses the requested size, not the unscaled one, because the position lies in the parent's
    // coordinates: x 10, width 200 and anchor 0.5 give 110.
    next.position = {frame.origin.x + model_.anchorPoint.x * frame.size.width,
                     frame.origin.y + model_.anchorPoint.y * frame.size.height};
    if (next.bounds == model_.bounds && next.position == model_.position) return;
    // Bounds and position are stored together, so the observer hears of one change and sees no
    // half-set frame.
    model_ = next;
    changed();
}

void CALayer::setAffineTransform(const CGAffineTransform& transform) {
    UIKIT_ASSERT_MAIN_THREAD();
    if (model_.transform == transform) return;
    model_.transform = transform;
    changed();
}

void CALayer::setOpacity(CGFloat opacity) {
    UIKIT_ASSERT_MAIN_THREAD();
    // Clamped before the comparison, so setting 1.5 on an opaque layer is no change.
    opacity = std::clamp(opacity, 0.0, 1.0);
    if (model_.opacity == opacity) return;
    model_.opacity = opacity;
    changed();
}

void CALayer::setHidden(bool hidden) {
    UIKIT_ASSERT_MAIN_THREAD();
    if (model_.hidden == hidden) return;
    model_.hidden = hidden;
    changed();
}

void CALayer::setBackgroundColor(UIColorPtr color) {
    UIKIT_ASSERT_MAIN_THREAD();
    // No equality test here: setting the same colour again still counts as a change.
    model_.backgroundColor = std::move(color);
    changed();
}

void CALayer::setCornerRadius(CGFloat radius) {
    UIKIT_ASSERT_MAIN_THREAD();
    if (model_.cornerRadius == radius) return;
    model_.cornerRadius = radius;
    changed();
}

void CALayer::setMasksToBounds(bool masks) {
    UIKIT_ASSERT_MAIN_THREAD();
    if (masksToBounds_ == masks) return;
    masksToBounds_ = masks;
    changed();
}

void CALayer::setBorderWidth(CGFloat width) {
    UIKIT_ASSERT_MAIN_THREAD();
    if (model_.borderWidth == width) return;
    model_.borderWidth = width;
    changed();
}

void CALayer::setBorderColor(UIColorPtr color) {
    UIKIT_ASSERT_MAIN_THREAD();
    model_.borderColor = std::move(color);
    changed();
}

void CALayer::setShadowColor(UIColorPtr color) {
    UIKIT_ASSERT_MAIN_THREAD();
    model_.shadowColor = std::move(color);
    changed();
}

void CALayer::setShadowOpacity(CGFloat opacity) {
    UIKIT_ASSERT_MAIN_THREAD();
    model_.shadowOpacity = std::clamp(opacity, 0.0, 1.0);
    changed();
}

void CALayer::setShadowOffset(const CGSize& offset) {
    UIKIT_ASSERT_MAIN_THREAD();
    model_.shadowOffset = offset;
    changed();
}

void CALayer::setShadowRadius(CGFloat radius) {
    UIKIT_ASSERT_MAIN_THREAD();
    model_.shadowRadius = radius;
    changed();
}

void CALayer::setModel(const CALayerState& state) {
    UIKIT_ASSERT_MAIN_THREAD();
    // Replaces the whole state with one notification; values are taken as given, without the
    // clamping that the single setters do.
    model_ = state;
    changed();
}

void CALayer::setContents(CGImageRef image) {
    UIKIT_ASSERT_MAIN_THREAD();
    contents_ = std::move(image);
    changed();
}

void CALayer::setContentsGravity(CAGravity gravity) {
    UIKIT_ASSERT_MAIN_THREAD();
    contentsGravity_ = gravity;
    changed();
}

void CALayer::setContentsScale(CGFloat scale) {
    UIKIT_ASSERT_MAIN_THREAD();
    contentsScale_ = scale > 0 ? scale : 1;
    changed();
}

void CALayer::addSublayer(const CALayerPtr& layer) {
    UIKIT_ASSERT_MAIN_THREAD();
    insertSublayerAtIndex(layer, sublayers_.size());
}

// Moves the layer here from wherever it is. The index refers to the list before the move, and one
// past the end means on top.
void CALayer::insertSublayerAtIndex(const CALayerPtr& layer, std::size_t index) {
    UIKIT_ASSERT_MAIN_THREAD();
    if (!layer || layer.get() == this) return;
    auto keep = layer;  // removing it from its old parent may drop the last other reference
    if (layer->superlayer_ == this) {
        auto it = std::find(sublayers_.begin(), sublayers_.end(), layer);
        const std::size_t old = std::size_t(it - sublayers_.begin());
        sublayers_.erase(it);
        // Taking the layer out shifted the later ones down. Moving A to index 2 in [A, B, C]
        // leaves [B, C], so it goes in at 1, giving [B, A, C], still just below C.
        if (old < index && index > 0) --index;
    } else {
        // This also notifies the old parent, which has to be redrawn without the layer.
        layer->removeFromSuperlayer();
    }
    index = std::min(index, sublayers_.size());
    sublayers_.insert(sublayers_.begin() + long(index), keep);
    keep->superlayer_ = this;
    changed();
}

void CALayer::insertSublayerBelow(const CALayerPtr& layer, const CALayer* sibling) {
    UIKIT_ASSERT_MAIN_THREAD();
    auto it = std::find_if(sublayers_.begin(), sublayers_.end(), [&](auto& l) { return l.get() == sibling; });
    // An unknown or null sibling puts the layer at the bottom.
    insertSublayerAtIndex(layer, it == sublayers_.end() ? 0 : std::size_t(it - sublayers_.begin()));
}

// An unknown or null sibling puts the layer on top.
void CALayer::insertSublayerAbove(const CALayerPtr& layer, const CALayer* sibling) {
    UIKIT_ASSERT_MAIN_THREAD();
    auto it = std::find_if(sublayers_.begin(), sublayers_.end(), [&](auto& l) { return l.get() == sibling; });
    insertSublayerAtIndex(
        layer, it == sublayers_.end() ? sublayers_.size() : std::size_t(it - sublayers_.begin()) + 1);
}

void CALayer::removeFromSuperlayer() {
    UIKIT_ASSERT_MAIN_THREAD();
    CALayer* parent = superlayer_;
    if (!parent) return;
    // The parent may hold the last reference; without this one the erase could destroy the layer
    // during its own call.
    auto self = shared_from_this();
    superlayer_ = nullptr;
    std::erase(parent->sublayers_, self);
    parent->changed();
}

void CALayer::drawInContext(CGContext&) {}

bool CALayer::hasCustomDrawing() const {
    return false;
}

// Keeps no flag of its own; it simply reports a change.
void CALayer::setNeedsDisplay() {
    UIKIT_ASSERT_MAIN_THREAD();
    changed();
}

void CALayer::addAnimation(CAAnimationPtr animation, const std::string& key) {
    UIKIT_ASSERT_MAIN_THREAD();
    if (!animation) return;
    // Zero stands for now. The time is written into the caller's object, so adding the same object
    // again later keeps its first begin time.
    if (animation->beginTime == 0) animation->beginTime = RunLoop::main().now();
    // Animations without a key pile up side by side instead of replacing each other.
    if (!key.empty()) {
        auto it = std::find_if(animations_.begin(), animations_.end(), [&](auto& a) { return a.key == key; });
        if (it != animations_.end()) {
            // A replaced animation stops unfinished, as the platform reports it.
            auto old = it->animation;
            animations_.erase(it);
            if (old->didStop) old->didStop(false);
        }
    }
    // The order matters: presentationAt() applies animations in this order, each working on what
    // the earlier ones left.
    animations_.push_back(Attached{key, std::move(animation)});
    changed();
    // Comes after the push because the clock reads the layer's animations to time its next frame.
    if (auto& observer = animationObserver()) observer(*this);
}

CAAnimationPtr CALayer::animationForKey(const std::string& key) const {
    for (auto& a : animations_)
        if (a.key == key) return a.animation;
    return nullptr;
}

void CALayer::removeAnimationForKey(const std::string& key) {
    UIKIT_ASSERT_MAIN_THREAD();
    auto it = std::find_if(animations_.begin(), animations_.end(), [&](auto& a) { return a.key == key; });
    if (it == animations_.end()) return;
    auto old = it->animation;
    // Erased before didStop runs, so the callback finds the key free and may add a new animation
    // under it.
    animations_.erase(it);
    changed();
    if (old->didStop) old->didStop(false);
}

void CALayer::removeAllAnimations() {
    UIKIT_ASSERT_MAIN_THREAD();
    // Taken out first, so animations that a didStop callback adds are neither visited nor removed
    // by this loop.
    auto removed = std::move(animations_);
    animations_.clear();
    if (!removed.empty()) changed();
    for (auto& a : removed)
        if (a.animation->didStop) a.animation->didStop(false);
}

std::vector<std::string> CALayer::animationKeys() const {
    std::vector<std::string> keys;
    for (auto& a : animations_)
        if (!a.key.empty()) keys.push_back(a.key);
    return keys;
}

// Returns a new list, so callers can walk it while the layer's own list changes.
std::vector<CAAnimationPtr> CALayer::animations() const {
    std::vector<CAAnimationPtr> list;
    for (auto& a : animations_) list.push_back(a.animation);
    return list;
}

CALayerState CALayer::presentation() const {
    return presentationAt(RunLoop::main().now());
}

CALayerState CALayer::presentationAt(double now) const {
    // Works on a copy; the model keeps its values when the animations are gone.
    CALayerState state = model_;
    for (auto& a : animations_) a.animation->applyTo(state, now);
    return state;
}

// Sorts out what started and finished, updates the list, and only then runs callbacks, because
// these may add or remove animations and would upset the loop. An animation that begins and ends
// within one tick gets didStart before didStop.
void CALayer::tickAnimations(double now) {
    UIKIT_ASSERT_MAIN_THREAD();
    if (animations_.empty()) return;
    auto self = shared_from_this();  // a delegate may remove this layer from the tree
    std::vector<CAAnimationPtr> finished, started;
    for (auto& a : animations_) {
        if (!a.started && now >= a.animation->beginTime) {
            a.started = true;
            started.push_back(a.animation);
        }
        if (a.animation->isFinishedAt(now)) finished.push_back(a.animation);
    }
    std::erase_if(animations_, [&](const Attached& a) {
        // A finished animation with removedOnCompletion off stays attached until it is removed or
        // replaced.
        return a.animation->removedOnCompletion &&
               std::find(finished.begin(), finished.end(), a.animation) != finished.end();
    });
    // Reported on each tick, even if nothing started or ended, since the presentation moves with
    // time while the model stands still.
    changed();
    for (auto& a : started)
        if (a->didStart) a->didStart();
    for (auto& a : finished) {
        if (a->didStop) {
            auto stop = std::move(a->didStop);  // reported once, also for one kept on the layer
            // With the callback gone, removing a kept animation later does not report it again as
            // unfinished.
            a->didStop = nullptr;
            stop(true);
        }
    }
}
