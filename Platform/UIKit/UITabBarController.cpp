/*
 * Keeps three things in step: the list of child controllers, the bar's items and the one child
 * view on screen. Items and controllers share their indexes, which is how a tap is turned into a
 * controller. Taps pass through the delegate and then, like selections made from code, reach
 * setSelectedIndex(), which leaves the exchange of views and the appearance calls to
 * showSelected(). Before the view is loaded only the index and the bar change;
 * containerViewDidLoad() shows the selected child later.
 */
#include "UIKit/UITabBarController.hpp"

#include <algorithm>

#include "Foundation/WeakSelf.hpp"
#include "UIKit/UINavigationController.hpp"
#include "UIKit/UIScreen.hpp"
#include "UIKit/UITabBarItem.hpp"

UITabBarController::UITabBarController() {
    // Made here rather than with the view, since controllers can be set and selected before the
    // view loads.
    tabBar_ = std::make_shared<UITabBar>();
}

UITabBarController::~UITabBarController() {
    // The bar is shared and may outlive the controller; emptying it drops its buttons and detaches
    // it from the items.
    if (tabBar_) tabBar_->setItems({});
}

const UITabBarPtr& UITabBarController::tabBar() {
    return tabBar_;
}

UIViewControllerPtr UITabBarController::selectedViewController() const {
    if (selectedIndex_ < 0 || selectedIndex_ >= long(controllers_.size())) return nullptr;
    return controllers_[std::size_t(selectedIndex_)];
}

std::vector<UIViewControllerPtr> UITabBarController::appearanceChildren() const {
    auto selected = selectedViewController();
    // viewIfLoaded() lets the question be asked without loading a view. A child not yet placed in
    // this hierarchy is not reported.
    auto v = viewIfLoaded();
    if (selected && v && selected->isViewLoaded() && selected->viewIfLoaded()->isDescendantOfView(v.get()))
        return {selected};
    return {};
}

void UITabBarController::setViewControllers(const std::vector<UIViewControllerPtr>& controllers, bool) {
    // Holds the controller through the child callbacks below, which could release the last outside
    // reference. It requires the controller to be owned by a shared_ptr already.
    auto keep = shared_from_this();
    const auto previous = selectedViewController();
    // Loops over a copy, so a child's callback that changes controllers_ does not disturb the
    // iteration.
    for (auto& old : std::vector<UIViewControllerPtr>(controllers_)) {
        if (std::find(controllers.begin(), controllers.end(), old) != controllers.end()) continue;
        old->willMoveToParentViewController(nullptr);
        if (auto ov = old->viewIfLoaded(); ov && ov->superviewPtr() == viewIfLoaded().get()) {
            if (old == previous && isVisibleOrAppearing()) old->beginAppearanceTransition(false, false);
            ov->removeFromSuperview();
            old->endAppearanceTransition();
        }
        old->removeFromParentViewController();
    }
    std::vector<UIViewControllerPtr> added;
    for (auto& c : controllers)
        if (c->parentViewController().get() != this) {
            addChildViewController(c);
            added.push_back(c);
        }
    controllers_ = controllers;
    std::vector<UITabBarItemPtr> items;
    for (auto& c : controllers_) items.push_back(c->tabBarItem());
    tabBar_->setItems(items);
    // The index is kept while it is in range, whichever controller now has that place: with index
    // 2, a new list of three selects its third, a list of two selects its first.
    if (selectedIndex_ >= long(controllers_.size()) || selectedIndex_ < 0) selectedIndex_ = 0;
    if (auto selected = selectedViewController()) tabBar_->setSelectedItem(selected->tabBarItem());
    if (isViewLoaded())
        showSelected(previous && previous->parentViewController().get() == this ? previous : nullptr);
    // Comes last, so new children hear of the move when the list, the bar and the shown view are
    // settled.
    for (auto& c : added) c->didMoveToParentViewController(this);
}

// Selecting from code neither asks nor tells the delegate; only userSelectedItem() does. An index
// out of range changes nothing.
void UITabBarController::setSelectedIndex(long index) {
    if (index < 0 || index >= long(controllers_.size())) return;
    const auto previous = selectedViewController();
    selectedIndex_ = index;
    tabBar_->setSelectedItem(controllers_[std::size_t(index)]->tabBarItem());
    if (isViewLoaded()) showSelected(previous);
}

void UITabBarController::setSelectedViewController(const UIViewControllerPtr& controller) {
    auto it = std::find(controllers_.begin(), controllers_.end(), controller);
    if (it != controllers_.end()) setSelectedIndex(long(it - controllers_.begin()));
}

void UITabBarController::containerViewDidLoad() {
    const UIViewPtr& v = view();
    v->addSubview(tabBar_);
    // The controller owns the bar that stores this closure, so a strong capture would keep both
    // alive for good.
    tabBar_->onTapItem = [weak = weakOf(this)](const UITabBarItemPtr& item) {
        if (auto self = weak.lock()) self->userSelectedItem(item);
    };
    v->layoutHooks.push_back([weak = weakOf(this)](UIView&) {
        if (auto self = weak.lock()) self->layoutContent();
    });
    showSelected(nullptr);
}

// Both controllers begin their transitions before either ends one, with the new view inserted
// before the old one is removed. A null previous means there is nothing to hide. Appearance calls
// are made only while this controller is itself visible or appearing.
void UITabBarController::showSelected(const UIViewControllerPtr& previous) {
    auto keep = shared_from_this();
    const UIViewPtr& v = view();
    auto current = selectedViewController();
    const bool visible = isVisibleOrAppearing();
    if (current != previous) {
        if (visible && previous) previous->beginAppearanceTransition(false, false);
        if (current) {
            v->insertSubviewBelow(current->view(), tabBar_);
            if (visible) current->beginAppearanceTransition(true, false);
        }
        if (previous)
            if (auto pv = previous->viewIfLoaded(); pv && pv->superviewPtr() == v.get())
                pv->removeFromSuperview();
        if (visible && previous) previous->endAppearanceTransition();
        if (visible && current) current->endAppearanceTransition();
    } else if (current && current->view()->superviewPtr() != v.get()) {
        v->insertSubviewBelow(current->view(), tabBar_);
    }
    auto nav = std::dynamic_pointer_cast<UINavigationController>(current);
    setTabBarHiddenByNavigation(nav && nav->wantsBottomBarHidden());
    // Needed even after the call above, which returns without laying out when the hidden state has
    // not changed.
    layoutContent();
}

void UITabBarController::layoutContent() {
    auto v = viewIfLoaded();
    if (!v) return;
    const CGRect b = v->bounds();
    // With a bottom safe area of 34 the bar is 49 + 34 = 83 high, so in a view 812 high it starts
    // at 729. Content ends there too when the bar is opaque and shown; otherwise it fills the
    // view.
    const CGFloat barHeight = UITabBar::kHeight + UIScreen::mainScreen().safeAreaInsets().bottom;
    tabBar_->setFrame(CGRectMake(0, b.size.height - barHeight, b.size.width, barHeight));
    // Children go in below the bar when they are shown; views the application adds on top (a launch
    // image over the whole frame) stay on top.
    CGRect content = b;
    if (!tabBar_->translucent && !tabBar_->isHidden()) content.size.height -= barHeight;
    if (auto current = selectedViewController(); current && current->isViewLoaded())
        current->viewIfLoaded()->setFrame(content);
}

void UITabBarController::userSelectedItem(const UITabBarItemPtr& item) {
    auto keep = shared_from_this();
    const auto& items = tabBar_->items();
    auto it = std::find(items.begin(), items.end(), item);
    if (it == items.end()) return;
    const long index = long(it - items.begin());
    // The bar is reachable from outside and may have been given more items than there are
    // controllers.
    if (index >= long(controllers_.size())) return;
    auto controller = controllers_[std::size_t(index)];
    // Locked once, so the delegate that allowed the selection stays alive and is the one told of
    // it.
    auto d = delegate.lock();
    if (d && !d->tabBarControllerShouldSelectViewController(*this, controller)) return;
    tabBarDidSelectItem(*tabBar_, item);
    if (index == selectedIndex_) {
        // The platform takes a tapped current tab back to its root.
        if (auto nav = std::dynamic_pointer_cast<UINavigationController>(controller))
            nav->popToRootViewControllerAnimated(true);
    } else {
        setSelectedIndex(index);
    }
    // Reached for a repeated tap on the current tab as well.
    if (d) d->tabBarControllerDidSelectViewController(*this, controller);
}

void UITabBarController::setTabBarHiddenByNavigation(bool hidden) {
    // Compares with its own flag, not with isHidden(), so a bar hidden directly by the application
    // stays hidden while navigation's wish does not change.
    if (hidden == navigationHidesBar_) return;
    navigationHidesBar_ = hidden;
    tabBar_->setHidden(hidden);
    layoutContent();
}
