#pragma once
// The application's four-tab frame: home and static wallpapers under the first two tabs in the order
// the server configuration gives at build time, the make tab third and the mine tab fourth, each in a
// UIBaseNavigationController.

#include <memory>
#include <string>

#include "UIKit/UIButton.hpp"
#include "UIKit/UITabBarController.hpp"

class UIBaseTabBarViewController;
using UIBaseTabBarViewControllerPtr = std::shared_ptr<UIBaseTabBarViewController>;

class UIBaseTabBarViewController : public UITabBarController {
public:
    // Tags of the four tab items, by position.
    static constexpr long kFirstTabTag = 110;
    static constexpr long kSecondTabTag = 111;
    static constexpr long kThirdTabTag = 112;
    static constexpr long kFourthTabTag = 113;

    // The whole frame: root screens, navigation controllers, items (images drawn in their own
    // colours, titles grey and dark grey, bold 13 points) and a white bar. The order of the first two
    // tabs follows the shared configuration's isfirsttabbarpear now; it never changes afterwards.
    static UIBaseTabBarViewControllerPtr createTabBarFrame();

    // Kept for a home-page overlay over the bar; nothing sets it.
    UIViewPtr homepageTabBarView;

    // Does nothing: the home-page overlay is not shown in this application.
    void createTabBarHomePageViewWithIsShow(bool isShow);
    void tabBarDidSelectItem(UITabBar& tabBar, const UITabBarItemPtr& item) override;

    // A custom tab button's content (image over a 12-point title), which nothing calls.
    void addBtnImg(const std::string& btnImg, const std::string& btnTitle, const UIButtonPtr& superBtn,
                   long index);
    // A custom tab button's action: its tag minus 150 is the tab to select.
    void tapTabBarBtnAction(UIButton& button);
};
