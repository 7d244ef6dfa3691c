#pragma once
// A screen under the application's title bar: the title the subclass gives and a back button that pops
// the screen. The screens that later subsystems fill in start as this, empty.

#include <memory>
#include <string>

#include "Common/NavSuperView.hpp"
#include "UIKit/UIViewController.hpp"

class TitledScreenViewController : public UIViewController {
public:
    // The title bar: back button (pops this screen) and the screen's title.
    NavSuperViewPtr navView;

    void viewDidLoad() override;
    void tapBackBtnAction();
    // The title the bar shows.
    virtual std::string screenTitle() const = 0;
};
