#pragma once
// The home tab's root screen, made with a plain init and put under its tab by the tab frame. Its content
// comes with the screen's own subsystem.

#include "UIKit/UIViewController.hpp"

class SecondTabBarViewController : public UIViewController {
public:
    SecondTabBarViewController() = default;
};
