#pragma once
// UIAlertView: the older alert, shown in a window of its own at the alert level, reporting the
// button tapped (cancel = 0, then the other buttons in order) to its delegate.

#include <memory>
#include <string>
#include <vector>

#include "UIKit/UIAlertController.hpp"
#include "UIKit/UIWindow.hpp"

class UIAlertView;
using UIAlertViewPtr = std::shared_ptr<UIAlertView>;

class UIAlertViewDelegate {
public:
    virtual ~UIAlertViewDelegate() = default;
    virtual void alertViewClickedButtonAtIndex(UIAlertView& alertView, long buttonIndex) {}
    virtual void alertViewWillDismissWithButtonIndex(UIAlertView& alertView, long buttonIndex) {}
    virtual void alertViewDidDismissWithButtonIndex(UIAlertView& alertView, long buttonIndex) {}
};

class UIAlertView : public std::enable_shared_from_this<UIAlertView> {
public:
    // initWithTitle:message:delegate:cancelButtonTitle:otherButtonTitles:; an empty cancel title
    // means no cancel button.
    UIAlertView(std::string title, std::string message, std::weak_ptr<UIAlertViewDelegate> delegate,
                std::string cancelButtonTitle, std::vector<std::string> otherButtonTitles = {});
    static UIAlertViewPtr initWithTitle(const std::string& title, const std::string& message,
                                        std::weak_ptr<UIAlertViewDelegate> delegate,
                                        const std::string& cancelButtonTitle,
                                        const std::vector<std::string>& otherButtonTitles = {});

    const std::string& title() const { return title_; }
    const std::string& message() const { return message_; }
    std::weak_ptr<UIAlertViewDelegate> delegate;
    long tag = 0;

    long addButtonWithTitle(const std::string& title);
    long numberOfButtons() const { return long(buttons_.size()); }
    // -1 without a cancel button.
    long cancelButtonIndex() const { return hasCancel_ ? 0 : -1; }
    std::string buttonTitleAtIndex(long index) const;

    // Shows the alert in its own window; the alert keeps itself alive until it is dismissed.
    void show();
    bool isVisible() const { return controller_ != nullptr; }
    // As if the button was tapped.
    void dismissWithClickedButtonIndex(long buttonIndex, bool animated);

    const std::shared_ptr<UIWindow>& window() const { return window_; }

private:
    void clicked(long index);
    void dismissed(long index);

    std::string title_, message_;
    std::vector<std::string> buttons_;
    bool hasCancel_ = false;
    std::shared_ptr<UIWindow> window_;
    UIAlertControllerPtr controller_;
    std::weak_ptr<UIView> previousKeyWindow_;
};
