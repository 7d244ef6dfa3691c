#pragma once
// The search page that the home and static tabs' search buttons push; for now a titled empty screen.

#include <memory>
#include <string>

#include "Common/NavSuperView.hpp"
#include "UIKit/UIViewController.hpp"

class SearchViewController;
using SearchViewControllerPtr = std::shared_ptr<SearchViewController>;

class SearchViewController : public UIViewController {
public:
    static constexpr const char* kTitle = "搜索";

    SearchViewController() = default;

    // The title bar: back button (pops this screen) and the screen's title.
    NavSuperViewPtr navView;

    void viewDidLoad() override;
    void tapBackBtnAction();
    // The title the bar shows.
    std::string screenTitle() const;
};
