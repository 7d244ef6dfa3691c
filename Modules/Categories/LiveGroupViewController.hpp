#pragma once
// The live sorts screen that the home tab's live row and its "查看更多" push; for now a titled empty screen.

#include <memory>
#include <string>

#include "Common/TitledScreenViewController.hpp"

class LiveGroupViewController;
using LiveGroupViewControllerPtr = std::shared_ptr<LiveGroupViewController>;

class LiveGroupViewController : public TitledScreenViewController {
public:
    static constexpr const char* kTitle = "动态壁纸";

    LiveGroupViewController() = default;

    std::string screenTitle() const override;
};
