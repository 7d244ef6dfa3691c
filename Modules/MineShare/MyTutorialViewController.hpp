#pragma once
// The how-to-set tutorial screen. Pushed, its back button pops it; presented, the back button
// dismisses it and then tells the presenter through tapBackBlock.

#include <functional>
#include <memory>

#include "MineShare/MyTutorialView.hpp"
#include "UIKit/UIViewController.hpp"

class MyTutorialViewController : public UIViewController {
public:
    static constexpr const char* kPageName = "设置教程页";

    MyTutorialViewController() = default;

    MyTutorialViewPtr tutorialView;
    // Called with YES once a presented screen has started its dismissal.
    std::function<void(bool)> tapBackBlock;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void createMyMakeUI();
    void tapBackBtnAction();
};
