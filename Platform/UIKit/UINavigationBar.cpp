/*
 * Builds a bar from a background, a hairline, a title and a back button, added in that order so
 * that later ones lie on top. The setters pass values on to these subviews, and layoutSubviews
 * places them from the bar's bounds and its own y position.
 */
#include "UIKit/UINavigationBar.hpp"

#include "Graphics/UIFont.hpp"

UINavigationBar::UINavigationBar(const CGRect& frame) : UIView(frame) {
    background_ = std::make_shared<UIView>();
    background_->setUserInteractionEnabled(false);
    addSubview(background_);
    hairline_ = std::make_shared<UIView>();
    hairline_->setBackgroundColor(UIColor::colorWithWhite(0, 0.3));
    addSubview(hairline_);
    titleLabel_ = std::make_shared<UILabel>();
    titleLabel_->setFont(UIFont::boldSystemFontOfSize(17));
    titleLabel_->setTextAlignment(NSTextAlignment::Center);
    titleLabel_->setTextColor(UIColor::blackColor());
    addSubview(titleLabel_);
    backButton_ = UIButton::buttonWithType(UIButtonType::System);
    backButton_->titleLabel()->setFont(UIFont::systemFontOfSize(17));
    backButton_->setHidden(true);
    backButton_->addTarget(
        [this](UIControl&) {
            if (backAction) backAction();
        },
        UIControlEventTouchUpInside);
    addSubview(backButton_);
    // Null selects the default colour, so the background has one from the start.
    setBarTintColor(nullptr);
}

void UINavigationBar::setTitle(const std::string& title) {
    titleLabel_->setText(title);
}

void UINavigationBar::setBackTitle(const std::string& backTitle) {
    backButton_->setTitle(backTitle.empty() ? std::string() : "‹ " + backTitle, UIControlStateNormal);
    backButton_->setHidden(backTitle.empty());
    // The button's width follows its title, so it has to be placed again.
    setNeedsLayout();
}

void UINavigationBar::setBarTintColor(UIColorPtr color) {
    barTintColor_ = color;
    background_->setBackgroundColor(color ? color : UIColor::colorWithWhite(0.97, translucent ? 0.94 : 1));
}

void UINavigationBar::layoutSubviews() {
    const CGRect b = bounds();
    // The bar's background reaches up to the top of the screen, under the status bar.
    const CGFloat above = frame().origin.y;
    // A bar 44 high at y 20 gets a background from -20 that is 64 high.
    background_->setFrame(CGRectMake(0, -above, b.size.width, b.size.height + above));
    hairline_->setFrame(CGRectMake(0, b.size.height, b.size.width, 0.5));
    // Equal margins of 80 keep the title centred whatever the back button's width; a bar narrower
    // than 160 gives it no width.
    titleLabel_->setFrame(CGRectMake(80, 0, std::max<CGFloat>(0, b.size.width - 160), b.size.height));
    const CGSize back = backButton_->sizeThatFits(b.size);
    backButton_->setFrame(CGRectMake(8, 0, std::min<CGFloat>(back.width + 8, 80), b.size.height));
}
