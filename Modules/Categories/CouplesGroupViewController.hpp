#pragma once
// The couple sets screen that the home tab's "情侣套图" entry pushes; for now a titled empty screen.

#include <memory>
#include <string>

#include "Common/NavSuperView.hpp"
#include "UIKit/UIViewController.hpp"

class CouplesGroupViewController;
using CouplesGroupViewControllerPtr = std::shared_ptr<CouplesGroupViewController>;

class CouplesGroupViewController : public UIViewController {
public:
    static constexpr const char* kTitle = "情侣套图";

    CouplesGroupViewController() = default;

    // The title bar: back button (pops this screen) and the screen's title.
    NavSuperViewPtr navView;

    void viewDidLoad() override;
    void tapBackBtnAction();
    // The title the bar shows.
    std::string screenTitle() const;
};
