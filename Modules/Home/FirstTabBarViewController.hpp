#pragma once
// The static-wallpaper tab's root screen: shows the tab's view, opens the search page from its search
// button and presents the static detail, with the zoom, for a tapped wallpaper.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Detail/StaticPaperDetailViewController.hpp"
#include "Home/FirstTabBarView.hpp"
#include "UIKit/UIViewController.hpp"

class FirstTabBarViewController;
using FirstTabBarViewControllerPtr = std::shared_ptr<FirstTabBarViewController>;

class FirstTabBarViewController : public UIViewController {
public:
    static constexpr NSInteger kPaperTypeStatic = 1;
    static constexpr NSInteger kDetailComingType = 2;
    static constexpr NSInteger kDetailUmengComingType = 6;
    static constexpr NSInteger kPaperTypeLive = 0;
    static constexpr NSInteger kPaperTypeAvatar = 2;
    static constexpr NSInteger kAvatarDetailUmengComingType = 7;
    static constexpr NSInteger kLiveDetailComingType = 1;
    static constexpr const char* kLiveDetailTagId = "hot";

    FirstTabBarViewController() = default;

    FirstTabBarViewPtr firstTabBarV;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    void createUIInFirstTabBarUI();
    void tapSearchBtnAction();
    // Type 1 presents the static detail on the page's own list (shared, not copied) at currentIndex;
    // type 2 (the avatar pager of the type switch) pushes the avatar detail on it. Other types do
    // nothing here (live items go to tapLivePaperDetailWithCurrentIndex).
    void tapPaperDetailWithIsLivePaper(NSInteger paperType, NSInteger currentIndex, const std::string& imgUrl,
                                       const CGRect& seeCellFrame, bool isSecret, NSInteger secretIndex,
                                       const FirstTabBarView::PaperList& dataMuArr, int page,
                                       int totalPageCount, const SecondTabBarSubPageViewPtr& subPage);
    // Paper type 0 (a live tag's page of the type switch): the live detail on a copy of the items.
    void tapLivePaperDetailWithCurrentIndex(NSInteger currentIndex, const std::string& imgUrl,
                                            const CGRect& seeCellFrame, bool isSecret, NSInteger secretIndex,
                                            const std::vector<DodoRadaduSuperModelPtr>& items, int page,
                                            int totalPageCount);

private:
    // The static detail pages the page's own list through the page.
    static void pageDetailThroughSubPage(StaticPaperDetailViewController& detail,
                                         const SecondTabBarSubPageViewPtr& subPage);
    // The way back into the current page's cell, showing the tab bar again.
    std::function<CGRect(NSInteger)> backFrameBlock();
};
