#pragma once
// What the live detail's source files share: the black HUD over the key window
// and the pager's index paths.

#include "Common/ScreenMetrics.hpp"
#include "UIKit/NSIndexPath.hpp"

namespace photo_detail_support {

// The black loading HUD over the key window, shown while the page on screen waits for its movie.
void showBlackHUD();
void hideBlackHUD();
// The pager's one section.
NSIndexPath itemPath(NSInteger index);

}  // namespace photo_detail_support
