#pragma once
// The custom navigation bar that screens without the system bar place at their top: a back button
// and a centred bold title under the status bar.

#include <memory>

#include "UIKit/UIButton.hpp"
#include "UIKit/UILabel.hpp"

class NavSuperView;
using NavSuperViewPtr = std::shared_ptr<NavSuperView>;

class NavSuperView : public UIView {
public:
    // initWithFrame: builds nothing; owners give it (0, 0, screen width, 64), or 88 high on screens at
    // least 375 wide and 812 high, add it, then call createSuperNavView.
    using UIView::UIView;

    // The 44-point bar (its top 20 points below this view's, 44 on tall screens), the back button at its
    // left and the title label across it, all placed with constraints.
    void createSuperNavView();

    UIViewPtr navSuperNavView;
    UIButtonPtr navSuperBackBtn;  // the owner adds its own action
    UILabelPtr navSuperNavLab;    // "分类" until the owner sets its text
};
