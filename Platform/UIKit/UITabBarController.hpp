#pragma once
// UITabBarController: shows one of its controllers at a time, chosen with the tab bar at the bottom;
// its delegate may refuse a selection and hears the selections made.

#include <memory>
#include <vector>

#include "UIKit/UITabBar.hpp"
#include "UIKit/UIViewController.hpp"

class UITabBarController;
using UITabBarControllerPtr = std::shared_ptr<UITabBarController>;

class UITabBarControllerDelegate {
public:
    virtual ~UITabBarControllerDelegate() = default;
    virtual bool tabBarControllerShouldSelectViewController(UITabBarController& tabBarController,
                                                            const UIViewControllerPtr& viewController) {
        return true;
    }
    virtual void tabBarControllerDidSelectViewController(UITabBarController& tabBarController,
                                                         const UIViewControllerPtr& viewController) {}
};

class UITabBarController : public UIViewController {
public:
    UITabBarController();
    ~UITabBarController() override;

    const std::vector<UIViewControllerPtr>& viewControllers() const { return controllers_; }
    void setViewControllers(const std::vector<UIViewControllerPtr>& controllers, bool animated = false);

    long selectedIndex() const { return selectedIndex_; }
    void setSelectedIndex(long index);
    UIViewControllerPtr selectedViewController() const;
    void setSelectedViewController(const UIViewControllerPtr& controller);

    const UITabBarPtr& tabBar();

    std::weak_ptr<UITabBarControllerDelegate> delegate;

    // tabBar:didSelectItem: of the tab bar's delegate, which the controller is; told on every tap the
    // delegate allowed, before the switch.
    virtual void tabBarDidSelectItem(UITabBar& tabBar, const UITabBarItemPtr& item) {}

    // A tap on an item as the user makes it (the delegate asked, the switch, the delegate told).
    void userSelectedItem(const UITabBarItemPtr& item);

    // The bar's hidden state that navigation controllers drive (hidesBottomBarWhenPushed).
    void setTabBarHiddenByNavigation(bool hidden);

protected:
    std::vector<UIViewControllerPtr> appearanceChildren() const override;
    void containerViewDidLoad() override;

private:
    void layoutContent();
    void showSelected(const UIViewControllerPtr& previous);

    std::vector<UIViewControllerPtr> controllers_;
    long selectedIndex_ = 0;
    UITabBarPtr tabBar_;
    bool navigationHidesBar_ = false;
};
