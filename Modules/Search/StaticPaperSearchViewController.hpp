#pragma once
// The static-wallpaper results screen of the static-wallpaper screen's search bar: a dark screen with
// its page view and no content of its own yet.

#include <memory>
#include <string>

#include "UIKit/UIViewController.hpp"

class StaticPaperSubCollectionView;
class StaticPaperSearchViewController;
using StaticPaperSearchViewControllerPtr = std::shared_ptr<StaticPaperSearchViewController>;

class StaticPaperSearchViewController : public UIViewController {
public:
    static constexpr const char* kPageName = "静态壁纸搜索结果页";

    StaticPaperSearchViewController() = default;

    // The word searched, set before the push.
    std::string searchStr;
    // Declared for the results list; never assigned.
    std::shared_ptr<StaticPaperSubCollectionView> searchResultView;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    void creatUIInSerachListVC() {}
    void tapCancelBtnAction();
};
