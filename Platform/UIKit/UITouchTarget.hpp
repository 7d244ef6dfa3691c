#pragma once
// Where a finger would land: for the host's scripted taps, which wait until their view can be reached.

#include "Foundation/CGGeometry.hpp"

class UIView;

// The view a finger put down at this screen point now would touch: the hit-tested view of the
// front-most window under it, or nullptr when none would (nothing there, or a view in flight).
UIView* UIViewTouchedAtScreenPoint(const CGPoint& screen);
