#pragma once
// UINavigationController: a stack of controllers of which the top one shows, with animated push and
// pop, a navigation bar that may be hidden, the left-edge swipe back and the hiding of the enclosing
// tab bar for controllers pushed with hidesBottomBarWhenPushed.

#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "UIKit/UIGestureRecognizer.hpp"
#include "UIKit/UINavigationBar.hpp"
#include "UIKit/UIScreenEdgePanGestureRecognizer.hpp"
#include "UIKit/UIViewController.hpp"

class UINavigationController;
using UINavigationControllerPtr = std::shared_ptr<UINavigationController>;

enum class UINavigationControllerOperation { None, Push, Pop };

class UINavigationControllerDelegate {
public:
    virtual ~UINavigationControllerDelegate() = default;
    virtual void navigationControllerWillShowViewController(UINavigationController& navigationController,
                                                            const UIViewControllerPtr& viewController,
                                                            bool animated) {}
    virtual void navigationControllerDidShowViewController(UINavigationController& navigationController,
                                                           const UIViewControllerPtr& viewController,
                                                           bool animated) {}
};

class UINavigationController : public UIViewController {
public:
    // How far (share of the width) the controller below sits to the left while the top one covers it.
    static constexpr CGFloat kParallax = 0.3;
    // A swipe back ends in a pop past half the width or faster than this (points per second).
    static constexpr CGFloat kPopFlickVelocity = 500;

    UINavigationController();
    // initWithRootViewController:
    explicit UINavigationController(const UIViewControllerPtr& rootViewController);
    static UINavigationControllerPtr initWithRootViewController(
        const UIViewControllerPtr& rootViewController);
    ~UINavigationController() override;

    const std::vector<UIViewControllerPtr>& viewControllers() const { return stack_; }
    void setViewControllers(const std::vector<UIViewControllerPtr>& controllers, bool animated = false);
    UIViewControllerPtr topViewController() const;
    // The top controller, or what it presents.
    UIViewControllerPtr visibleViewController() const;

    // A push or pop asked for during a running transition waits for its end.
    virtual void pushViewController(const UIViewControllerPtr& controller, bool animated);
    virtual UIViewControllerPtr popViewControllerAnimated(bool animated);
    std::vector<UIViewControllerPtr> popToRootViewControllerAnimated(bool animated);
    std::vector<UIViewControllerPtr> popToViewController(const UIViewControllerPtr& controller,
                                                         bool animated);

    bool isNavigationBarHidden() const { return barHidden_; }
    void setNavigationBarHidden(bool hidden, bool animated = false);
    const UINavigationBarPtr& navigationBar() const { return bar_; }

    // The left-edge swipe back. Its delegate may be replaced (the default allows it above the root).
    const std::shared_ptr<UIScreenEdgePanGestureRecognizer>& interactivePopGestureRecognizer() const {
        return popGesture_;
    }

    std::weak_ptr<UINavigationControllerDelegate> delegate;

    // True while a push or pop (animated or interactive) runs.
    bool isTransitioning() const { return transition_ != nullptr; }

    // The bar's title follows the top controller's.
    void updateNavigationBar();
    // Some controller of the stack asks for the tab bar to hide (hidesBottomBarWhenPushed).
    bool wantsBottomBarHidden() const;

protected:
    std::vector<UIViewControllerPtr> appearanceChildren() const override;
    void containerViewDidLoad() override;

private:
    struct Transition;
    class DefaultPopDelegate;

    void layoutContent();
    CGRect contentFrame() const;
    void replaceStack(std::vector<UIViewControllerPtr> newStack, bool animated, bool isPush);
    void startTransition(const UIViewControllerPtr& from, const UIViewControllerPtr& to, bool isPush,
                         bool animated);
    void finishTransition(bool completed);
    void updateBottomBar();
    // Makes the controllers given before this one had an owner its children.
    void linkChildren();
    void popGestureChanged();
    void runPending();

    std::vector<UIViewControllerPtr> stack_;
    UINavigationBarPtr bar_;
    bool barHidden_ = false;
    std::shared_ptr<UIScreenEdgePanGestureRecognizer> popGesture_;
    std::shared_ptr<UIGestureRecognizerDelegate> defaultPopDelegate_;
    std::unique_ptr<Transition> transition_;
    std::deque<std::function<void()>> pending_;
};
