/*
 * Turns each stack change into a Transition that moves through three steps. Push, pop and
 * setViewControllers compute a new stack and give it to replaceStack, which swaps stack_ and calls
 * startTransition to place the views and open the appearance calls; finishTransition closes those
 * calls and then runs what waited in pending_. The left-edge swipe builds its own Transition in
 * popGestureChanged, moves the views with the finger and may finish with completed false, which
 * restores the old stack. While transition_ is set, requests to change the stack are queued and
 * layout leaves the content views alone.
 */
#include "UIKit/UINavigationController.hpp"

#include <algorithm>
#include <cmath>

#include "Foundation/WeakSelf.hpp"
#include "UIKit/MainThreadCheck.hpp"
#include "UIKit/UIScreen.hpp"
#include "UIKit/UITabBarController.hpp"

namespace {
bool contains(const std::vector<UIViewControllerPtr>& list, const UIViewControllerPtr& c) {
    return std::find(list.begin(), list.end(), c) != list.end();
}
}  // namespace

// What one stack change needs from start to finish. oldStack is what a swipe that was given up
// goes back to, and visible decides whether appearance and delegate calls are sent, so that begin
// and end calls stay paired.
struct UINavigationController::Transition {
    UIViewControllerPtr from, to;
    std::vector<UIViewControllerPtr> oldStack, added, removed;
    bool isPush = false;
    bool animated = false;
    bool interactive = false;
    bool visible = false;
};

// The swipe back may begin above the root controller and when nothing else moves.
class UINavigationController::DefaultPopDelegate : public UIGestureRecognizerDelegate {
public:
    explicit DefaultPopDelegate(std::weak_ptr<UIViewController> nav) : nav_(std::move(nav)) {}
    bool gestureRecognizerShouldBegin(UIGestureRecognizer&) override {
        // The cast needs the pointer to come from a navigation controller; containerViewDidLoad
        // passes its own weak_from_this().
        auto nav = std::static_pointer_cast<UINavigationController>(nav_.lock());
        return nav && nav->stack_.size() >= 2 && !nav->transition_;
    }

private:
    // Weak because the navigation controller owns this delegate; a strong pointer would keep both
    // alive forever.
    std::weak_ptr<UIViewController> nav_;
};

UINavigationController::UINavigationController() {
    popGesture_ = std::make_shared<UIScreenEdgePanGestureRecognizer>();
    popGesture_->edges = UIRectEdgeLeft;
    bar_ = std::make_shared<UINavigationBar>();
}

UINavigationController::UINavigationController(const UIViewControllerPtr& rootViewController)
    : UINavigationController() {
    // A null root leaves the stack empty.
    if (rootViewController) {
        // No parent link yet (no shared owner during construction): made on first use.
        stack_.push_back(rootViewController);
    }
}

UINavigationControllerPtr UINavigationController::initWithRootViewController(
    const UIViewControllerPtr& root) {
    auto nav = std::make_shared<UINavigationController>(root);
    nav->linkChildren();
    return nav;
}

// Defined here, where Transition is complete; the header only declares it, and unique_ptr cannot
// destroy an incomplete type.
UINavigationController::~UINavigationController() = default;

// Controllers that already have a parent are skipped, so repeated calls do no harm;
// initWithRootViewController, containerViewDidLoad and replaceStack all call it.
void UINavigationController::linkChildren() {
    for (auto& c : stack_)
        if (!c->parentViewController()) {
            addChildViewController(c);
            c->didMoveToParentViewController(this);
        }
}

UIViewControllerPtr UINavigationController::topViewController() const {
    return stack_.empty() ? nullptr : stack_.back();
}

UIViewControllerPtr UINavigationController::visibleViewController() const {
    auto top = topViewController();
    if (!top) return nullptr;
    if (auto presented = top->presentedViewController()) return presented;
    return top;
}

// Empty during a transition, because startTransition and finishTransition send the appearance
// calls to both controllers themselves. Otherwise it is the top controller, once its view is
// inside this one's.
std::vector<UIViewControllerPtr> UINavigationController::appearanceChildren() const {
    if (transition_) return {};
    auto top = topViewController();
    if (top && top->isViewLoaded() && isViewLoaded() &&
        top->viewIfLoaded()->isDescendantOfView(viewIfLoaded().get()))
        return {top};
    return {};
}

// The full bounds, so content also lies under the bar. Before the view is loaded, the screen's
// bounds stand in.
CGRect UINavigationController::contentFrame() const {
    auto v = viewIfLoaded();
    return v ? v->bounds() : UIScreen::mainScreen().bounds();
}

void UINavigationController::containerViewDidLoad() {
    // The root given to the constructor becomes a child now that this controller has an owner.
    linkChildren();
    const UIViewPtr& v = view();
    // The gesture, the bar and the view belong to this controller, so their closures hold it
    // weakly to avoid an ownership cycle.
    popGesture_->addTarget([weak = weakOf(this)](UIGestureRecognizer&) {
        if (auto self = weak.lock()) self->popGestureChanged();
    });
    if (!defaultPopDelegate_) defaultPopDelegate_ = std::make_shared<DefaultPopDelegate>(weak_from_this());
    // A delegate set before the view loads is kept. The recognizer holds its delegate weakly, so
    // defaultPopDelegate_ is what keeps the default one alive.
    if (popGesture_->delegate.expired()) popGesture_->delegate = defaultPopDelegate_;
    v->addGestureRecognizer(popGesture_);
    bar_->backAction = [weak = weakOf(this)] {
        if (auto self = weak.lock()) self->popViewControllerAnimated(true);
    };
    // The bar goes in first because the top controller's view is then placed relative to it.
    v->addSubview(bar_);
    if (auto top = topViewController()) v->insertSubviewBelow(top->view(), bar_);
    v->layoutHooks.push_back([weak = weakOf(this)](UIView&) {
        if (auto self = weak.lock()) self->layoutContent();
    });
    updateNavigationBar();
    layoutContent();
}

void UINavigationController::layoutContent() {
    auto v = viewIfLoaded();
    if (!v) return;
    const CGRect b = v->bounds();
    CGFloat top = UIScreen::mainScreen().safeAreaInsets().top;
    // Without a top inset the bar still leaves 20 points for the status bar and so covers y 20 to
    // 64.
    if (top <= 0) top = 20;
    bar_->setFrame(CGRectMake(0, top, b.size.width, UINavigationBar::kHeight));
    bar_->setHidden(barHidden_);
    v->bringSubviewToFront(bar_);
    if (transition_) return;  // the moving views keep their frames
    if (auto topVC = topViewController(); topVC && topVC->isViewLoaded())
        topVC->viewIfLoaded()->setFrame(contentFrame());
}

void UINavigationController::updateNavigationBar() {
    auto top = topViewController();
    // The navigation item's title wins over the controller's own; an empty stack gives an empty
    // title.
    bar_->setTitle(top ? (top->navigationItem().title.empty() ? top->title() : top->navigationItem().title)
                       : "");
    std::string back;
    // Two or more controllers also guarantee that top is not null here.
    if (stack_.size() >= 2 && !top->navigationItem().hidesBackButton) {
        back = stack_[stack_.size() - 2]->title();
        // The system's own title, in the application's language, when the screen below has none.
        if (back.empty()) back = "返回";
    }
    bar_->setBackTitle(back);
}

void UINavigationController::setNavigationBarHidden(bool hidden, bool animated) {
    UIKIT_ASSERT_MAIN_THREAD();
    // Before the view is loaded only the flag changes; containerViewDidLoad applies it through
    // layoutContent.
    if (hidden == barHidden_) return;
    barHidden_ = hidden;
    if (!isViewLoaded()) return;
    layoutContent();
    if (!animated) return;
    // Slides in or out under the status bar.
    const CGRect rest = bar_->frame();
    // Moves the bar up by its own bottom edge: with y 20 and height 44 it goes to y -44, just
    // above the view.
    const CGRect away = CGRectOffset(rest, 0, -(rest.origin.y + rest.size.height));
    // layoutContent has just hidden a bar that is to slide out, so it must be shown again for the
    // animation.
    bar_->setHidden(false);
    bar_->setFrame(hidden ? rest : away);
    auto bar = bar_;
    UIView::animateWithDuration(
        kTransitionDuration, [bar, hidden, rest, away] { bar->setFrame(hidden ? away : rest); },
        [weak = weakOf(this), rest](bool) {
            auto self = weak.lock();
            if (!self) return;
            // Both directions end at the resting frame, out of sight if hidden. barHidden_ is read
            // anew, so a change made during the slide wins over the captured value.
            self->bar_->setFrame(rest);
            self->bar_->setHidden(self->barHidden_);
        });
}

// MARK: - Stack operations

void UINavigationController::pushViewController(const UIViewControllerPtr& controller, bool animated) {
    UIKIT_ASSERT_MAIN_THREAD();
    if (!controller) return;
    if (transition_) {
        // The closure keeps the controller alive while it waits, but not this object. The checks
        // below are made when the closure runs, against the stack of that moment.
        pending_.push_back([weak = weakOf(this), controller, animated] {
            if (auto self = weak.lock()) self->pushViewController(controller, animated);
        });
        return;
    }
    // A controller already in this stack, or a child of another container, is ignored.
    if (contains(stack_, controller) || controller->parentViewController()) return;
    auto next = stack_;
    next.push_back(controller);
    replaceStack(std::move(next), animated, true);
}

UIViewControllerPtr UINavigationController::popViewControllerAnimated(bool animated) {
    UIKIT_ASSERT_MAIN_THREAD();
    if (transition_) {
        pending_.push_back([weak = weakOf(this), animated] {
            if (auto self = weak.lock()) self->popViewControllerAnimated(animated);
        });
        // Null here means the pop is postponed, not refused.
        return nullptr;
    }
    // The root controller cannot be popped.
    if (stack_.size() < 2) return nullptr;
    auto popped = stack_.back();
    auto next = stack_;
    next.pop_back();
    replaceStack(std::move(next), animated, false);
    return popped;
}

std::vector<UIViewControllerPtr> UINavigationController::popToViewController(
    const UIViewControllerPtr& controller, bool animated) {
    UIKIT_ASSERT_MAIN_THREAD();
    if (transition_) {
        pending_.push_back([weak = weakOf(this), controller, animated] {
            if (auto self = weak.lock()) self->popToViewController(controller, animated);
        });
        return {};
    }
    auto it = std::find(stack_.begin(), stack_.end(), controller);
    // An unknown controller, or the one already on top, changes nothing.
    if (it == stack_.end() || it + 1 == stack_.end()) return {};
    // From A B C D, popping to B returns C D and keeps A B. The copy is made first because the
    // iterator points into stack_, which replaceStack replaces.
    std::vector<UIViewControllerPtr> popped(it + 1, stack_.end());
    replaceStack(std::vector<UIViewControllerPtr>(stack_.begin(), it + 1), animated, false);
    return popped;
}

std::vector<UIViewControllerPtr> UINavigationController::popToRootViewControllerAnimated(bool animated) {
    UIKIT_ASSERT_MAIN_THREAD();
    if (stack_.empty()) return {};
    // During a transition the queued pop remembers the controller that is root now; if that one
    // has left the stack by then, nothing is popped.
    return popToViewController(stack_.front(), animated);
}

void UINavigationController::setViewControllers(const std::vector<UIViewControllerPtr>& controllers,
                                                bool animated) {
    UIKIT_ASSERT_MAIN_THREAD();
    if (transition_) {
        pending_.push_back([weak = weakOf(this), controllers, animated] {
            if (auto self = weak.lock()) self->setViewControllers(controllers, animated);
        });
        return;
    }
    // The direction follows the new top: A B to A C slides as a push since C is new, while A B C
    // to A B slides as a pop.
    const bool isPush = !controllers.empty() && !contains(stack_, controllers.back());
    replaceStack(controllers, animated, isPush);
}

void UINavigationController::replaceStack(std::vector<UIViewControllerPtr> newStack, bool animated,
                                          bool isPush) {
    // A root from the constructor may still lack a parent; it must be linked before it can be told
    // that it leaves.
    linkChildren();
    auto t = std::make_unique<Transition>();
    t->from = topViewController();
    t->to = newStack.empty() ? nullptr : newStack.back();
    t->oldStack = stack_;
    t->isPush = isPush;
    for (auto& c : stack_)
        if (!contains(newStack, c)) t->removed.push_back(c);
    for (auto& c : newStack)
        if (!contains(stack_, c)) t->added.push_back(c);
    // A change below an unchanged top is not visible and sends no appearance calls. Animation also
    // needs both ends, so filling an empty stack or emptying it happens at once.
    const bool changes = t->from != t->to;
    t->visible = isViewLoaded() && isVisibleOrAppearing() && changes;
    t->animated = animated && t->visible && t->from && t->to;

    for (auto& c : t->removed) c->willMoveToParentViewController(nullptr);
    for (auto& c : t->added) addChildViewController(c);
    // From here viewControllers() and topViewController() give the new stack, even while the old
    // view is still sliding out.
    stack_ = std::move(newStack);
    transition_ = std::move(t);
    Transition& tr = *transition_;
    // With no view loaded there is nothing to place or animate, and startTransition would load the
    // view by calling view().
    if (!isViewLoaded()) {
        finishTransition(true);
        return;
    }
    startTransition(tr.from, tr.to, isPush, tr.animated);
}

void UINavigationController::startTransition(const UIViewControllerPtr& from, const UIViewControllerPtr& to,
                                             bool isPush, bool animated) {
    // Delegate and appearance callbacks may drop the last outside reference to this controller.
    auto keep = shared_from_this();
    Transition& tr = *transition_;
    const UIViewPtr& v = view();
    if (from != to && to) {
        const UIViewPtr& toView = to->view();
        toView->setFrame(contentFrame());
        auto fromView = from ? from->viewIfLoaded() : nullptr;
        // In a pop the outgoing view stays above and uncovers the incoming one. If it is not in
        // this view it cannot serve as a reference, and the incoming view goes just below the bar,
        // as in a push.
        if (!isPush && fromView && fromView->superviewPtr() == v.get())
            v->insertSubviewBelow(toView, fromView);
        else
            v->insertSubviewBelow(toView, bar_);
    }
    updateNavigationBar();
    updateBottomBar();
    // The matching endAppearanceTransition calls come in finishTransition, under the same visible
    // flag.
    if (tr.visible) {
        if (auto d = delegate.lock(); d && to)
            d->navigationControllerWillShowViewController(*this, to, animated);
        if (from) from->beginAppearanceTransition(false, animated);
        if (to) to->beginAppearanceTransition(true, animated);
    }
    // The swipe moves the views itself and finishes the transition when the finger lifts.
    if (tr.interactive) return;
    if (!animated) {
        // Destroys the Transition that from, to and tr refer to, so they must not be used after
        // this call.
        finishTransition(true);
        return;
    }
    const CGFloat w = contentFrame().size.width;
    UIViewPtr fromView = from->view(), toView = to->view();
    const CGRect rest = contentFrame();
    // With a width of 375, a push brings the new view from x 375 while the old one goes to -112.5;
    // a pop brings the lower view from -112.5 while the top one leaves to 375.
    toView->setFrame(CGRectOffset(rest, isPush ? w : -w * kParallax, 0));
    UIView::animateWithDuration(
        kTransitionDuration,
        [fromView, toView, rest, w, isPush] {
            toView->setFrame(rest);
            fromView->setFrame(CGRectOffset(rest, isPush ? -w * kParallax : w, 0));
        },
        [weak = weakOf(this)](bool) {
            // The animation's flag is ignored: the stack has already changed, so the transition
            // must be completed even if the animation was cut short.
            if (auto self = weak.lock()) self->finishTransition(true);
        });
}

void UINavigationController::finishTransition(bool completed) {
    // Taking the transition out first makes a second call return early, and the callbacks below
    // already see none running.
    auto t = std::move(transition_);
    if (!t) return;
    // Unlike shared_from_this(), this gives null instead of throwing when the object has no shared
    // owner.
    auto keep = weak_from_this().lock();
    auto fromView = t->from ? t->from->viewIfLoaded() : nullptr;
    auto toView = t->to ? t->to->viewIfLoaded() : nullptr;
    const CGRect rest = contentFrame();
    if (completed) {
        if (t->from != t->to && fromView) {
            fromView->removeFromSuperview();
            // A controller covered by a push remains in the stack, so its view must not keep the
            // parallax offset.
            fromView->setFrame(rest);
        }
        // Besides from, other removed controllers may still have a view here.
        for (auto& c : t->removed)
            if (auto cv = c->viewIfLoaded(); cv && cv->superviewPtr() == viewIfLoaded().get())
                cv->removeFromSuperview();
        if (toView) toView->setFrame(rest);
        if (t->visible) {
            if (t->from) t->from->endAppearanceTransition();
            if (t->to) t->to->endAppearanceTransition();
        }
        // Parent links change only after the disappear calls have ended, and the delegate hears
        // last, when the hierarchy is settled.
        for (auto& c : t->removed) c->removeFromParentViewController();
        for (auto& c : t->added) c->didMoveToParentViewController(this);
        if (t->visible)
            if (auto d = delegate.lock(); d && t->to)
                d->navigationControllerDidShowViewController(*this, t->to, t->animated);
    } else {
        // A swipe back given up: the old stack again, the calls reversed.
        stack_ = t->oldStack;
        if (toView) {
            toView->removeFromSuperview();
            toView->setFrame(rest);
        }
        if (fromView) fromView->setFrame(rest);
        // No check of visible is needed: only a swipe finishes with false, and its Transition sets
        // visible.
        if (t->to) {
            t->to->beginAppearanceTransition(false, true);
            t->to->endAppearanceTransition();
        }
        if (t->from) {
            t->from->beginAppearanceTransition(true, true);
            t->from->endAppearanceTransition();
        }
        // Answers the willMoveToParentViewController(nullptr) sent when the swipe began; the
        // controller stayed a child throughout.
        for (auto& c : t->removed) c->didMoveToParentViewController(this);
        updateNavigationBar();
        updateBottomBar();
    }
    // The controllers that left the stack go with t, after their disappear calls.
    t.reset();
    runPending();
}

void UINavigationController::runPending() {
    // Stops as soon as an operation starts an animation, whose finishTransition calls this again.
    // Requests without animation run on one after another.
    while (!transition_ && !pending_.empty()) {
        auto next = std::move(pending_.front());
        // Removed before it runs, because an operation that finishes at once re-enters this method
        // through finishTransition.
        pending_.pop_front();
        next();
    }
}

// The whole stack counts, not just the top: a controller pushed above one that hides the tab bar
// keeps it hidden until that one is popped too.
bool UINavigationController::wantsBottomBarHidden() const {
    return std::any_of(stack_.begin(), stack_.end(),
                       [](const UIViewControllerPtr& c) { return c->hidesBottomBarWhenPushed; });
}

void UINavigationController::updateBottomBar() {
    auto tabs = tabBarController();
    if (!tabs) return;
    // Only the tab on screen moves the shared bar.
    UIViewControllerPtr self = shared_from_this();
    // Climbs to the ancestor that is a direct child of the tab controller, since this controller
    // may be nested deeper.
    for (auto p = self; p; p = p->parentViewController())
        if (p->parentViewController() == tabs) {
            if (tabs->selectedViewController() == p)
                tabs->setTabBarHiddenByNavigation(wantsBottomBarHidden());
            return;
        }
}

// MARK: - Swipe back

void UINavigationController::popGestureChanged() {
    auto& g = *popGesture_;
    auto keep = shared_from_this();
    const CGRect rest = contentFrame();
    const CGFloat w = rest.size.width;
    switch (g.state()) {
        case UIGestureRecognizerState::Began: {
            // Checked here as well because the recognizer's delegate can be replaced. Returning
            // leaves transition_ as it was, so the later states of a refused swipe are ignored.
            if (transition_ || stack_.size() < 2 || !isVisibleOrAppearing()) return;
            auto next = stack_;
            next.pop_back();
            auto t = std::make_unique<Transition>();
            t->from = topViewController();
            t->to = next.back();
            t->oldStack = stack_;
            t->removed = {t->from};
            t->visible = true;
            t->animated = true;
            t->interactive = true;
            t->from->willMoveToParentViewController(nullptr);
            stack_ = std::move(next);
            transition_ = std::move(t);
            // With interactive set this places the views and opens the appearance calls, then
            // returns without animating.
            startTransition(transition_->from, transition_->to, false, true);
            transition_->to->view()->setFrame(CGRectOffset(rest, -w * kParallax, 0));
            return;
        }
        case UIGestureRecognizerState::Changed: {
            if (!transition_ || !transition_->interactive) return;
            // Clamped so that a drag to the left of its start leaves the top view at rest.
            const CGFloat tx = std::clamp<CGFloat>(g.translationInView(view().get()).x, 0, w);
            transition_->from->view()->setFrame(CGRectOffset(rest, tx, 0));
            // With a width of 375 and tx 150, the top view is at 150 and the lower one at -112.5 *
            // 0.6 = -67.5; both arrive together at tx 375.
            transition_->to->view()->setFrame(CGRectOffset(rest, -w * kParallax * (1 - tx / w), 0));
            return;
        }
        case UIGestureRecognizerState::Ended:
        case UIGestureRecognizerState::Cancelled:
        case UIGestureRecognizerState::Failed:
            break;
        default:
            return;
    }
    if (!transition_ || !transition_->interactive) return;
    const CGFloat tx = std::clamp<CGFloat>(g.translationInView(view().get()).x, 0, w);
    const CGFloat vx = g.velocityInView(view().get()).x;
    // At a width of 375, tx 60 at 600 points per second pops, and so does tx 200 at rest; tx 200
    // thrown back at -700 does not. Cancelled and failed gestures return to the old stack.
    const bool pop = g.state() == UIGestureRecognizerState::Ended &&
                     (vx > kPopFlickVelocity || (tx > w / 2 && vx > -kPopFlickVelocity));
    // Later gesture events no longer move the views, while transition_ stays set so that new
    // requests wait for the closing animation.
    transition_->interactive = false;
    // The share of the way still to go: at tx 300 of 375 a pop has 0.2 left and a return 0.8. The
    // duration shrinks with it, down to 0.1 seconds.
    const double fraction = pop ? 1 - tx / w : tx / w;
    UIViewPtr fromView = transition_->from->view(), toView = transition_->to->view();
    UIView::animateWithDuration(
        std::max(0.1, kTransitionDuration * fraction),
        [fromView, toView, rest, w, pop] {
            fromView->setFrame(pop ? CGRectOffset(rest, w, 0) : rest);
            toView->setFrame(pop ? rest : CGRectOffset(rest, -w * kParallax, 0));
        },
        [weak = weakOf(this), pop](bool) {
            if (auto self = weak.lock()) self->finishTransition(pop);
        });
}
