#pragma once
// UINavigationBar: the 44-point bar under the status bar that a navigation controller shows, with the
// top controller's title and a back button when there is a controller to go back to.

#include <functional>
#include <memory>
#include <string>

#include "UIKit/UIButton.hpp"
#include "UIKit/UILabel.hpp"
#include "UIKit/UIView.hpp"

class UINavigationBar;
using UINavigationBarPtr = std::shared_ptr<UINavigationBar>;

class UINavigationBar : public UIView {
public:
    static constexpr CGFloat kHeight = 44;

    explicit UINavigationBar(const CGRect& frame = CGRectZero);

    // The title shown and the back button (hidden when the text is empty).
    void setTitle(const std::string& title);
    std::string title() const { return titleLabel_->text(); }
    void setBackTitle(const std::string& backTitle);
    const UIButtonPtr& backButton() const { return backButton_; }
    std::function<void()> backAction;

    UIColorPtr barTintColor() const { return barTintColor_; }
    void setBarTintColor(UIColorPtr color);
    bool translucent = true;

    void layoutSubviews() override;

private:
    UIViewPtr background_;  // reaches up under the status bar
    UILabelPtr titleLabel_;
    UIButtonPtr backButton_;
    UIViewPtr hairline_;
    UIColorPtr barTintColor_;
};
