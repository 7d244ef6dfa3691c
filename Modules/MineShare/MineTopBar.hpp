#pragma once
// The top bar of the "mine" section's plain screens (favourites, tutorial): full width, the screen
// width × 44 / 375 tall, the dark back button 12 pt from the left and the title centred on the bar.

#include <string>

#include "UIKit/UIButton.hpp"
#include "UIKit/UILabel.hpp"
#include "UIKit/UIView.hpp"

class MineTopBar {
public:
    // Kept in single precision, as the layout is.
    static CGFloat height();
    // The bar, with its back button and title label handed back through backBtn and titleLab.
    static UIViewPtr make(CGFloat width, const std::string& title, UIButtonPtr* backBtn,
                          UILabelPtr* titleLab);
};
