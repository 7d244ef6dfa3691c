#pragma once
// The widget gallery that the home tab's "小组件" entry pushes; for now a titled empty screen.

#include <memory>
#include <string>

#include "Common/TitledScreenViewController.hpp"

class DeskWidgetViewController;
using DeskWidgetViewControllerPtr = std::shared_ptr<DeskWidgetViewController>;

class DeskWidgetViewController : public TitledScreenViewController {
public:
    static constexpr const char* kTitle = "小组件";

    DeskWidgetViewController() = default;

    std::string screenTitle() const override;
};
