/*
 * Guards the swipe-back gesture and hides the tab bar above the root; both decisions read the
 * stack as it stands at the moment of the call.
 */
#include "Common/UIBaseNavigationController.hpp"
#include "Foundation/WeakSelf.hpp"

void UIBaseNavigationController::viewDidLoad() {
    UINavigationController::viewDidLoad();
    if (const auto& pop = interactivePopGestureRecognizer()) {
        pop->delegate = sharedOf(this);
    }
}

bool UIBaseNavigationController::gestureRecognizerShouldBegin(UIGestureRecognizer& recognizer) {
    if (&recognizer != interactivePopGestureRecognizer().get()) return true;
    const auto& stack = viewControllers();
    return stack.size() >= 2 && visibleViewController() != stack.front();
}

void UIBaseNavigationController::pushViewController(const UIViewControllerPtr& controller, bool animated) {
    // Checked before the base call adds the controller, so the root itself keeps the bar.
    if (controller && !viewControllers().empty()) controller->hidesBottomBarWhenPushed = true;
    UINavigationController::pushViewController(controller, animated);
}
