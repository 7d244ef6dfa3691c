/*
 * Builds the tab frame in one pass and answers taps on it. Two screens swap places by a
 * configuration flag, while everything the items show comes from a table by position. The tap
 * handlers read the flag again at each call instead of keeping the order used at build time. They
 * report to an overlay hook whose body is empty, so those calls change nothing on screen.
 */
#include "Common/UIBaseTabBarViewController.hpp"

#include <array>

#include "Backend/PublicUserInfo.hpp"
#include "MineShare/MyViewController.hpp"
#include "Common/UIBaseNavigationController.hpp"
#include "Common/UILabelCustomLabInit.hpp"
#include "Creation/FourTabBarViewController.hpp"
#include "Graphics/UIFont.hpp"
#include "Graphics/UIImage.hpp"
#include "Home/FirstTabBarViewController.hpp"
#include "Home/SecondTabBarViewController.hpp"
#include "UIKit/UIImageView.hpp"
#include "UIKit/UITabBarItem.hpp"

namespace {

// Takes components on the 0 to 255 scale, but alpha from 0 to 1: 194 becomes about 0.76.
UIColorPtr rgb(double r, double g, double b, double alpha = 1) {
    return UIColor::colorWithRed(r / 255.0, g / 255.0, b / 255.0, alpha);
}

struct TabSpec {
    const char* title;
    const char* image;
    const char* selectedImage;
    long tag;
};

// Titles, images and tags stay with the position; only the first two root screens swap.
constexpr std::array<TabSpec, 4> kTabs{{
    {"首页", "tabbar_first_dis", "tabbar_first_selected", UIBaseTabBarViewController::kFirstTabTag},
    {"静图", "tabbar_second_dis", "tabbar_second_selected", UIBaseTabBarViewController::kSecondTabTag},
    {"制作", "tabbar_third_dis", "tabbar_third_selected", UIBaseTabBarViewController::kThirdTabTag},
    {"我的", "tabbar_four_dis", "tabbar_four_selected", UIBaseTabBarViewController::kFourthTabTag},
}};

// Without this mode a tab bar draws its images as templates in the tint colour. A null image stays
// null.
UIImagePtr original(const UIImagePtr& image) {
    return image ? image->imageWithRenderingMode(UIImageRenderingMode::AlwaysOriginal) : nullptr;
}

}  // namespace

UIBaseTabBarViewControllerPtr UIBaseTabBarViewController::createTabBarFrame() {
    auto staticScreen = std::make_shared<FirstTabBarViewController>();
    auto homeScreen = std::make_shared<SecondTabBarViewController>();
    // Read once, so that both choices below agree and each of the two screens lands in exactly one
    // place.
    const bool staticFirst = PublicUserInfo::getInfo().isfirsttabbarpear;

    const std::array<UIViewControllerPtr, 4> roots{
        staticFirst ? UIViewControllerPtr(staticScreen) : UIViewControllerPtr(homeScreen),
        staticFirst ? UIViewControllerPtr(homeScreen) : UIViewControllerPtr(staticScreen),
        std::make_shared<FourTabBarViewController>(),
        std::make_shared<MyViewController>(),
    };

    std::vector<UIViewControllerPtr> navigations;
    // Roots and table rows share the index, so the two arrays must keep the same length and order.
    for (std::size_t i = 0; i < kTabs.size(); ++i) {
        auto navigation = UIBaseNavigationController::initWithRootViewController(roots[i]);
        const auto& item = navigation->tabBarItem();
        item->setImage(UIImage::imageNamed(kTabs[i].image));
        item->setSelectedImage(UIImage::imageNamed(kTabs[i].selectedImage));
        // In UIKit a controller's title also becomes the title of its tab item, so the item gets
        // its text here.
        navigation->setTitle(kTabs[i].title);
        navigations.push_back(navigation);
    }
    for (std::size_t i = 0; i < kTabs.size(); ++i) navigations[i]->tabBarItem()->setTag(kTabs[i].tag);

    auto tabBarVC = std::make_shared<UIBaseTabBarViewController>();
    tabBarVC->tabBar()->setBarTintColor(UIColor::whiteColor());
    tabBarVC->setViewControllers(navigations);

    NSAttributes normal;
    normal.foregroundColor = rgb(194, 194, 194);
    normal.font = UIFont::boldSystemFontOfSize(13);
    NSAttributes selected;
    selected.foregroundColor = rgb(52, 52, 52);
    // Reads back the images set above and replaces them with versions in their own colours.
    for (const auto& navigation : navigations) {
        const auto& item = navigation->tabBarItem();
        item->setSelectedImage(original(item->selectedImage()));
        item->setImage(original(item->image()));
        item->setTitleTextAttributes(normal, UIControlStateNormal);
        item->setTitleTextAttributes(selected, UIControlStateSelected);
    }

    tabBarVC->createTabBarHomePageViewWithIsShow(staticFirst);
    return tabBarVC;
}

void UIBaseTabBarViewController::createTabBarHomePageViewWithIsShow(bool) {}

// The hook gets true exactly when the tapped position belongs to the static screen: with the flag
// true, tag 110 gives true and 111 false; with it false, the reverse. A null item counts as tag 0,
// which matches no tab and takes the last branch.
void UIBaseTabBarViewController::tabBarDidSelectItem(UITabBar&, const UITabBarItemPtr& item) {
    const bool staticFirst = PublicUserInfo::getInfo().isfirsttabbarpear;
    const long tag = item ? item->tag() : 0;
    if (tag == kFirstTabTag)
        createTabBarHomePageViewWithIsShow(staticFirst);
    else if (tag == kSecondTabTag)
        createTabBarHomePageViewWithIsShow(!staticFirst);
    else
        createTabBarHomePageViewWithIsShow(false);
}

void UIBaseTabBarViewController::addBtnImg(const std::string& btnImg, const std::string& btnTitle,
                                           const UIButtonPtr& superBtn, long index) {
    // The button needs its final width by now, since both parts are centred from it once. In an
    // 80-point button a 24 by 24 image sits at x 28, y 3, and the label starts at y 30.
    if (!superBtn) return;
    const CGFloat width = superBtn->frame().size.width;
    auto imageView = std::make_shared<UIImageView>(UIImage::imageNamed(btnImg));
    const CGSize imageSize = imageView->frame().size;
    imageView->setFrame(CGRectMake((width - imageSize.width) / 2, 3, imageSize.width, imageSize.height));
    superBtn->addSubview(imageView);

    // The negated flag is the static screen's position: 0 when it comes first, otherwise 1. That
    // button's title is opaque, the others have alpha 0.4.
    const bool current = index == long(!PublicUserInfo::getInfo().isfirsttabbarpear);
    auto label = UILabelCustomLabInit::InitLabWithBGColor("", rgb(234, 230, 234, current ? 1 : 0.4), "", 12,
                                                          btnTitle, NSTextAlignment::Center);
    // Must come before the frame is read, because the centring uses the fitted size.
    label->sizeToFit();
    const CGSize labelSize = label->frame().size;
    label->setFrame(CGRectMake((width - labelSize.width) / 2, CGRectGetMaxY(imageView->frame()) + 3,
                               labelSize.width, labelSize.height));
    superBtn->addSubview(label);
}

void UIBaseTabBarViewController::tapTabBarBtnAction(UIButton& button) {
    const long index = button.tag - 150;
    // A tap on the static screen's position ends here and leaves the selection as it is.
    if (index == long(!PublicUserInfo::getInfo().isfirsttabbarpear)) return;
    createTabBarHomePageViewWithIsShow(false);
    // Tags below 150 give a negative index; those and positions past the last tab are ignored.
    if (index >= 0 && index < long(viewControllers().size())) setSelectedIndex(index);
}
