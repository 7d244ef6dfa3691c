#pragma once
// The font list that the home tab's "字体" entry pushes; for now a titled empty screen.

#include <memory>
#include <string>

#include "Common/NavSuperView.hpp"
#include "UIKit/UIViewController.hpp"

class FontViewController;
using FontViewControllerPtr = std::shared_ptr<FontViewController>;

class FontViewController : public UIViewController {
public:
    static constexpr const char* kTitle = "字体";

    FontViewController() = default;

    // The title bar: back button (pops this screen) and the screen's title.
    NavSuperViewPtr navView;

    void viewDidLoad() override;
    void tapBackBtnAction();
    // The title the bar shows.
    std::string screenTitle() const;
};
