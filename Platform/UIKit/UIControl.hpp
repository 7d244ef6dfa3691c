#pragma once
// UIControl: a view that turns touches into control events (touch down, up inside, up outside,
// cancel, value changed, editing events) sent to its targets, and that has a state: normal,
// highlighted while a touch is on it, selected, disabled, focused.

#include <functional>
#include <vector>

#include "UIKit/UIView.hpp"

class UIControl;
using UIControlPtr = std::shared_ptr<UIControl>;

using UIControlState = unsigned long;
inline constexpr UIControlState UIControlStateNormal = 0;
inline constexpr UIControlState UIControlStateHighlighted = 1 << 0;
inline constexpr UIControlState UIControlStateDisabled = 1 << 1;
inline constexpr UIControlState UIControlStateSelected = 1 << 2;
inline constexpr UIControlState UIControlStateFocused = 1 << 3;

using UIControlEvents = unsigned long;
inline constexpr UIControlEvents UIControlEventTouchDown = 1 << 0;
inline constexpr UIControlEvents UIControlEventTouchDownRepeat = 1 << 1;
inline constexpr UIControlEvents UIControlEventTouchDragInside = 1 << 2;
inline constexpr UIControlEvents UIControlEventTouchDragOutside = 1 << 3;
inline constexpr UIControlEvents UIControlEventTouchDragEnter = 1 << 4;
inline constexpr UIControlEvents UIControlEventTouchDragExit = 1 << 5;
inline constexpr UIControlEvents UIControlEventTouchUpInside = 1 << 6;
inline constexpr UIControlEvents UIControlEventTouchUpOutside = 1 << 7;
inline constexpr UIControlEvents UIControlEventTouchCancel = 1 << 8;
inline constexpr UIControlEvents UIControlEventValueChanged = 1 << 12;
inline constexpr UIControlEvents UIControlEventPrimaryActionTriggered = 1 << 13;
inline constexpr UIControlEvents UIControlEventEditingDidBegin = 1 << 16;
inline constexpr UIControlEvents UIControlEventEditingChanged = 1 << 17;
inline constexpr UIControlEvents UIControlEventEditingDidEnd = 1 << 18;
inline constexpr UIControlEvents UIControlEventEditingDidEndOnExit = 1 << 19;
inline constexpr UIControlEvents UIControlEventAllTouchEvents = 0x00000FFF;
inline constexpr UIControlEvents UIControlEventAllEditingEvents = 0x000F0000;
inline constexpr UIControlEvents UIControlEventAllEvents = 0xFFFFFFFF;

enum class UIControlContentHorizontalAlignment { Center, Left, Right, Fill, Leading, Trailing };
enum class UIControlContentVerticalAlignment { Center, Top, Bottom, Fill };

class UIControl : public UIView {
public:
    explicit UIControl(const CGRect& frame = CGRectZero);

    // A touch that strays this far outside the bounds no longer counts as inside, in points.
    static constexpr CGFloat kTouchSlop = 70;

    bool isEnabled() const { return enabled_; }
    virtual void setEnabled(bool enabled);
    bool isSelected() const { return selected_; }
    virtual void setSelected(bool selected);
    bool isHighlighted() const { return highlighted_; }
    virtual void setHighlighted(bool highlighted);
    UIControlState state() const;

    UIControlContentHorizontalAlignment contentHorizontalAlignment() const { return horizontalAlignment_; }
    void setContentHorizontalAlignment(UIControlContentHorizontalAlignment alignment);
    UIControlContentVerticalAlignment contentVerticalAlignment() const { return verticalAlignment_; }
    void setContentVerticalAlignment(UIControlContentVerticalAlignment alignment);

    // Targets. An action with a target address can be removed by that address; the control does not
    // keep the target alive (capture it weakly).
    using Action = std::function<void(UIControl& sender)>;
    void addTarget(Action action, UIControlEvents events);
    void addTarget(const void* target, Action action, UIControlEvents events);
    // A null target removes every action for the events.
    void removeTarget(const void* target, UIControlEvents events);
    UIControlEvents allControlEvents() const;
    virtual void sendActionsForControlEvents(UIControlEvents events);

    bool isTracking() const { return tracking_; }
    bool isTouchInside() const { return touchInside_; }
    // Tracking hooks for subclasses; returning false stops tracking (the touch still ends normally).
    virtual bool beginTrackingWithTouch(UITouch& touch, UIEvent* event) { return true; }
    virtual bool continueTrackingWithTouch(UITouch& touch, UIEvent* event) { return true; }
    virtual void endTrackingWithTouch(UITouch* touch, UIEvent* event) {}
    virtual void cancelTrackingWithEvent(UIEvent* event) {}

    void touchesBegan(const UITouchSet& touches, UIEvent* event) override;
    void touchesMoved(const UITouchSet& touches, UIEvent* event) override;
    void touchesEnded(const UITouchSet& touches, UIEvent* event) override;
    void touchesCancelled(const UITouchSet& touches, UIEvent* event) override;
    // A disabled control takes no touches: they go to the view behind it.
    UIView* hitTest(const CGPoint& point, UIEvent* event) override;

protected:
    // Called after enabled, selected or highlighted changed.
    virtual void stateDidChange() {}

private:
    bool insideWithSlop(const UITouch& touch) const;

    struct Target {
        const void* target;
        Action action;
        UIControlEvents events;
    };
    std::vector<Target> targets_;
    bool enabled_ = true;
    bool selected_ = false;
    bool highlighted_ = false;
    bool tracking_ = false;
    bool touchInside_ = false;
    UIControlContentHorizontalAlignment horizontalAlignment_ = UIControlContentHorizontalAlignment::Center;
    UIControlContentVerticalAlignment verticalAlignment_ = UIControlContentVerticalAlignment::Center;
};
