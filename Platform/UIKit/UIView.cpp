/*
 * Keeps a tree of views in step with a parallel tree of layers. Geometry and appearance live in
 * the layer, so the setters write through to it, and those for animatable values first let an open
 * animation block record the old state. Changes that add or reorder a subview meet in
 * attachSubview, which takes an index counted without the moved view, runs the hierarchy hooks
 * around the change and mirrors the order in the sublayers. Coordinate conversion and hit testing
 * both build on transformFromSuperview, which works from the layer's model values and not from
 * what an animation shows.
 */
#include "UIKit/UIView.hpp"

#include <algorithm>

#include "Foundation/RunLoop.hpp"
#include "UIKit/MainThreadCheck.hpp"
#include "UIKit/UIGestureRecognizer.hpp"
#include "UIKit/UIWindow.hpp"

UIView::UIView(const CGRect& frame) : UIView(frame, std::make_shared<UIViewBackingLayer>()) {}

// A null layer is replaced by the default backing layer, so the rest of the class uses layer_
// without a check.
UIView::UIView(const CGRect& frame, CALayerPtr layer) : layer_(std::move(layer)) {
    if (!layer_) layer_ = std::make_shared<UIViewBackingLayer>();
    layer_->setDelegateView(this);
    layer_->setFrame(frame);
}

// Layers, recognisers and subviews are shared and may outlive the view, so their plain pointers
// back to it are cleared here. A recogniser since attached to another view keeps that view.
UIView::~UIView() {
    layer_->setDelegateView(nullptr);
    for (auto& g : gestureRecognizers_)
        if (g->view() == this) g->setView(nullptr);
    for (auto& sub : subviews_) sub->superview_ = nullptr;
}

// The old state must be recorded before the layer changes, or an animation block would find no
// difference to animate. Layout is requested on a change of size alone: moving from (0, 0, 100,
// 50) to (20, 0, 100, 50) leaves the subviews as they are.
void UIView::setFrame(const CGRect& frame) {
    UIKIT_ASSERT_MAIN_THREAD();
    willChangeAnimatableValue();
    const CGSize before = bounds().size;
    layer_->setFrame(frame);
    if (bounds().size != before) setNeedsLayout();
}

void UIView::setBounds(const CGRect& bounds) {
    UIKIT_ASSERT_MAIN_THREAD();
    willChangeAnimatableValue();
    const CGSize before = this->bounds().size;
    layer_->setBounds(bounds);
    if (bounds.size != before) setNeedsLayout();
}

void UIView::setCenter(const CGPoint& center) {
    UIKIT_ASSERT_MAIN_THREAD();
    willChangeAnimatableValue();
    layer_->setPosition(center);
}

void UIView::setTransform(const CGAffineTransform& transform) {
    UIKIT_ASSERT_MAIN_THREAD();
    willChangeAnimatableValue();
    layer_->setAffineTransform(transform);
}

void UIView::setAlpha(CGFloat alpha) {
    UIKIT_ASSERT_MAIN_THREAD();
    willChangeAnimatableValue();
    layer_->setOpacity(alpha);
}

// There is no willChangeAnimatableValue here, so hiding a view inside an animation block takes
// effect at once.
void UIView::setHidden(bool hidden) {
    UIKIT_ASSERT_MAIN_THREAD();
    layer_->setHidden(hidden);
}

void UIView::setBackgroundColor(UIColorPtr color) {
    UIKIT_ASSERT_MAIN_THREAD();
    willChangeAnimatableValue();
    layer_->setBackgroundColor(std::move(color));
}

void UIView::setClipsToBounds(bool clips) {
    UIKIT_ASSERT_MAIN_THREAD();
    layer_->setMasksToBounds(clips);
}

void UIView::setContentMode(UIViewContentMode mode) {
    contentMode_ = mode;
    layer_->setNeedsDisplay();
}

UIColorPtr UIView::tintColor() const {
    for (const UIView* v = this; v; v = v->superview_)
        if (v->tintColor_) return v->tintColor_;
    static const UIColorPtr systemBlue = UIColor::colorWithRed(0, 122.0 / 255, 1, 1);
    return systemBlue;
}

// The walk stops at subviews with a tint of their own, since what they and the views below them
// inherit has not changed. The new colour is stored first, so tintColorDidChange already reads it
// through tintColor().
void UIView::setTintColor(UIColorPtr color) {
    tintColor_ = std::move(color);
    std::function<void(UIView&)> notify = [&](UIView& v) {
        v.tintColorDidChange();
        v.layer_->setNeedsDisplay();
        for (auto& s : v.subviews_)
            if (!s->tintColor_) notify(*s);
    };
    notify(*this);
}

// The parent's plain pointer is turned into an owning one. The result is also null when no
// shared_ptr owns the parent, as during its destruction.
UIViewPtr UIView::superview() const {
    return superview_ ? superview_->weak_from_this().lock() : nullptr;
}

// Climbs to the root of the tree and gives null when that root is not a window, as for a detached
// subtree. A window returns itself.
UIWindow* UIView::window() const {
    const UIView* v = this;
    while (v->superview_) v = v->superview_;
    return dynamic_cast<UIWindow*>(const_cast<UIView*>(v));
}

void UIView::addSubview(const UIViewPtr& view) {
    UIKIT_ASSERT_MAIN_THREAD();
    if (!view) return;
    std::size_t index = subviews_.size();
    // attachSubview takes the view out before it inserts, so the last index is then one lower:
    // with three subviews, one of them moving, it is 2 and not 3.
    if (view->superview_ == this) --index;  // moving to the front
    attachSubview(view, index);
}

void UIView::insertSubviewAtIndex(const UIViewPtr& view, long index) {
    UIKIT_ASSERT_MAIN_THREAD();
    if (!view) return;
    attachSubview(view, std::size_t(std::max(0L, index)));
}

// An unknown sibling puts the view at the front, as addSubview does.
void UIView::insertSubviewBelow(const UIViewPtr& view, const UIViewPtr& sibling) {
    UIKIT_ASSERT_MAIN_THREAD();
    auto it = std::find(subviews_.begin(), subviews_.end(), sibling);
    if (it == subviews_.end()) return addSubview(view);
    long index = long(it - subviews_.begin());
    if (view && view->superview_ == this) {
        auto self = std::find(subviews_.begin(), subviews_.end(), view);
        // Taking out a view that stands before the sibling shifts the sibling down by one. In [A,
        // B, C], moving A below C gives index 2 - 1 = 1: without A the list is [B, C], and
        // inserting at 1 makes [B, A, C].
        if (self < it) --index;
    }
    insertSubviewAtIndex(view, index);
}

void UIView::insertSubviewAbove(const UIViewPtr& view, const UIViewPtr& sibling) {
    UIKIT_ASSERT_MAIN_THREAD();
    auto it = std::find(subviews_.begin(), subviews_.end(), sibling);
    if (it == subviews_.end()) return addSubview(view);
    long index = long(it - subviews_.begin()) + 1;
    if (view && view->superview_ == this) {
        auto self = std::find(subviews_.begin(), subviews_.end(), view);
        // Same shift as for inserting below: in [A, B, C], A above B starts at 1 + 1 = 2 and drops
        // to 1, which gives [B, A, C].
        if (self < it) --index;
    }
    insertSubviewAtIndex(view, index);
}

// The index is the position wanted once the view has left its old place, and one past the end is
// clamped to the end. Callers have already ruled out a null view.
void UIView::attachSubview(const UIViewPtr& view, std::size_t index) {
    if (view.get() == this || isDescendantOfView(view.get())) return;  // would make a cycle
    // The argument may refer to an element of the very vector that is erased from below, so an own
    // reference is held throughout.
    auto keep = view;
    UIWindow* oldWindow = keep->window();
    UIWindow* newWindow = window();
    if (keep->superview_ == this) {
        // A move among siblings: no hierarchy hooks, only the order changes.
        auto it = std::find(subviews_.begin(), subviews_.end(), keep);
        subviews_.erase(it);
        index = std::min(index, subviews_.size());
        subviews_.insert(subviews_.begin() + long(index), keep);
    } else {
        // The will-hooks run while the view is still in its old place. Window hooks are skipped
        // when both parents share a window, or neither has one.
        if (oldWindow != newWindow) keep->willMoveToWindow(newWindow);
        keep->willMoveToSuperview(this);
        keep->detachFromSuperview();
        // The clamp comes after the hooks and the detaching, because these can change the number
        // of subviews.
        index = std::min(index, subviews_.size());
        subviews_.insert(subviews_.begin() + long(index), keep);
        // superview_ has to be set before the did-hooks, so that window() and superview() called
        // from them see the new place.
        keep->superview_ = this;
        if (oldWindow != newWindow) keep->notifyWindowChange(oldWindow, newWindow);
        keep->didMoveToSuperview();
        didAddSubview(keep.get());
    }
    // Sublayers keep the views' order; layers that are not views' stay where they were.
    const CALayer* after = nullptr;
    // Looks at most one view ahead: the layer goes directly below that of the next view in front,
    // or on top when there is none.
    for (std::size_t i = index + 1; i < subviews_.size(); ++i) {
        after = subviews_[i]->layer_.get();
        break;
    }
    if (after)
        layer_->insertSublayerBelow(keep->layer_, after);
    else
        layer_->addSublayer(keep->layer_);
    keep->setNeedsLayout();
}

// The parent's willRemoveSubview runs while the view is still listed. The local reference then
// keeps the view alive when erasing drops the parent's, as the lines after it still use members.
void UIView::detachFromSuperview() {
    UIView* parent = superview_;
    if (!parent) return;
    parent->willRemoveSubview(this);
    auto self = weak_from_this().lock();
    std::erase_if(parent->subviews_, [this](const UIViewPtr& v) { return v.get() == this; });
    superview_ = nullptr;
    layer_->removeFromSuperlayer();
}

void UIView::removeFromSuperview() {
    UIKIT_ASSERT_MAIN_THREAD();
    if (!superview_) return;
    auto self = weak_from_this().lock();  // the parent's reference may be the last one
    UIWindow* oldWindow = window();
    if (oldWindow) willMoveToWindow(nullptr);
    willMoveToSuperview(nullptr);
    // Focus is given up before the detaching, while the subtree still has its window and its
    // responder chain upwards.
    if (oldWindow) endEditing(true);
    detachFromSuperview();
    if (oldWindow) notifyWindowChange(oldWindow, nullptr);
    didMoveToSuperview();
}

// Works from the top down: a view hears that it has moved before its subviews hear that they will.
// The caller has already sent willMoveToWindow to the topmost view. The list is copied because a
// hook may add or remove subviews.
void UIView::notifyWindowChange(UIWindow* oldWindow, UIWindow* newWindow) {
    didMoveToWindow();
    for (auto& s : std::vector<UIViewPtr>(subviews_)) {
        s->willMoveToWindow(newWindow);
        s->notifyWindowChange(oldWindow, newWindow);
    }
}

void UIView::bringSubviewToFront(const UIViewPtr& view) {
    UIKIT_ASSERT_MAIN_THREAD();
    // The size is one too many once the view is taken out, and attachSubview clamps it to the end.
    if (view && view->superview_ == this) attachSubview(view, subviews_.size());
}

void UIView::sendSubviewToBack(const UIViewPtr& view) {
    UIKIT_ASSERT_MAIN_THREAD();
    if (view && view->superview_ == this) attachSubview(view, 0);
}

void UIView::exchangeSubviewAtIndex(long index1, long index2) {
    UIKIT_ASSERT_MAIN_THREAD();
    const long n = long(subviews_.size());
    if (index1 < 0 || index2 < 0 || index1 >= n || index2 >= n || index1 == index2) return;
    const long lo = std::min(index1, index2), hi = std::max(index1, index2);
    auto first = subviews_[std::size_t(lo)], second = subviews_[std::size_t(hi)];
    // The later view moves first, to the lower index. Swapping 0 and 2 in [A, B, C] goes through
    // [C, A, B] to [C, B, A]. Indices out of range or equal change nothing.
    attachSubview(second, std::size_t(lo));
    attachSubview(first, std::size_t(hi));
}

// A view counts as its own descendant, which attachSubview relies on to refuse cycles. A null
// argument gives false.
bool UIView::isDescendantOfView(const UIView* view) const {
    for (const UIView* v = this; v; v = v->superview_)
        if (v == view) return true;
    return false;
}

UIViewPtr UIView::viewWithTag(long wanted) {
    if (tag == wanted) return shared_from_this();
    for (auto& s : subviews_)
        if (auto found = s->viewWithTag(wanted)) return found;
    return nullptr;
}

// Repeated requests collapse into the one flag, and the run loop is woken only when the flag goes
// from clear to set.
void UIView::setNeedsLayout() {
    UIKIT_ASSERT_MAIN_THREAD();
    if (needsLayout_) return;
    needsLayout_ = true;
    RunLoop::main().wake();
}

void UIView::layoutIfNeeded() {
    UIKIT_ASSERT_MAIN_THREAD();
    auto self = weak_from_this().lock();
    if (needsLayout_) {
        // Cleared before the layout runs, so a setNeedsLayout made during it is not lost but stays
        // for a later pass.
        needsLayout_ = false;
        layoutSubviews();
        for (auto& hook : layoutHooks) hook(*this);
    }
    // Subviews are visited even when this view was clean, since one deeper down may need layout.
    // The copy allows layout code to change the hierarchy meanwhile.
    for (auto& s : std::vector<UIViewPtr>(subviews_)) s->layoutIfNeeded();
}

void UIView::setNeedsDisplay() {
    UIKIT_ASSERT_MAIN_THREAD();
    layer_->setNeedsDisplay();
}

void UIView::layoutSubviews() {}

// The default ignores the proposed size and answers the current one, so sizeToFit changes nothing
// until a subclass overrides this.
CGSize UIView::sizeThatFits(const CGSize&) const {
    return bounds().size;
}

void UIView::sizeToFit() {
    const CGSize fit = sizeThatFits(bounds().size);
    CGRect f = frame();
    f.size = fit;
    setFrame(f);
}

// Each inset is how far the view reaches into the window's unsafe edge, never below zero. With a
// top inset of 44, a view starting at y = 20 gets 24 and one starting at 60 gets 0. Without a
// window the insets are zero.
UIEdgeInsets UIView::safeAreaInsets() const {
    UIWindow* w = window();
    if (!w) return {};
    const UIEdgeInsets screen = w->windowSafeAreaInsets();
    const CGRect inWindow = convertRectToView(bounds(), nullptr);
    const CGRect wb = w->bounds();
    return {std::max(0.0, screen.top - CGRectGetMinY(inWindow)),
            std::max(0.0, screen.left - CGRectGetMinX(inWindow)),
            std::max(0.0, CGRectGetMaxY(inWindow) - (CGRectGetMaxY(wb) - screen.bottom)),
            std::max(0.0, CGRectGetMaxX(inWindow) - (CGRectGetMaxX(wb) - screen.right))};
}

// Builds the way from own to superview coordinates and inverts it. For bounds (0, 0, 100, 50),
// anchor (0.5, 0.5), position (60, 35) and no transform, the own origin goes to (-50, -25) and
// then to (10, 10), so the result takes (10, 10) back to (0, 0).
CGAffineTransform UIView::transformFromSuperview() const {
    const CALayerState& m = layer_->model();
    // superview -> own: move the position to the anchor, undo the transform, add the bounds origin.
    const CGPoint anchorInBounds = {m.bounds.origin.x + m.anchorPoint.x * m.bounds.size.width,
                                    m.bounds.origin.y + m.anchorPoint.y * m.bounds.size.height};
    CGAffineTransform toSuper = CGAffineTransformMakeTranslation(-anchorInBounds.x, -anchorInBounds.y);
    toSuper = CGAffineTransformConcat(toSuper, m.transform);
    toSuper = CGAffineTransformConcat(toSuper, CGAffineTransformMakeTranslation(m.position.x, m.position.y));
    return CGAffineTransformInvert(toSuper);
}

namespace {
// own coordinates -> the root of the tree (a window's coordinates when the root is a window).
CGAffineTransform toRoot(const UIView* view) {
    // The root's own transform is left out, so the result stays in the root's coordinates and does
    // not include where a window sits on the screen.
    CGAffineTransform t = CGAffineTransformIdentity;
    for (const UIView* v = view; v && v->superviewPtr(); v = v->superviewPtr())
        t = CGAffineTransformConcat(t, CGAffineTransformInvert(v->transformFromSuperview()));
    return t;
}
const UIView* rootOf(const UIView* view) {
    while (view->superviewPtr()) view = view->superviewPtr();
    return view;
}
}  // namespace

// Goes up to the root and down again to the target. A null target stops at the root.
CGPoint UIView::convertPointToView(const CGPoint& point, const UIView* view) const {
    CGPoint p = CGPointApplyAffineTransform(point, toRoot(this));
    if (!view) return p;
    // Views of different windows meet in screen coordinates, where windows sit at their frames.
    const UIView* mine = rootOf(this);
    const UIView* theirs = rootOf(view);
    if (mine != theirs) {
        p = CGPointApplyAffineTransform(p, CGAffineTransformInvert(mine->transformFromSuperview()));
        p = CGPointApplyAffineTransform(p, theirs->transformFromSuperview());
    }
    return CGPointApplyAffineTransform(p, CGAffineTransformInvert(toRoot(view)));
}

// A null view means that the point is in the coordinates of this view's root.
CGPoint UIView::convertPointFromView(const CGPoint& point, const UIView* view) const {
    if (!view) return CGPointApplyAffineTransform(point, CGAffineTransformInvert(toRoot(this)));
    return view->convertPointToView(point, this);
}

CGRect UIView::convertRectToView(const CGRect& rect, const UIView* view) const {
    CGAffineTransform t = toRoot(this);
    if (view) {
        const UIView* mine = rootOf(this);
        const UIView* theirs = rootOf(view);
        if (mine != theirs) {
            t = CGAffineTransformConcat(t, CGAffineTransformInvert(mine->transformFromSuperview()));
            t = CGAffineTransformConcat(t, theirs->transformFromSuperview());
        }
        t = CGAffineTransformConcat(t, CGAffineTransformInvert(toRoot(view)));
    }
    return CGRectApplyAffineTransform(rect, t);
}

CGRect UIView::convertRectFromView(const CGRect& rect, const UIView* view) const {
    if (!view) return CGRectApplyAffineTransform(rect, CGAffineTransformInvert(toRoot(this)));
    return view->convertRectToView(rect, this);
}

bool UIView::pointInside(const CGPoint& point, UIEvent*) const {
    return CGRectContainsPoint(bounds(), point);
}

// A view that is hidden, not interactive or almost transparent takes its whole subtree out, and so
// does a point outside it: a subview reaching beyond its parent is not hit there, unless
// pointInside is overridden. Later subviews lie in front, hence the reverse order.
UIView* UIView::hitTest(const CGPoint& point, UIEvent* event) {
    if (isHidden() || !userInteractionEnabled_ || alpha() < 0.01) return nullptr;
    if (!pointInside(point, event)) return nullptr;
    for (auto it = subviews_.rbegin(); it != subviews_.rend(); ++it) {
        UIView* sub = it->get();
        const CGPoint local = CGPointApplyAffineTransform(point, sub->transformFromSuperview());
        if (UIView* hit = sub->hitTest(local, event)) return hit;
    }
    return this;
}

void UIView::addGestureRecognizer(const UIGestureRecognizerPtr& recognizer) {
    UIKIT_ASSERT_MAIN_THREAD();
    if (!recognizer) return;
    if (std::find(gestureRecognizers_.begin(), gestureRecognizers_.end(), recognizer) ==
        gestureRecognizers_.end())
        gestureRecognizers_.push_back(recognizer);
    // Adding a recogniser twice lists it once, but the view is set again in either case.
    recognizer->setView(this);
}

void UIView::removeGestureRecognizer(const UIGestureRecognizerPtr& recognizer) {
    UIKIT_ASSERT_MAIN_THREAD();
    std::erase(gestureRecognizers_, recognizer);
    if (recognizer && recognizer->view() == this) recognizer->setView(nullptr);
}

UIResponder* UIView::nextResponder() const {
    if (viewController) return viewController;
    return superview_;
}

// Focus elsewhere, or on a responder that is not a view, is left alone and counts as success.
// Otherwise the focused view decides whether it resigns.
bool UIView::endEditing(bool) {
    UIResponder* focused = UIResponder::currentFirstResponder();
    auto* view = dynamic_cast<UIView*>(focused);
    if (view && view->isDescendantOfView(this)) return view->resignFirstResponder();
    return true;
}

CAGravity contentsGravityForContentMode(UIViewContentMode mode, CAGravity redrawGravity) {
    switch (mode) {
        case UIViewContentMode::ScaleToFill:
            return CAGravity::Resize;
        case UIViewContentMode::ScaleAspectFit:
            return CAGravity::ResizeAspect;
        case UIViewContentMode::ScaleAspectFill:
            return CAGravity::ResizeAspectFill;
        case UIViewContentMode::Redraw:
            return redrawGravity;
        case UIViewContentMode::Center:
            return CAGravity::Center;
        case UIViewContentMode::Top:
            return CAGravity::Top;
        case UIViewContentMode::Bottom:
            return CAGravity::Bottom;
        case UIViewContentMode::Left:
            return CAGravity::Left;
        case UIViewContentMode::Right:
            return CAGravity::Right;
        case UIViewContentMode::TopLeft:
            return CAGravity::TopLeft;
        case UIViewContentMode::TopRight:
            return CAGravity::TopRight;
        case UIViewContentMode::BottomLeft:
            return CAGravity::BottomLeft;
        case UIViewContentMode::BottomRight:
            return CAGravity::BottomRight;
    }
    // Reached only by a value outside the enumeration.
    return CAGravity::Resize;
}
