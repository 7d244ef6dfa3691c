#pragma once
// The system's tracking prompt as the phone draws it: the screen dimmed under an alert card with the
// question naming the application, the bundle's usage text and the two answers, one under the other
// unless both fit side by side. The tracking stand-in shows it in a window of its own.

#include <functional>
#include <memory>
#include <string>

#include "UIKit/UIButton.hpp"
#include "UIKit/UILabel.hpp"
#include "UIKit/UIView.hpp"

class ATTrackingPromptView;
using ATTrackingPromptViewPtr = std::shared_ptr<ATTrackingPromptView>;

class ATTrackingPromptView : public UIView {
public:
    static constexpr CGFloat kCardWidth = 270;
    static constexpr CGFloat kButtonHeight = 44;
    static constexpr const char* kDenyTitle = "要求App不跟踪";
    static constexpr const char* kAllowTitle = "允许";

    // A prompt over the whole screen for the application named appName; usage may be empty.
    ATTrackingPromptView(const std::string& appName, const std::string& usage);

    // The question for an application's display name.
    static std::string titleForAppName(const std::string& appName);
    // Where the card's bottom edge lies on a screen of this size.
    static CGFloat cardBottomForScreen(const CGSize& screen);

    UIViewPtr card;
    UILabelPtr titleLabel;
    UILabelPtr messageLabel;  // null without a usage text
    UIButtonPtr denyButton;
    UIButtonPtr allowButton;
    // Told at the first tap on either button: true for "允许".
    std::function<void(bool allowed)> onAnswer;

private:
    void answer(bool allowed);

    bool answered_ = false;
};
