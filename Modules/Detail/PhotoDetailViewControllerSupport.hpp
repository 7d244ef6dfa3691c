#pragma once
// What the live detail's source files share: the screen-size rule, the black HUD over the key window
// and the pager's index paths.

#include "UIKit/NSIndexPath.hpp"

namespace photo_detail_support {

// Screens at least 375 wide and 812 tall.
bool isTallScreen();
// The black loading HUD over the key window, shown while the page on screen waits for its movie.
void showBlackHUD();
void hideBlackHUD();
// The pager's one section.
NSIndexPath itemPath(NSInteger index);

}  // namespace photo_detail_support
