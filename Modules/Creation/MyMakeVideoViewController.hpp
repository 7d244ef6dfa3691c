#pragma once
// My makes ("我的制作"): the movies the template studio kept in Documents/"MyMake", newest first; a tap
// opens the export screen in its already-made mode to play and save the movie again.

#include <memory>
#include <vector>

#include "Creation/MyMakeModel.hpp"
#include "Creation/MyMakeView.hpp"
#include "UIKit/UIViewController.hpp"

class MyMakeVideoViewController;
using MyMakeVideoViewControllerPtr = std::shared_ptr<MyMakeVideoViewController>;

class MyMakeVideoViewController : public UIViewController {
public:
    static constexpr const char* kTitle = "我的制作";
    static constexpr const char* kPageName = "我的制作页";

    MyMakeVideoViewController() = default;

    MyMakeViewPtr myMakeV;
    std::vector<MyMakeModelPtr> listDataMuArr;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    void createMyMakeUI();
    // Reads the folder once: every entry whose name has an extension, in the folder listing's order.
    void loadData();
    void comingToDetailVideoWithIndex(NSInteger index);
    void tapBackBtnAction();
};
