#pragma once
// The couple sets screen that the home tab's "情侣套图" entry pushes; for now a titled empty screen.

#include <memory>
#include <string>

#include "Common/TitledScreenViewController.hpp"

class CouplesGroupViewController;
using CouplesGroupViewControllerPtr = std::shared_ptr<CouplesGroupViewController>;

class CouplesGroupViewController : public TitledScreenViewController {
public:
    static constexpr const char* kTitle = "情侣套图";

    CouplesGroupViewController() = default;

    std::string screenTitle() const override;
};
