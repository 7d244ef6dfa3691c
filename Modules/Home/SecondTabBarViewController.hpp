#pragma once
// The home tab's root screen: hosts the home page view and its floating go-top button, and routes every
// tap of the page to the next screen (pushed on the tab's navigation controller) or to the live detail
// (presented with the zoom from the tapped cell), logging the tab's analytics events on the way.

#include <memory>
#include <string>

#include "Home/SecondTabBarView.hpp"
#include "UIKit/UIButton.hpp"
#include "UIKit/UIViewController.hpp"

class SecondTabBarViewController;
using SecondTabBarViewControllerPtr = std::shared_ptr<SecondTabBarViewController>;

class SecondTabBarViewController : public UIViewController {
public:
    static constexpr const char* kGoTopImg = "second_gotop_img";
    // What the detail opened from the hot feed is told about where it came from.
    static constexpr const char* kDetailTagId = "1";
    static constexpr NSInteger kDetailComingType = 4;
    static constexpr const char* kDetailModuleType = "1";
    static constexpr NSInteger kStaticDetailComingType = 2;
    static constexpr NSInteger kStaticDetailUmengComingType = 2;
    static constexpr NSInteger kAvatarDetailComingType = 4;
    static constexpr NSInteger kAvatarDetailUmengComingType = 4;

    SecondTabBarViewController() = default;

    SecondTabBarViewPtr secondTabBarV;
    UIButtonPtr goTopBtn;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    void createUIInSecondTabBarVC();
    void createGoTopBtnUI();

    // Routes of the page's controls.
    void tapSearchBtnAction();
    void tapPaperSortBtnAction();
    void tapFreeBtnAction();
    void tapDeskWidgetBtnAction();
    void tapFontBtnAction();
    void tapCouplesGroupBtnAction();
    void tapStaticLookMoreBtnAction();
    void tapAvatarLookMoreBtnAction();
    void tapFineAvatarBtnAction();  // no control is wired to it
    void tapLiveLookMoreBtnAction();
    void tapTopBannerBtnWithIndex(NSInteger index, const std::string& bannerName,
                                  const std::string& bannerId);
    void tapGoTopBtnAction();
    // Presents the live detail on a copy of the hot feed's items; seeCellFrame is in this view.
    void tapLiveSelectedIndex(NSInteger index, const SecondTabBarView::LiveItems& dataMuArr, int page,
                              int totalPageCount, bool isLiveHot, const std::string& imgUrl,
                              const CGRect& seeCellFrame, bool isSecret, NSInteger secretIndex);

    // Openers for static and avatar items; the page builds no section that calls them. The static
    // detail is presented with the zoom, the avatar detail pushed.
    void tapStaticSelectedIndex(NSInteger index, const SecondTabBarView::StaticItems& dataMuArr, int page,
                                int totalPageCount, const std::string& imgUrl, const CGRect& seeCellFrame,
                                bool isSecret, NSInteger secretIndex);
    void tapAvatarSelectedIndex(NSInteger index, const SecondTabBarView::StaticItems& dataMuArr, int page,
                                int totalPageCount);

    // The detail's zoom-back frame for index, in this view; {0, 0, 0.1, 0.1} when no cell shows it.
    // Shows the tab bar again.
    CGRect backFrameForDetailIndex(NSInteger index);

    // The home page view's height below the tab bar (and the home indicator on tall screens).
    static CGFloat pageHeightForViewHeight(CGFloat viewHeight);
    // The go-top button's bottom distance above the view's bottom.
    static CGFloat goTopBottomDistance();

private:
    void push(const UIViewControllerPtr& controller);
    void setTabBarHidden(bool hidden);
};
