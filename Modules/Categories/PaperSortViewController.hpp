#pragma once
// The category browser that the home tab's "壁纸分类" entry pushes; for now a titled empty screen.

#include <memory>
#include <string>

#include "Common/NavSuperView.hpp"
#include "UIKit/UIViewController.hpp"

class PaperSortViewController;
using PaperSortViewControllerPtr = std::shared_ptr<PaperSortViewController>;

class PaperSortViewController : public UIViewController {
public:
    static constexpr const char* kTitle = "分类";

    PaperSortViewController() = default;

    // The title bar: back button (pops this screen) and the screen's title.
    NavSuperViewPtr navView;

    void viewDidLoad() override;
    void tapBackBtnAction();
    // The title the bar shows.
    std::string screenTitle() const;
};
