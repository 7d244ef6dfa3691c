#pragma once
// The icon-theme list that the home tab's "主题桌面" entry pushes; for now a titled empty screen.

#include <memory>
#include <string>

#include "Common/NavSuperView.hpp"
#include "UIKit/UIViewController.hpp"

class ThemePaperViewController;
using ThemePaperViewControllerPtr = std::shared_ptr<ThemePaperViewController>;

class ThemePaperViewController : public UIViewController {
public:
    static constexpr const char* kTitle = "主题桌面";

    ThemePaperViewController() = default;

    // The title bar: back button (pops this screen) and the screen's title.
    NavSuperViewPtr navView;

    void viewDidLoad() override;
    void tapBackBtnAction();
    // The title the bar shows.
    std::string screenTitle() const;
};
