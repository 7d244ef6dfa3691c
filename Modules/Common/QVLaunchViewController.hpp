#pragma once
// The launch screen the main window shows from the first moment of a launch until the tab frame
// replaces it: the launch image of the bundle's list that fits the screen.

#include <optional>
#include <string>

#include "UIKit/UIViewController.hpp"

class QVLaunchViewController : public UIViewController {
public:
    QVLaunchViewController() = default;

    void viewDidLoad() override;
    // Adds the launch image whose portrait size equals the view's (the last such entry of the bundle's
    // "UILaunchImages") and returns its name; nullopt, adding nothing, when none fits.
    std::optional<std::string> createUIInLaunchVC();
};
