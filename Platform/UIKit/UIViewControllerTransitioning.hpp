#pragma once
// The custom-transition protocols of controller presentation: a transitioning delegate hands out an
// animator, the animator moves the views inside the container the transition context gives it and
// reports the end with completeTransition (honoured once).

#include <functional>
#include <memory>

#include "Foundation/CGGeometry.hpp"

class UIView;
class UIViewController;
using UIViewPtr = std::shared_ptr<UIView>;
using UIViewControllerPtr = std::shared_ptr<UIViewController>;

// UITransitionContextFromViewControllerKey / ...ToViewControllerKey and the view keys alike.
enum class UITransitionContextKey { From, To };
inline constexpr UITransitionContextKey UITransitionContextFromViewControllerKey =
    UITransitionContextKey::From;
inline constexpr UITransitionContextKey UITransitionContextToViewControllerKey = UITransitionContextKey::To;
inline constexpr UITransitionContextKey UITransitionContextFromViewKey = UITransitionContextKey::From;
inline constexpr UITransitionContextKey UITransitionContextToViewKey = UITransitionContextKey::To;

class UIViewControllerContextTransitioning {
public:
    virtual ~UIViewControllerContextTransitioning() = default;
    virtual UIViewPtr containerView() const = 0;
    virtual UIViewControllerPtr viewControllerForKey(UITransitionContextKey key) const = 0;
    // Null for a view the presentation keeps out of the transition (the presenter's view when it
    // stays on screen underneath).
    virtual UIViewPtr viewForKey(UITransitionContextKey key) const = 0;
    virtual CGRect initialFrameForViewController(const UIViewControllerPtr& controller) const = 0;
    virtual CGRect finalFrameForViewController(const UIViewControllerPtr& controller) const = 0;
    virtual bool isAnimated() const = 0;
    virtual bool transitionWasCancelled() const = 0;
    // Must be called once when the animation ends; a second call is ignored with a warning.
    virtual void completeTransition(bool didComplete) = 0;
};
using UIViewControllerContextTransitioningPtr = std::shared_ptr<UIViewControllerContextTransitioning>;

class UIViewControllerAnimatedTransitioning {
public:
    virtual ~UIViewControllerAnimatedTransitioning() = default;
    virtual double transitionDuration(const UIViewControllerContextTransitioningPtr& transitionContext) = 0;
    virtual void animateTransition(const UIViewControllerContextTransitioningPtr& transitionContext) = 0;
    virtual void animationEnded(bool transitionCompleted) {}
};
using UIViewControllerAnimatedTransitioningPtr = std::shared_ptr<UIViewControllerAnimatedTransitioning>;

class UIViewControllerTransitioningDelegate {
public:
    virtual ~UIViewControllerTransitioningDelegate() = default;
    virtual UIViewControllerAnimatedTransitioningPtr animationControllerForPresentedController(
        const UIViewControllerPtr& presented, const UIViewControllerPtr& presenting,
        const UIViewControllerPtr& source) {
        return nullptr;
    }
    virtual UIViewControllerAnimatedTransitioningPtr animationControllerForDismissedController(
        const UIViewControllerPtr& dismissed) {
        return nullptr;
    }
};

// The context the controllers give an animator. Holds its controllers and views weakly, so an
// animator that keeps the context keeps nothing alive.
class UIViewControllerTransitionContext : public UIViewControllerContextTransitioning {
public:
    struct Setup {
        UIViewPtr container;
        UIViewControllerPtr from, to;
        UIViewPtr fromView, toView;  // null when kept out of the transition
        CGRect fromInitial = CGRectZero, fromFinal = CGRectZero;
        CGRect toInitial = CGRectZero, toFinal = CGRectZero;
        bool animated = true;
    };
    UIViewControllerTransitionContext(const Setup& setup, std::function<void(bool didComplete)> onComplete);

    UIViewPtr containerView() const override { return container_.lock(); }
    UIViewControllerPtr viewControllerForKey(UITransitionContextKey key) const override;
    UIViewPtr viewForKey(UITransitionContextKey key) const override;
    CGRect initialFrameForViewController(const UIViewControllerPtr& controller) const override;
    CGRect finalFrameForViewController(const UIViewControllerPtr& controller) const override;
    bool isAnimated() const override { return animated_; }
    bool transitionWasCancelled() const override { return cancelled_; }
    void completeTransition(bool didComplete) override;
    bool isCompleted() const { return completed_; }

private:
    std::weak_ptr<UIView> container_, fromView_, toView_;
    std::weak_ptr<UIViewController> from_, to_;
    CGRect fromInitial_, fromFinal_, toInitial_, toFinal_;
    bool animated_;
    bool cancelled_ = false;
    bool completed_ = false;
    std::function<void(bool)> onComplete_;
};
