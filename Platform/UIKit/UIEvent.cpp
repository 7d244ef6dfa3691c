/*
 * Selects the touches held by exactly the given view, not its subviews.
 */
#include "UIKit/UIEvent.hpp"

#include "UIKit/UITouch.hpp"

UITouchSet UIEvent::touchesForView(const UIView* view) const {
    UITouchSet set;
    for (auto& t : touches_)
        if (t->view().get() == view) set.insert(t);
    return set;
}
