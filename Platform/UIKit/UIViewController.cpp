/*
 * Runs a view controller's life: it loads the view on first use, sends appearance callbacks, keeps
 * the tree of child controllers, and presents and dismisses modal controllers. The outermost
 * ancestor owns the presented controller, which in turn holds the Presentation state and a weak
 * link back. Presenting and dismissing both begin appearance transitions, then use a delegate's
 * animator, a built-in animation or none, and end in finishPresentation or finishDismissal, which
 * settle callbacks and links. A page sheet dragged away joins that path at finishDismissal. The
 * transitioning flag keeps two such runs from overlapping.
 */
#include "UIKit/UIViewController.hpp"

#include <cxxabi.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <typeinfo>

#include "UIKit/MainThreadCheck.hpp"
#include "UIKit/UINavigationController.hpp"
#include "UIKit/UIPanGestureRecognizer.hpp"
#include "UIKit/UIScreen.hpp"
#include "UIKit/UITabBarController.hpp"
#include "UIKit/UITabBarItem.hpp"
#include "UIKit/UIWindow.hpp"

namespace {

// The view a controller makes for itself: its layout reports to the controller around the
// subviews' layout, as the platform's does.
class ControllerRootView : public UIView {
public:
    using UIView::UIView;
    // The cast gives null for a view without a controller, and then the plain layout runs alone.
    void layoutSubviews() override {
        auto* owner = dynamic_cast<UIViewController*>(viewController);
        if (owner) owner->viewWillLayoutSubviews();
        UIView::layoutSubviews();
        if (owner) owner->viewDidLayoutSubviews();
    }
};

// Names the controller for the warnings by its dynamic type, since typeid of a dereferenced
// polymorphic object looks at the real class, so a subclass shows under its own name.
std::string describe(const UIViewController* controller) {
    if (!controller) return "(null)";
    const char* mangled = typeid(*controller).name();
    int status = 0;
    // With a null buffer the demangler allocates the result, which has to go to std::free. On
    // failure it returns null, the mangled name is used instead, and freeing null does nothing.
    char* plain = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    std::string name = status == 0 && plain ? plain : mangled;
    std::free(plain);
    char address[32];
    std::snprintf(address, sizeof address, "%p", static_cast<const void*>(controller));
    return "<" + name + ": " + address + ">";
}

// A screen without a top inset counts as having a bar of 20 points: an inset of 47 gives 47, an
// inset of 0 gives 20.
CGFloat statusBarHeight() {
    const CGFloat top = UIScreen::mainScreen().safeAreaInsets().top;
    return top > 0 ? top : 20;
}

}  // namespace

// What a presented controller keeps of its presentation.
struct UIViewController::Presentation {
    // Holds the resolved style from the start of the presentation, so changing
    // modalPresentationStyle later does not alter how the dismissal works.
    UIModalPresentationStyle style = UIModalPresentationStyle::FullScreen;
    UIModalTransitionStyle transition = UIModalTransitionStyle::CoverVertical;
    UIViewPtr container;  // the transition view in the presenter's window
    UIViewPtr dim;        // page sheet: the dimming over the presenter
    UIViewPtr sheet;      // page sheet: the rounded card holding the presented view
    // Resting y of the sheet in the container; stays 0 for the other styles.
    CGFloat sheetTop = 0;
    // Full screen: where the presenter's view goes back on dismissal.
    std::weak_ptr<UIView> presenterSuperview;
    // Position among the siblings, taken just before the presenter's view is removed.
    long presenterIndex = 0;
    // The animator and its context are held here for the length of one transition; both finish
    // methods release them.
    UIViewControllerAnimatedTransitioningPtr animator;
    std::shared_ptr<UIViewControllerTransitionContext> context;
    // True from the start of a presentation, dismissal or sheet drag until it has settled. New
    // requests are turned down meanwhile.
    bool transitioning = false;
    // Set together with transitioning, it tells a drag from other transitions, so that
    // sheetPanChanged goes on handling its own gesture.
    bool interactive = false;     // a page sheet being dragged down
    // Decided when a drag begins and kept for the rest of that gesture.
    bool dismissRefused = false;  // the delegate kept the sheet

    // Only FullScreen takes the presenter's view off screen, so only then does the presenter get
    // appearance callbacks and need its view put back.
    bool keepsPresenter() const { return style != UIModalPresentationStyle::FullScreen; }
    // A page sheet moves as a whole card with the presented view inside; otherwise the presented
    // view itself moves.
    UIView& moving(UIView& presentedView) const { return sheet ? *sheet : presentedView; }
};

UIViewController::UIViewController() = default;

UIViewController::~UIViewController() {
    // Others may keep the view alive longer than its controller, so the raw back pointer is
    // cleared, but only if the view has not been given to another controller since.
    if (view_ && view_->viewController == this) view_->viewController = nullptr;
    // The window holds the container, so it would stay on screen after its presenter is gone.
    if (presented_ && presented_->presentation_ && presented_->presentation_->container)
        presented_->presentation_->container->removeFromSuperview();
}

// MARK: - View

const UIViewPtr& UIViewController::view() {
    // Loads once, on first use. A loadView override must call setView before it calls view(),
    // because view_ is still null and loading would start over.
    if (!view_) {
        UIKIT_ASSERT_MAIN_THREAD();
        loadView();
        // Covers an override of loadView that leaves no view, so callers get a view in any case.
        if (!view_) setView(std::make_shared<ControllerRootView>(UIScreen::mainScreen().bounds()));
        containerViewDidLoad();
        // Comes after view_ is set, so viewDidLoad can call view() without loading again.
        viewDidLoad();
    }
    return view_;
}

void UIViewController::loadView() {
    setView(std::make_shared<ControllerRootView>(UIScreen::mainScreen().bounds()));
}

void UIViewController::setView(UIViewPtr view) {
    UIKIT_ASSERT_MAIN_THREAD();
    // The old view must stop reporting to this controller, unless it already belongs to another
    // one.
    if (view_ && view_->viewController == this) view_->viewController = nullptr;
    view_ = std::move(view);
    if (!view_) return;
    view_->viewController = this;
    // A view of another class does not override layoutSubviews for the controller, so a hook
    // reports instead, with both callbacks in a row. It reads the controller from the view each
    // time rather than capturing this, and does nothing once that pointer is cleared.
    if (!dynamic_cast<ControllerRootView*>(view_.get())) {
        view_->layoutHooks.push_back([](UIView& v) {
            if (auto* owner = dynamic_cast<UIViewController*>(v.viewController)) {
                owner->viewWillLayoutSubviews();
                owner->viewDidLayoutSubviews();
            }
        });
    }
}

// Events go up the view tree first. The parent controller is asked only while the view is not
// loaded or has no superview, and null ends the chain.
UIResponder* UIViewController::nextResponder() const {
    if (view_ && view_->superviewPtr()) return view_->superviewPtr();
    if (auto parent = parent_.lock()) return parent.get();
    return nullptr;
}

// MARK: - Appearance

void UIViewController::beginAppearanceTransition(bool isAppearing, bool animated) {
    // The callbacks may drop the last reference to this controller. Locking the weak pointer gives
    // null for an object no shared_ptr owns, where shared_from_this would throw.
    auto keep = weak_from_this().lock();
    if (isAppearing) {
        // A repeated request is ignored, but a reversal is let through: Disappearing may turn back
        // to Appearing, which is how a called-off sheet drag recovers.
        if (appearance_ == Appearance::Appeared || appearance_ == Appearance::Appearing) return;
        // Loads the view now, so that viewDidLoad comes before viewWillAppear.
        view();
        // The state changes before the callback, so a nested call in the same direction returns at
        // once.
        appearance_ = Appearance::Appearing;
        appearanceAnimated_ = animated;
        viewWillAppear(animated);
    } else {
        if (appearance_ == Appearance::Disappeared || appearance_ == Appearance::Disappearing) return;
        appearance_ = Appearance::Disappearing;
        appearanceAnimated_ = animated;
        viewWillDisappear(animated);
    }
    // Children follow their parent, and those already in the wanted state ignore the call.
    for (auto& child : appearanceChildren()) child->beginAppearanceTransition(isAppearing, animated);
}

// Completes whichever direction was begun last, with the animated value given then. Without a
// begun transition it returns early and leaves the children alone too.
void UIViewController::endAppearanceTransition() {
    auto keep = weak_from_this().lock();
    if (appearance_ == Appearance::Appearing) {
        appearance_ = Appearance::Appeared;
        viewDidAppear(appearanceAnimated_);
    } else if (appearance_ == Appearance::Disappearing) {
        appearance_ = Appearance::Disappeared;
        viewDidDisappear(appearanceAnimated_);
    } else {
        return;
    }
    for (auto& child : appearanceChildren()) child->endAppearanceTransition();
}

// Takes only children whose loaded view lies inside this view, reading view_ directly so that
// asking does not load anything. The result is a copy, so callbacks may add or remove children
// during the loops over it.
std::vector<UIViewControllerPtr> UIViewController::appearanceChildren() const {
    std::vector<UIViewControllerPtr> out;
    for (auto& child : children_)
        if (view_ && child->view_ && child->view_->isDescendantOfView(view_.get())) out.push_back(child);
    return out;
}

// MARK: - Titles and containers

void UIViewController::setTitle(const std::string& title) {
    // One title feeds three places and replaces any separate title set earlier on the navigation
    // item or the tab bar item.
    title_ = title;
    navigationItem_.title = title;
    tabBarItem()->setTitle(title);
    if (auto nav = navigationController()) nav->updateNavigationBar();
}

const UITabBarItemPtr& UIViewController::tabBarItem() {
    // Made on first use with the current title; an item given through setTabBarItem keeps its own
    // title until the next setTitle.
    if (!tabBarItem_) {
        tabBarItem_ = std::make_shared<UITabBarItem>();
        tabBarItem_->setTitle(title_);
    }
    return tabBarItem_;
}

void UIViewController::setTabBarItem(UITabBarItemPtr item) {
    tabBarItem_ = std::move(item);
    if (auto tabs = tabBarController()) tabs->setViewControllers(tabs->viewControllers());
}

// The search starts at the parent, so a navigation controller does not find itself, and the
// nearest one wins when several are nested.
std::shared_ptr<UINavigationController> UIViewController::navigationController() const {
    for (auto p = parent_.lock(); p; p = p->parent_.lock())
        if (auto nav = std::dynamic_pointer_cast<UINavigationController>(p)) return nav;
    return nullptr;
}

std::shared_ptr<UITabBarController> UIViewController::tabBarController() const {
    for (auto p = parent_.lock(); p; p = p->parent_.lock())
        if (auto tabs = std::dynamic_pointer_cast<UITabBarController>(p)) return tabs;
    return nullptr;
}

void UIViewController::addChildViewController(const UIViewControllerPtr& child) {
    UIKIT_ASSERT_MAIN_THREAD();
    if (!child || child.get() == this) return;
    // Adding a child again to the same parent changes nothing and sends no callbacks.
    if (child->parent_.lock().get() == this) return;
    // A controller has one parent at a time, so it leaves the old one before it is told of the new
    // one.
    child->removeFromParentViewController();
    child->willMoveToParentViewController(this);
    // The parent owns the child while the child's link back is weak, which avoids a reference
    // cycle. didMoveToParentViewController is not called here; that is left to the caller.
    children_.push_back(child);
    child->parent_ = weak_from_this();
}

void UIViewController::removeFromParentViewController() {
    UIKIT_ASSERT_MAIN_THREAD();
    auto parent = parent_.lock();
    if (!parent) return;
    // The parent may hold the last reference, so without this the erase could destroy the object
    // in the middle of the method.
    auto keep = shared_from_this();
    std::erase_if(parent->children_, [this](const UIViewControllerPtr& c) { return c.get() == this; });
    parent_.reset();
    // Sent after both links are gone, so the callback sees a controller without a parent.
    didMoveToParentViewController(nullptr);
}

// Climbs containment links only and does not cross a presentation. A controller inside a
// navigation controller thus presents from the outermost container. The object must be owned by a
// shared_ptr, or shared_from_this throws.
UIViewControllerPtr UIViewController::outermostAncestor() {
    auto top = shared_from_this();
    while (auto p = top->parent_.lock()) top = p;
    return top;
}

// MARK: - Presentation

UIViewControllerPtr UIViewController::presentingViewController() const {
    // Only the controller that was itself presented carries the link, so a child of a presented
    // container finds the presenter by climbing its parents.
    for (const UIViewController* c = this; c;) {
        if (auto presenter = c->presenting_.lock()) return presenter;
        auto p = c->parent_.lock();
        c = p.get();
    }
    return nullptr;
}

// The presentation is stored on the outermost ancestor, so a child reports what its container
// presents. hold keeps each ancestor alive while top points at it.
UIViewControllerPtr UIViewController::presentedViewController() const {
    const UIViewController* top = this;
    std::shared_ptr<UIViewController> hold;
    while (auto p = top->parent_.lock()) {
        hold = p;
        top = p.get();
    }
    return top->presented_;
}

// Reduces the styles to the few that are laid out differently: FormSheet and Automatic become
// PageSheet, CurrentContext becomes FullScreen and Custom becomes OverFullScreen. The last return
// covers values outside the enumerators.
UIModalPresentationStyle UIViewController::resolvedPresentationStyle() const {
    switch (modalPresentationStyle) {
        case UIModalPresentationStyle::Automatic:
        case UIModalPresentationStyle::PageSheet:
        case UIModalPresentationStyle::FormSheet:
            return UIModalPresentationStyle::PageSheet;
        case UIModalPresentationStyle::CurrentContext:
        case UIModalPresentationStyle::FullScreen:
            return UIModalPresentationStyle::FullScreen;
        case UIModalPresentationStyle::Custom:
        case UIModalPresentationStyle::OverFullScreen:
            return UIModalPresentationStyle::OverFullScreen;
        case UIModalPresentationStyle::OverCurrentContext:
            return UIModalPresentationStyle::OverCurrentContext;
    }
    return UIModalPresentationStyle::FullScreen;
}

// Each refusal below returns without calling completion, so a caller must not count on it. On
// success completion runs after the appearance callbacks, and before this method returns if
// nothing is animated.
void UIViewController::presentViewController(const UIViewControllerPtr& controller, bool animated,
                                             std::function<void()> completion) {
    UIKIT_ASSERT_MAIN_THREAD();
    if (!controller) return;
    auto host = outermostAncestor();
    if (host->presented_) {
        std::fprintf(stderr, "Warning: Attempt to present %s on %s which is already presenting %s\n",
                     describe(controller.get()).c_str(), describe(host.get()).c_str(),
                     describe(host->presented_.get()).c_str());
        return;
    }
    if (host->presentation_ && host->presentation_->transitioning) {
        std::fprintf(stderr, "Warning: Attempt to present %s on %s while a presentation is in progress!\n",
                     describe(controller.get()).c_str(), describe(host.get()).c_str());
        return;
    }
    // Rules out presenting the host on itself, a controller that is already presented, and one
    // that is a child of a container.
    if (controller == host || controller->presenting_.lock() || controller->parent_.lock()) {
        std::fprintf(stderr, "Warning: Application tried to present modally an active controller %s.\n",
                     describe(controller.get()).c_str());
        return;
    }
    // Reads view_ directly: a host whose view was never loaded cannot be in a window, and asking
    // should not load it.
    UIWindow* window = host->view_ ? host->view_->window() : nullptr;
    if (!window) {
        std::fprintf(stderr,
                     "Warning: Attempt to present %s on %s whose view is not in the window hierarchy!\n",
                     describe(controller.get()).c_str(), describe(host.get()).c_str());
        return;
    }

    auto p = std::make_unique<Presentation>();
    p->style = controller->resolvedPresentationStyle();
    p->transition = controller->modalTransitionStyle;
    const CGRect bounds = window->bounds();
    p->container = std::make_shared<UIView>(bounds);
    CGRect finalFrame = bounds;
    if (p->style == UIModalPresentationStyle::PageSheet) {
        p->dim = std::make_shared<UIView>(bounds);
        p->dim->setBackgroundColor(UIColor::colorWithWhite(0, 0.4));
        p->container->addSubview(p->dim);
        // The card starts below the status bar by a fixed gap, so a strip of the presenter shows
        // above it.
        p->sheetTop = statusBarHeight() + kSheetTopGap;
        // Taller than the screen by the radius, so that only the top corners show rounded.
        p->sheet = std::make_shared<UIView>(CGRectMake(
            0, p->sheetTop, bounds.size.width, bounds.size.height - p->sheetTop + kSheetCornerRadius));
        p->sheet->layer()->setCornerRadius(kSheetCornerRadius);
        // Cuts the presented view to the card's rounded corners.
        p->sheet->setClipsToBounds(true);
        p->container->addSubview(p->sheet);
        // In the card's own coordinates. With a window 800 high and sheetTop 60, the presented
        // view is 740 high, and the card's extra radius hangs below the window's edge.
        finalFrame = CGRectMake(0, 0, bounds.size.width, bounds.size.height - p->sheetTop);
    }
    window->addSubview(p->container);

    // Taken before p is moved from. Moving a unique_ptr leaves the object where it is, so the
    // reference stays valid.
    Presentation& pr = *p;
    // Links and flags are set before any callback runs, so viewDidLoad can already find its
    // presenter, and a second attempt to present from a callback is refused.
    host->presented_ = controller;
    controller->presenting_ = host;
    controller->presentation_ = std::move(p);
    controller->beingPresented_ = true;
    pr.transitioning = true;

    const UIViewPtr toView = controller->view();
    const bool keeps = pr.keepsPresenter();
    // A presenter that stays visible gets no callbacks; one that will be covered is told before
    // the new controller is.
    if (!keeps) host->beginAppearanceTransition(false, animated);
    controller->beginAppearanceTransition(true, animated);

    // Weak links keep a running animation from extending the life of either controller. If one is
    // gone by the end, nothing is finished and completion is not called.
    std::weak_ptr<UIViewController> weakHost = host, weakPresented = controller;
    auto finish = [weakHost, weakPresented, completion = std::move(completion)](bool completed) {
        auto h = weakHost.lock();
        auto presented = weakPresented.lock();
        if (h && presented) h->finishPresentation(completed, presented, completion);
    };

    auto delegate = controller->transitioningDelegate.lock();
    // An animator is asked for only when animating. It gets the host as presenter and the
    // controller that received the call as source, and these differ when a child presents.
    auto animator = animated && delegate ? delegate->animationControllerForPresentedController(
                                               controller, host, shared_from_this())
                                         : nullptr;
    if (animator) {
        UIViewControllerTransitionContext::Setup s;
        s.container = pr.sheet ? pr.sheet : pr.container;
        s.from = host;
        s.to = controller;
        // A presenter that stays on screen has no view taking part in the transition.
        s.fromView = keeps ? nullptr : host->view_;
        s.toView = toView;
        s.fromInitial = s.fromFinal = host->view_->frame();
        s.toFinal = finalFrame;
        toView->setFrame(finalFrame);
        pr.animator = animator;
        pr.context = std::make_shared<UIViewControllerTransitionContext>(s, finish);
        // A local copy is needed because an animator may complete at once, and finishPresentation
        // then resets pr.context.
        auto context = pr.context;
        animator->transitionDuration(context);
        animator->animateTransition(context);
        // Unlike the path below, toView has not been added to the container here; that is the
        // animator's task, as is completing the context.
        return;
    }

    (pr.sheet ? *pr.sheet : *pr.container).addSubview(toView);
    toView->setFrame(finalFrame);
    if (!animated) {
        finish(true);
        return;
    }
    UIView& moving = pr.moving(*toView);
    // The resting frame is read before the view is moved to its starting place.
    const CGRect end = moving.frame();
    if (pr.transition == UIModalTransitionStyle::CrossDissolve) {
        moving.setAlpha(0);
    } else {
        // Starts one window height lower: a sheet resting at 60 in a window 800 high slides from
        // 860 up to 60. Every transition other than CrossDissolve uses this slide.
        moving.setFrame(CGRectOffset(end, 0, bounds.size.height));
    }
    if (pr.dim) pr.dim->setAlpha(0);
    UIViewPtr movingView = moving.shared_from_this(), dim = pr.dim;
    // Sets both frame and alpha for either transition; the one already at its end value does not
    // change.
    UIView::animateWithDuration(
        kTransitionDuration,
        [movingView, dim, end] {
            movingView->setFrame(end);
            movingView->setAlpha(1);
            if (dim) dim->setAlpha(1);
        },
        [finish](bool) { finish(true); });
}

void UIViewController::finishPresentation(bool completed, const UIViewControllerPtr& presented,
                                          std::function<void()> completion) {
    // Drops a late or repeated end, when the presentation was already cleared or another
    // controller has taken its place.
    if (!presented->presentation_ || presented_ != presented) return;
    auto keep = shared_from_this();
    Presentation& p = *presented->presentation_;
    p.transitioning = false;
    presented->beingPresented_ = false;
    // The animator hears of the result before it is released.
    if (p.animator) p.animator->animationEnded(completed);
    p.animator.reset();
    p.context.reset();
    const bool keeps = p.keepsPresenter();
    if (completed) {
        // Only now, with the new view fully shown, does the presenter's view leave the hierarchy.
        // Its superview and index are noted first because removal loses them: as first of two
        // subviews it gets index 0.
        if (!keeps && view_) {
            if (auto* superview = view_->superviewPtr()) {
                p.presenterSuperview = superview->weak_from_this();
                const auto& siblings = superview->subviews();
                p.presenterIndex =
                    long(std::find(siblings.begin(), siblings.end(), view_) - siblings.begin());
                view_->removeFromSuperview();
            }
        }
        // The new controller has appeared before the old one has disappeared, and completion comes
        // last, when the state is settled.
        presented->endAppearanceTransition();
        if (!keeps) endAppearanceTransition();
        if (p.sheet) installSheetPan(presented);
        if (completion) completion();
        return;
    }
    // A custom presentation that was called off: everything back as before.
    presented->beginAppearanceTransition(false, false);
    presented->endAppearanceTransition();
    // The presenter was told it would disappear, so it needs a full appear pair to be back at
    // Appeared.
    if (!keeps) {
        beginAppearanceTransition(true, false);
        endAppearanceTransition();
    }
    p.container->removeFromSuperview();
    presented->presenting_.reset();
    // Empties presented_, so the host can present again, while holding the controller until the
    // method ends.
    auto released = std::move(presented_);
    // p refers into this object and must not be used after the reset.
    presented->presentation_.reset();
}

// What the host presents goes first; only a host presenting nothing is dismissed itself, by its
// presenter. With nothing to dismiss, completion still runs.
void UIViewController::dismissViewControllerAnimated(bool animated, std::function<void()> completion) {
    UIKIT_ASSERT_MAIN_THREAD();
    auto host = outermostAncestor();
    if (host->presented_) {
        host->dismissPresented(animated, std::move(completion));
    } else if (auto presenter = host->presenting_.lock()) {
        presenter->dismissPresented(animated, std::move(completion));
    } else if (completion) {
        completion();
    }
}

void UIViewController::dismissPresented(bool animated, std::function<void()> completion) {
    auto presented = presented_;
    if (!presented || !presented->presentation_) return;
    Presentation& p = *presented->presentation_;
    // A refused dismissal does not call completion either.
    if (p.transitioning) {
        std::fprintf(
            stderr,
            "Warning: Attempt to dismiss from view controller %s while a presentation or dismiss is in "
            "progress!\n",
            describe(this).c_str());
        return;
    }
    // What the presented controller presents goes at once.
    if (presented->presented_) presented->dismissPresented(false, nullptr);

    auto keep = shared_from_this();
    p.transitioning = true;
    presented->beingDismissed_ = true;
    const bool keeps = p.keepsPresenter();
    // The presenter's view has to be back before its appearance begins and the covering view
    // leaves. The index is clamped because siblings may have changed: a stored 3 with two subviews
    // left becomes 2, the end.
    if (!keeps && view_ && !view_->superviewPtr()) {
        if (auto superview = p.presenterSuperview.lock()) {
            const long count = long(superview->subviews().size());
            superview->insertSubviewAtIndex(view_, std::clamp(p.presenterIndex, 0L, count));
        }
    }
    // The leaving controller is told first, then the one coming back.
    presented->beginAppearanceTransition(false, animated);
    if (!keeps) beginAppearanceTransition(true, animated);

    std::weak_ptr<UIViewController> weakHost = weak_from_this(), weakPresented = presented;
    auto finish = [weakHost, weakPresented, completion = std::move(completion)](bool completed) {
        auto h = weakHost.lock();
        auto pr = weakPresented.lock();
        if (h && pr) h->finishDismissal(completed, pr, completion);
    };

    auto delegate = presented->transitioningDelegate.lock();
    auto animator =
        animated && delegate ? delegate->animationControllerForDismissedController(presented) : nullptr;
    const UIViewPtr fromView = presented->view();
    if (animator) {
        UIViewControllerTransitionContext::Setup s;
        s.container = p.sheet ? p.sheet : p.container;
        s.from = presented;
        s.to = keep;
        s.fromView = fromView;
        // Null when the presenter's view never left the screen.
        s.toView = keeps ? nullptr : view_;
        s.fromInitial = fromView->frame();
        // The presenter's view counts as standing still, so its first and last frames are the
        // same.
        s.toInitial = s.toFinal = view_ ? view_->frame() : CGRectZero;
        p.animator = animator;
        p.context = std::make_shared<UIViewControllerTransitionContext>(s, finish);
        auto context = p.context;
        animator->transitionDuration(context);
        animator->animateTransition(context);
        return;
    }
    if (!animated) {
        finish(true);
        return;
    }
    UIView& moving = p.moving(*fromView);
    const bool dissolve = p.transition == UIModalTransitionStyle::CrossDissolve;
    // A full container height downward clears the screen from any resting place: a sheet at 60 in
    // an 800 container ends at 860.
    const CGRect end = CGRectOffset(moving.frame(), 0, p.container->bounds().size.height);
    UIViewPtr movingView = moving.shared_from_this(), dim = p.dim;
    UIView::animateWithDuration(
        kTransitionDuration,
        [movingView, dim, end, dissolve] {
            // Here only one property changes: a dissolving view fades in place and a sliding one
            // keeps its alpha.
            if (dissolve)
                movingView->setAlpha(0);
            else
                movingView->setFrame(end);
            if (dim) dim->setAlpha(0);
        },
        [finish](bool) { finish(true); });
}

void UIViewController::finishDismissal(bool completed, const UIViewControllerPtr& presented,
                                       std::function<void()> completion) {
    // Makes a second end of the same dismissal harmless, since the first one cleared these.
    if (!presented->presentation_ || presented_ != presented) return;
    auto keep = shared_from_this();
    Presentation& p = *presented->presentation_;
    p.transitioning = false;
    p.interactive = false;
    presented->beingDismissed_ = false;
    if (p.animator) p.animator->animationEnded(completed);
    p.animator.reset();
    p.context.reset();
    const bool keeps = p.keepsPresenter();
    // The container goes first, then the presenter has appeared, and last the dismissed controller
    // has disappeared.
    if (completed) {
        p.container->removeFromSuperview();
        if (!keeps) endAppearanceTransition();
        presented->endAppearanceTransition();
        presented->presenting_.reset();
        presented->presentation_.reset();
        // Released here, after its disappear calls, unless someone else keeps it.
        auto released = std::move(presented_);
        // Runs after presented_ is empty, so it may present another controller straight away.
        if (completion) completion();
        return;
    }
    // A dismissal that was called off turns the presented controller back to appeared. The links
    // stay, and completion is not called.
    presented->beginAppearanceTransition(true, false);
    presented->endAppearanceTransition();
    if (!keeps) {
        beginAppearanceTransition(false, false);
        endAppearanceTransition();
        // Off screen again; the superview and index noted when presenting still serve the next
        // dismissal.
        if (view_) view_->removeFromSuperview();
    }
}

// MARK: - Page sheet drag

void UIViewController::installSheetPan(const UIViewControllerPtr& presented) {
    auto& p = *presented->presentation_;
    // Other styles have no card to drag, and a card that already has a recognizer gets no second
    // one.
    if (!p.sheet || !p.sheet->gestureRecognizers().empty()) return;
    // The controller owns the sheet, which owns the recognizer and its closure, so a strong
    // capture would form a cycle.
    std::weak_ptr<UIViewController> weakPresented = presented;
    auto pan = std::make_shared<UIPanGestureRecognizer>([weakPresented](UIGestureRecognizer& g) {
        auto pr = weakPresented.lock();
        if (!pr) return;
        // The presenter is looked up at each event, and a gesture after the dismissal finds none
        // and ends here.
        if (auto host = pr->presenting_.lock())
            host->sheetPanChanged(static_cast<UIPanGestureRecognizer&>(g));
    });
    p.sheet->addGestureRecognizer(pan);
}

void UIViewController::sheetPanChanged(UIPanGestureRecognizer& pan) {
    auto presented = presented_;
    if (!presented || !presented->presentation_) return;
    auto keep = shared_from_this();
    Presentation& p = *presented->presentation_;
    // Leaves the sheet to a running animation, but lets through the drag that set transitioning
    // itself.
    if (p.transitioning && !p.interactive) return;
    const CGFloat height = p.container->bounds().size.height - p.sheetTop;
    // Measured in the container, which stands still while the sheet moves. Upward movement counts
    // as 0, so the sheet cannot rise above its resting place.
    const CGFloat ty = std::max<CGFloat>(0, pan.translationInView(p.container.get()).y);
    auto delegate = presented->presentationControllerDelegate.lock();
    // Built from sheetTop and not from the current y, so the offsets of successive events do not
    // add up.
    const CGRect rest = CGRectMake(0, p.sheetTop, p.sheet->frame().size.width, p.sheet->frame().size.height);

    switch (pan.state()) {
        case UIGestureRecognizerState::Began:
            // The delegate is asked once per gesture. A refusal leaves the flags and appearance
            // untouched, since nothing will be dismissed.
            if (delegate && !delegate->presentationControllerShouldDismiss(*presented)) {
                p.dismissRefused = true;
                return;
            }
            p.dismissRefused = false;
            p.interactive = true;
            // Blocks a dismissal from code while the finger is down.
            p.transitioning = true;
            presented->beingDismissed_ = true;
            if (delegate) delegate->presentationControllerWillDismiss(*presented);
            // The disappearance begins with the drag and is either completed or reversed when the
            // finger lifts.
            presented->beginAppearanceTransition(false, true);
            return;
        case UIGestureRecognizerState::Changed: {
            // A refused sheet only gives a little.
            const CGFloat offset = p.dismissRefused ? ty * 0.1 : ty;
            p.sheet->setFrame(CGRectOffset(rest, 0, offset));
            // The dimming fades with the distance: with a height of 740, a pull of 185 leaves an
            // alpha of 0.75. The cap keeps it from going below 0.
            if (p.dim && !p.dismissRefused) p.dim->setAlpha(1 - std::min<CGFloat>(1, ty / height));
            return;
        }
        case UIGestureRecognizerState::Ended:
        case UIGestureRecognizerState::Cancelled:
            break;
        default:
            return;
    }

    const CGFloat velocity = pan.velocityInView(p.container.get()).y;
    // Lets go after 40 percent of the height, which is 296 of 740 points, or on a downward flick
    // faster than 1000 points per second. A cancelled gesture always returns to rest.
    const bool dismiss = !p.dismissRefused && pan.state() == UIGestureRecognizerState::Ended &&
                         (ty > height * 0.4 || velocity > 1000);
    UIViewPtr sheet = p.sheet, dim = p.dim;
    std::weak_ptr<UIViewController> weakHost = keep, weakPresented = presented;
    if (dismiss) {
        // The time shrinks with the distance already covered: halfway down takes half of
        // kTransitionDuration. The floor of 0.15 also catches a pull beyond the height, where the
        // product turns negative.
        const double duration = std::max(0.15, kTransitionDuration * (1 - ty / height));
        UIView::animateWithDuration(
            duration,
            [sheet, dim, rest, height] {
                // Moving by height alone brings the top of the card to the container's bottom
                // edge, 60 + 740 = 800; the radius takes it further down.
                sheet->setFrame(CGRectOffset(rest, 0, height + kSheetCornerRadius));
                if (dim) dim->setAlpha(0);
            },
            [weakHost, weakPresented](bool) {
                auto h = weakHost.lock();
                auto pr = weakPresented.lock();
                if (!h || !pr) return;
                auto d = pr->presentationControllerDelegate.lock();
                // Called directly because dismissPresented would refuse while transitioning is
                // set, and the disappearance has already begun.
                h->finishDismissal(true, pr, nullptr);
                // Sent after the links are cleared; pr keeps the controller alive for the call
                // even if the presenter held the last other reference.
                if (d) d->presentationControllerDidDismiss(*pr);
            });
        return;
    }
    const bool wasInteractive = p.interactive;
    // Reverses the disappearance begun with the drag. A refused drag never began one, so it only
    // slides back.
    if (wasInteractive) presented->beginAppearanceTransition(true, true);
    UIView::animateWithDuration(
        kTransitionDuration * 0.7,
        [sheet, dim, rest] {
            sheet->setFrame(rest);
            if (dim) dim->setAlpha(1);
        },
        [weakPresented, wasInteractive](bool) {
            auto pr = weakPresented.lock();
            if (!pr || !pr->presentation_) return;
            if (!wasInteractive) return;
            // The flags are kept until the sheet has settled, so a dismissal from code is refused
            // up to that moment.
            pr->presentation_->interactive = false;
            pr->presentation_->transitioning = false;
            pr->beingDismissed_ = false;
            pr->endAppearanceTransition();
        });
}

// MARK: - Window root

void UIWindow::setRootViewController(UIViewControllerPtr controller) {
    if (controller == rootViewController_) return;
    auto old = std::move(rootViewController_);
    // A hidden window sends no appearance callbacks; rootViewControllerDidShow makes up for them
    // later.
    const bool visible = !isHidden();
    if (old) {
        if (visible) old->beginAppearanceTransition(false, false);
        // Removes the old view only if it is still a direct subview, as a full screen presentation
        // may have taken it out.
        if (old->view_ && old->view_->superviewPtr() == this) old->view_->removeFromSuperview();
    }
    rootViewController_ = controller;
    if (controller) {
        const UIViewPtr& view = controller->view();
        view->setFrame(bounds());
        // Index 0 puts the root below whatever else the window shows, such as presentation
        // containers.
        insertSubviewAtIndex(view, 0);
        if (visible) controller->beginAppearanceTransition(true, false);
    }
    // Both ends wait until the views are exchanged, so each did callback sees the final hierarchy.
    if (old && visible) old->endAppearanceTransition();
    if (controller && visible) controller->endAppearanceTransition();
}

void UIWindow::rootViewControllerDidShow() {
    if (!rootViewController_) return;
    // The copy keeps this root alive, and both calls on the same controller, should a callback
    // replace the window's root.
    auto root = rootViewController_;
    // If the root has already appeared, this call is ignored and the end after it does nothing, so
    // no callback is sent twice.
    root->beginAppearanceTransition(true, false);
    root->endAppearanceTransition();
}
