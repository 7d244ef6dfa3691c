#pragma once
// The font list that the home tab's "字体" entry pushes; for now a titled empty screen.

#include <memory>
#include <string>

#include "Common/TitledScreenViewController.hpp"

class FontViewController;
using FontViewControllerPtr = std::shared_ptr<FontViewController>;

class FontViewController : public TitledScreenViewController {
public:
    static constexpr const char* kTitle = "字体";

    FontViewController() = default;

    std::string screenTitle() const override;
};
