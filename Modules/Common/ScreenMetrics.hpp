#pragma once
// Screen classes the layouts branch on.

#include "UIKit/UIScreen.hpp"

// A screen with a notch and a home indicator: at least 375 points wide and 812 high. Its status bar is
// 44 points high instead of 20, and its tab bar stands 34 points higher.
inline bool isTallScreen() {
    const CGSize size = UIScreen::mainScreen().bounds().size;
    return size.width >= 375 && size.height >= 812;
}
