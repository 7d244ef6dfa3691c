#pragma once
// The static-wallpaper tab's root screen: shows the tab's view, opens the search page from its search
// button and presents the static detail, with the zoom, for a tapped wallpaper.

#include <functional>
#include <memory>
#include <string>

#include "Home/FirstTabBarView.hpp"
#include "UIKit/UIViewController.hpp"

class FirstTabBarViewController;
using FirstTabBarViewControllerPtr = std::shared_ptr<FirstTabBarViewController>;

class FirstTabBarViewController : public UIViewController {
public:
    static constexpr NSInteger kPaperTypeStatic = 1;
    static constexpr NSInteger kDetailComingType = 2;
    static constexpr NSInteger kDetailUmengComingType = 6;

    FirstTabBarViewController() = default;

    FirstTabBarViewPtr firstTabBarV;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    void createUIInFirstTabBarUI();
    void tapSearchBtnAction();
    // Presents the static detail on the page's own list (shared, not copied) at currentIndex. Only paper
    // type 1 is shown by this tab; other types do nothing.
    void tapPaperDetailWithIsLivePaper(NSInteger paperType, NSInteger currentIndex, const std::string& imgUrl,
                                       const CGRect& seeCellFrame, bool isSecret, NSInteger secretIndex,
                                       const FirstTabBarView::PaperList& dataMuArr, int page,
                                       int totalPageCount, const SecondTabBarSubPageViewPtr& subPage);
};
