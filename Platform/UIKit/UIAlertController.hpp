#pragma once
// UIAlertController: a system-style alert or action sheet with a title, a message and action buttons;
// presented like any controller, over a dimmed screen; a tapped action dismisses the alert and then
// runs its handler.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Graphics/UIFont.hpp"
#include "UIKit/UIViewController.hpp"

class UIAlertAction;
class UIAlertController;
using UIAlertActionPtr = std::shared_ptr<UIAlertAction>;
using UIAlertControllerPtr = std::shared_ptr<UIAlertController>;

enum class UIAlertActionStyle { Default, Cancel, Destructive };
enum class UIAlertControllerStyle { ActionSheet, Alert };

class UIAlertAction {
public:
    using Handler = std::function<void(const UIAlertActionPtr& action)>;
    // actionWithTitle:style:handler:
    static UIAlertActionPtr actionWithTitle(const std::string& title, UIAlertActionStyle style,
                                            Handler handler = nullptr);
    UIAlertAction(std::string title, UIAlertActionStyle style, Handler handler);

    const std::string& title() const { return title_; }
    UIAlertActionStyle style() const { return style_; }
    bool enabled = true;
    const Handler& handler() const { return handler_; }

private:
    std::string title_;
    UIAlertActionStyle style_;
    Handler handler_;
};

class UIAlertController : public UIViewController {
public:
    static constexpr CGFloat kAlertWidth = 270;
    static constexpr CGFloat kButtonHeight = 44;

    // alertControllerWithTitle:message:preferredStyle:
    static UIAlertControllerPtr alertControllerWithTitle(const std::string& title, const std::string& message,
                                                         UIAlertControllerStyle preferredStyle);
    UIAlertController(std::string title, std::string message, UIAlertControllerStyle preferredStyle);

    const std::string& message() const { return message_; }
    void setMessage(const std::string& message) { message_ = message; }
    UIAlertControllerStyle preferredStyle() const { return style_; }
    void addAction(const UIAlertActionPtr& action);
    const std::vector<UIAlertActionPtr>& actions() const { return actions_; }
    UIAlertActionPtr preferredAction;

    // The buttons in the order the alert shows them (the cancel action first of two side by side in
    // an alert, else last), for tests and the script host.
    std::vector<UIViewPtr> actionButtons() const;

    // Told at the tap, before the dismissal (the older alert view reports clicks then).
    std::function<void(const UIAlertActionPtr& action)> onActionTapped;

    void loadView() override;

protected:
    UIModalPresentationStyle resolvedPresentationStyle() const override;

private:
    void tapped(const UIAlertActionPtr& action);
    // Two alert actions sit side by side when both titles fit on one line of half the alert;
    // otherwise every action has a full-width row of its own.
    bool actionsFitSideBySide() const;
    std::vector<UIAlertActionPtr> displayOrder(bool sideBySide) const;
    UIFontPtr actionFont(const UIAlertActionPtr& action) const;

    std::string message_;
    UIAlertControllerStyle style_;
    std::vector<UIAlertActionPtr> actions_;
    std::vector<std::pair<UIViewPtr, UIAlertActionPtr>> buttons_;
    bool acted_ = false;
};
