/*
 * Turns a touch sequence into state changes and control events. The touch handlers update the
 * inside, tracking and highlighted flags, then send the event through sendActionsForControlEvents,
 * which runs the matching target actions. The state setters return early when nothing changes;
 * otherwise they call stateDidChange and ask for layout and display. Registered actions sit in one
 * list, each with a mask of the events it answers.
 */
#include "UIKit/UIControl.hpp"

#include "UIKit/UITouch.hpp"

UIControl::UIControl(const CGRect& frame) : UIView(frame) {}

void UIControl::setEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    // Written directly rather than through setHighlighted, so stateDidChange runs once for both
    // changes.
    if (!enabled) highlighted_ = false;
    stateDidChange();
    setNeedsLayout();
    setNeedsDisplay();
}

void UIControl::setSelected(bool selected) {
    if (selected_ == selected) return;
    selected_ = selected;
    stateDidChange();
    setNeedsLayout();
    setNeedsDisplay();
}

void UIControl::setHighlighted(bool highlighted) {
    if (highlighted_ == highlighted) return;
    highlighted_ = highlighted;
    stateDidChange();
    setNeedsLayout();
    setNeedsDisplay();
}

UIControlState UIControl::state() const {
    UIControlState s = UIControlStateNormal;
    if (highlighted_) s |= UIControlStateHighlighted;
    if (!enabled_) s |= UIControlStateDisabled;
    if (selected_) s |= UIControlStateSelected;
    return s;
}

void UIControl::setContentHorizontalAlignment(UIControlContentHorizontalAlignment alignment) {
    horizontalAlignment_ = alignment;
    setNeedsLayout();
}

void UIControl::setContentVerticalAlignment(UIControlContentVerticalAlignment alignment) {
    verticalAlignment_ = alignment;
    setNeedsLayout();
}

void UIControl::addTarget(Action action, UIControlEvents events) {
    addTarget(nullptr, std::move(action), events);
}

// An empty action or mask is ignored. Duplicates are not checked, so adding an action twice runs
// it twice per matching send.
void UIControl::addTarget(const void* target, Action action, UIControlEvents events) {
    if (action && events) targets_.push_back({target, std::move(action), events});
}

void UIControl::removeTarget(const void* target, UIControlEvents events) {
    // Only the named bits are cleared: an entry for touch down and up inside stays for up inside
    // when touch down is removed. Entries left with no bits are dropped.
    for (auto& t : targets_)
        if (!target || t.target == target) t.events &= ~events;
    std::erase_if(targets_, [](const Target& t) { return t.events == 0; });
}

UIControlEvents UIControl::allControlEvents() const {
    UIControlEvents all = 0;
    for (auto& t : targets_) all |= t.events;
    return all;
}

void UIControl::sendActionsForControlEvents(UIControlEvents events) {
    auto self = weak_from_this().lock();  // an action may remove the control from its window
    // Matching actions are copied first, so one that adds or removes targets cannot disturb the
    // loop; an action removed meanwhile still runs in this round.
    std::vector<Action> due;
    for (auto& t : targets_)
        if (t.events & events) due.push_back(t.action);
    for (auto& action : due) action(*this);
}

bool UIControl::insideWithSlop(const UITouch& touch) const {
    // Negative insets enlarge the rectangle: bounds of 100 by 40 at the origin accept x from -70
    // to 170 and y from -70 to 110.
    return CGRectContainsPoint(CGRectInset(bounds(), -kTouchSlop, -kTouchSlop), touch.locationInView(this));
}

void UIControl::touchesBegan(const UITouchSet& touches, UIEvent* event) {
    // Only the first touch is read, and the set must not be empty.
    UITouch& touch = **touches.begin();
    touchInside_ = true;
    tracking_ = beginTrackingWithTouch(touch, event);
    setHighlighted(true);
    sendActionsForControlEvents(UIControlEventTouchDown |
                                (touch.tapCount() > 1 ? UIControlEventTouchDownRepeat : UIControlEvents(0)));
}

void UIControl::touchesMoved(const UITouchSet& touches, UIEvent* event) {
    UITouch& touch = **touches.begin();
    const bool wasInside = touchInside_;
    touchInside_ = insideWithSlop(touch);
    setHighlighted(touchInside_);
    if (tracking_) tracking_ = continueTrackingWithTouch(touch, event);
    UIControlEvents events = touchInside_ ? UIControlEventTouchDragInside : UIControlEventTouchDragOutside;
    // The crossing bit joins the drag bit in one send, so an action registered for both runs once.
    if (touchInside_ != wasInside)
        events |= touchInside_ ? UIControlEventTouchDragEnter : UIControlEventTouchDragExit;
    sendActionsForControlEvents(events);
}

void UIControl::touchesEnded(const UITouchSet& touches, UIEvent* event) {
    UITouch& touch = **touches.begin();
    touchInside_ = insideWithSlop(touch);
    setHighlighted(false);
    if (tracking_) endTrackingWithTouch(&touch, event);
    tracking_ = false;
    sendActionsForControlEvents(touchInside_ ? UIControlEventTouchUpInside : UIControlEventTouchUpOutside);
    // Cleared after sending, so the actions can still read isTouchInside.
    touchInside_ = false;
}

void UIControl::touchesCancelled(const UITouchSet&, UIEvent* event) {
    setHighlighted(false);
    if (tracking_) cancelTrackingWithEvent(event);
    tracking_ = false;
    touchInside_ = false;
    sendActionsForControlEvents(UIControlEventTouchCancel);
}

UIView* UIControl::hitTest(const CGPoint& point, UIEvent* event) {
    if (!enabled_) return nullptr;
    return UIView::hitTest(point, event);
}
