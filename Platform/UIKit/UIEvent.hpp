#pragma once
// UIEvent: the touches of one input event as delivered to responders and recognisers.

#include "UIKit/UIResponder.hpp"

class UIView;

enum class UIEventType { Touches, Motion, RemoteControl, Presses, Scroll, Transform };

class UIEvent {
public:
    UIEventType type() const { return type_; }
    double timestamp() const { return timestamp_; }
    const UITouchSet& allTouches() const { return touches_; }
    // The touches that began in the view.
    UITouchSet touchesForView(const UIView* view) const;

private:
    friend class UIGestureArena;

    UIEventType type_ = UIEventType::Touches;
    double timestamp_ = 0;
    UITouchSet touches_;
};
