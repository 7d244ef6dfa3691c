#pragma once
// The icon-theme list that the home tab's "主题桌面" entry pushes; for now a titled empty screen.

#include <memory>
#include <string>

#include "Common/TitledScreenViewController.hpp"

class ThemePaperViewController;
using ThemePaperViewControllerPtr = std::shared_ptr<ThemePaperViewController>;

class ThemePaperViewController : public TitledScreenViewController {
public:
    static constexpr const char* kTitle = "主题桌面";

    ThemePaperViewController() = default;

    std::string screenTitle() const override;
};
