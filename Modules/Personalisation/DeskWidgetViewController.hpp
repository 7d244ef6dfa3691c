#pragma once
// The widget gallery that the home tab's "小组件" entry pushes; for now a titled empty screen.

#include <memory>
#include <string>

#include "Common/NavSuperView.hpp"
#include "UIKit/UIViewController.hpp"

class DeskWidgetViewController;
using DeskWidgetViewControllerPtr = std::shared_ptr<DeskWidgetViewController>;

class DeskWidgetViewController : public UIViewController {
public:
    static constexpr const char* kTitle = "小组件";

    DeskWidgetViewController() = default;

    // The title bar: back button (pops this screen) and the screen's title.
    NavSuperViewPtr navView;

    void viewDidLoad() override;
    void tapBackBtnAction();
    // The title the bar shows.
    std::string screenTitle() const;
};
