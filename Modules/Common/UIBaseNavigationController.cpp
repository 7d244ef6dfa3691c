#include "Common/UIBaseNavigationController.hpp"

void UIBaseNavigationController::viewDidLoad() {
    UINavigationController::viewDidLoad();
    if (const auto& pop = interactivePopGestureRecognizer()) {
        pop->delegate = std::static_pointer_cast<UIBaseNavigationController>(shared_from_this());
    }
}

bool UIBaseNavigationController::gestureRecognizerShouldBegin(UIGestureRecognizer& recognizer) {
    if (&recognizer != interactivePopGestureRecognizer().get()) return true;
    const auto& stack = viewControllers();
    return stack.size() >= 2 && visibleViewController() != stack.front();
}

void UIBaseNavigationController::pushViewController(const UIViewControllerPtr& controller, bool animated) {
    if (controller && !viewControllers().empty()) controller->hidesBottomBarWhenPushed = true;
    UINavigationController::pushViewController(controller, animated);
}
