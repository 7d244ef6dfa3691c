/*
 * Keeps a recogniser's targets, failure requirements and touches, and hands state requests to the
 * shared arena, which writes the state and calls the targets.
 */
#include "UIKit/UIGestureRecognizer.hpp"

#include <algorithm>

#include "UIKit/UIGestureArena.hpp"
#include "UIKit/UITouch.hpp"

UIGestureRecognizer::UIGestureRecognizer(Action action) {
    addTarget(std::move(action));
}

UIGestureRecognizer::~UIGestureRecognizer() = default;

void UIGestureRecognizer::setView(UIView* view) {
    if (view == view_) return;
    view_ = view;
    // The new view is already stored, so actions run by this cancellation see it and not the old
    // one.
    if (state_ != UIGestureRecognizerState::Possible) setState(UIGestureRecognizerState::Cancelled);
}

void UIGestureRecognizer::setEnabled(bool on) {
    enabled = on;
    // From Possible this becomes Failed, which also takes the recogniser out of the current touch.
    if (!on) setState(UIGestureRecognizerState::Cancelled);
}

void UIGestureRecognizer::addTarget(Action action) {
    if (action) targets_.push_back(std::move(action));
}

void UIGestureRecognizer::removeAllTargets() {
    targets_.clear();
}

void UIGestureRecognizer::requireGestureRecognizerToFail(const UIGestureRecognizerPtr& other) {
    if (other && other.get() != this) requiredToFail_.push_back(other);
}

CGPoint UIGestureRecognizer::locationInView(const UIView* view) const {
    // Guards the division below. With touches at (10, 20) and (30, 40) the result is their mean,
    // (20, 30).
    if (touches_.empty()) return CGPointZero;
    CGPoint sum;
    for (auto& t : touches_) {
        const CGPoint p = t->locationInView(view);
        sum.x += p.x;
        sum.y += p.y;
    }
    return {sum.x / double(touches_.size()), sum.y / double(touches_.size())};
}

UIView* UIGestureRecognizer::touchWindow() const {
    for (auto& t : touches_)
        if (auto* w = t->window()) return w;
    return nullptr;
}

void UIGestureRecognizer::setState(UIGestureRecognizerState state) {
    UIGestureArena::shared().transition(*this, state);
}
