/*
 * Shows an alert by presenting a UIAlertController in a window of its own and turns its actions
 * back into button indices for the delegate. A tap goes through clicked at once and through
 * dismissed after the dismissal; dismissWithClickedButtonIndex joins that path without the click
 * report. From show until the turn after dismissed, a shared list owns the alert, so the closures
 * need only weak references to it.
 */
#include "UIKit/UIAlertView.hpp"

#include <algorithm>

#include "Foundation/RunLoop.hpp"
#include "UIKit/UIScreen.hpp"

namespace {
// Alerts on screen keep themselves alive, as the platform's do.
std::vector<UIAlertViewPtr>& shownAlerts() {
    static std::vector<UIAlertViewPtr> alerts;
    return alerts;
}
}  // namespace

UIAlertView::UIAlertView(std::string title, std::string message,
                         std::weak_ptr<UIAlertViewDelegate> alertDelegate, std::string cancelButtonTitle,
                         std::vector<std::string> otherButtonTitles)
    : delegate(std::move(alertDelegate)), title_(std::move(title)), message_(std::move(message)) {
    // The cancel title goes in first so that its index is 0, which cancelButtonIndex and show
    // count on. Without one, the first of the other buttons has index 0.
    if (!cancelButtonTitle.empty()) {
        buttons_.push_back(std::move(cancelButtonTitle));
        hasCancel_ = true;
    }
    for (auto& other : otherButtonTitles) buttons_.push_back(std::move(other));
}

UIAlertViewPtr UIAlertView::initWithTitle(const std::string& title, const std::string& message,
                                          std::weak_ptr<UIAlertViewDelegate> delegate,
                                          const std::string& cancelButtonTitle,
                                          const std::vector<std::string>& otherButtonTitles) {
    return std::make_shared<UIAlertView>(title, message, std::move(delegate), cancelButtonTitle,
                                         otherButtonTitles);
}

// Returns the new button's index. Titles are turned into actions in show, so a button added later
// does not reach an alert already on screen.
long UIAlertView::addButtonWithTitle(const std::string& title) {
    buttons_.push_back(title);
    return long(buttons_.size()) - 1;
}

std::string UIAlertView::buttonTitleAtIndex(long index) const {
    if (index < 0 || index >= long(buttons_.size())) return {};
    return buttons_[std::size_t(index)];
}

void UIAlertView::show() {
    // controller_ doubles as the visible flag, so a second show while the alert is up does
    // nothing.
    if (controller_) return;
    auto self = shared_from_this();
    shownAlerts().push_back(self);
    // Has to be noted before the new window becomes key below. The weak reference leaves that
    // window free to go away in the meantime.
    if (UIWindow* key = UIWindow::keyWindow()) previousKeyWindow_ = key->weak_from_this();
    window_ = std::make_shared<UIWindow>(UIScreen::mainScreen().bounds());
    window_->setWindowLevel(UIWindowLevelAlert);
    window_->setRootViewController(std::make_shared<UIViewController>());
    window_->makeKeyAndVisible();

    controller_ =
        UIAlertController::alertControllerWithTitle(title_, message_, UIAlertControllerStyle::Alert);
    // The alert owns the controller, which owns these closures, so a strong capture would be a
    // cycle.
    std::weak_ptr<UIAlertView> weak = self;
    for (std::size_t i = 0; i < buttons_.size(); ++i) {
        const long index = long(i);
        const auto style = hasCancel_ && i == 0 ? UIAlertActionStyle::Cancel : UIAlertActionStyle::Default;
        controller_->addAction(
            UIAlertAction::actionWithTitle(buttons_[i], style, [weak, index](const UIAlertActionPtr&) {
                if (auto alert = weak.lock()) alert->dismissed(index);
            }));
    }
    // The index is the action's position in the order added, which matches buttons_. The order on
    // screen can differ, because the controller moves the cancel button.
    controller_->onActionTapped = [weak](const UIAlertActionPtr& action) {
        auto alert = weak.lock();
        if (!alert || !alert->controller_) return;
        const auto& actions = alert->controller_->actions();
        const auto it = std::find(actions.begin(), actions.end(), action);
        if (it != actions.end()) alert->clicked(long(it - actions.begin()));
    };
    window_->rootViewController()->presentViewController(controller_, true);
}

// The index is passed to the delegate as given, without a range check. Nothing happens when the
// alert is not showing.
void UIAlertView::dismissWithClickedButtonIndex(long buttonIndex, bool animated) {
    if (!controller_) return;
    auto self = shared_from_this();
    if (auto d = delegate.lock()) d->alertViewWillDismissWithButtonIndex(*this, buttonIndex);
    std::weak_ptr<UIAlertView> weak = self;
    controller_->dismissViewControllerAnimated(animated, [weak, buttonIndex] {
        if (auto alert = weak.lock()) alert->dismissed(buttonIndex);
    });
}

void UIAlertView::clicked(long index) {
    auto self = shared_from_this();
    if (auto d = delegate.lock()) {
        d->alertViewClickedButtonAtIndex(*this, index);
        d->alertViewWillDismissWithButtonIndex(*this, index);
    }
}

// Clears controller_ first, so isVisible is already false when the delegate hears of the
// dismissal. Key status goes back to the earlier window only if that still exists and is not
// hidden.
void UIAlertView::dismissed(long index) {
    auto self = shared_from_this();
    controller_.reset();
    if (window_) window_->setHidden(true);
    if (auto previous = std::static_pointer_cast<UIWindow>(previousKeyWindow_.lock());
        previous && !previous->isHidden())
        previous->makeKeyWindow();
    if (auto d = delegate.lock()) d->alertViewDidDismissWithButtonIndex(*this, index);
    // The window and the alert go on the next turn, once the dismissal has unwound.
    RunLoop::main().post([self] {
        self->window_.reset();
        std::erase(shownAlerts(), self);
    });
}
