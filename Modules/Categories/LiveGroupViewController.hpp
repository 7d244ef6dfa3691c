#pragma once
// The live sorts screen that the home tab's live row and its "查看更多" push; for now a titled empty screen.

#include <memory>
#include <string>

#include "Common/NavSuperView.hpp"
#include "UIKit/UIViewController.hpp"

class LiveGroupViewController;
using LiveGroupViewControllerPtr = std::shared_ptr<LiveGroupViewController>;

class LiveGroupViewController : public UIViewController {
public:
    static constexpr const char* kTitle = "动态壁纸";

    LiveGroupViewController() = default;

    // The title bar: back button (pops this screen) and the screen's title.
    NavSuperViewPtr navView;

    void viewDidLoad() override;
    void tapBackBtnAction();
    // The title the bar shows.
    std::string screenTitle() const;
};
