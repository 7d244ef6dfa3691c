#pragma once
// What the touch delivery asks of the view animations.

class UIView;

// True while a view animation without UIViewAnimationOptionAllowUserInteraction runs on the view.
bool UIViewIsAnimatingWithoutInteraction(const UIView& view);
