#pragma once
// The navigation controller of every tab: the swipe back works only above a tab's root screen, and a
// screen pushed above the root hides the tab bar while it shows.

#include "UIKit/UIGestureRecognizer.hpp"
#include "UIKit/UINavigationController.hpp"

class UIBaseNavigationController;
using UIBaseNavigationControllerPtr = std::shared_ptr<UIBaseNavigationController>;

class UIBaseNavigationController : public UINavigationController, public UIGestureRecognizerDelegate {
public:
    UIBaseNavigationController() = default;
    explicit UIBaseNavigationController(const UIViewControllerPtr& rootViewController)
        : UINavigationController(rootViewController) {}
    static UIBaseNavigationControllerPtr initWithRootViewController(
        const UIViewControllerPtr& rootViewController) {
        return std::make_shared<UIBaseNavigationController>(rootViewController);
    }

    // Becomes the delegate of its own swipe-back gesture.
    void viewDidLoad() override;
    // The swipe back begins only with at least two screens on the stack and the root not visible.
    bool gestureRecognizerShouldBegin(UIGestureRecognizer& recognizer) override;
    // Every screen pushed above the root hides the tab bar.
    void pushViewController(const UIViewControllerPtr& controller, bool animated) override;
};
