#include "SDKs/ATTrackingPromptView.hpp"

#include <algorithm>
#include <cmath>

#include "Graphics/UIFont.hpp"
#include "UIKit/UIColor.hpp"
#include "UIKit/UIScreen.hpp"

namespace {

constexpr CGFloat kTextInset = 16;    // the texts' side margins in the card
constexpr CGFloat kTextPadding = 20;  // above the title and below the last text
constexpr CGFloat kButtonTitleInset = 12;
constexpr CGFloat kScreenMargin = 8;  // the least room kept between the card and the screen's edges

UIColorPtr systemBlue() {
    return UIColor::colorWithRed(0, 122 / 255.0, 1, 1);
}

UIViewPtr separator(const CGRect& frame) {
    auto line = std::make_shared<UIView>(frame);
    line->setBackgroundColor(UIColor::colorWithWhite(0.78, 1));
    return line;
}

UILabelPtr textLabel(const std::string& text, UIFontPtr font, CGFloat top) {
    const CGFloat width = ATTrackingPromptView::kCardWidth - 2 * kTextInset;
    auto label = std::make_shared<UILabel>();
    label->setText(text);
    label->setFont(std::move(font));
    label->setTextColor(UIColor::blackColor());
    label->setTextAlignment(NSTextAlignment::Center);
    label->setNumberOfLines(0);
    const CGSize fit = label->sizeThatFits(CGSizeMake(width, 10000));
    label->setFrame(CGRectMake(kTextInset, top, width, std::ceil(fit.height)));
    return label;
}

}  // namespace

std::string ATTrackingPromptView::titleForAppName(const std::string& appName) {
    return "是否允许“" + appName + "”跟踪你在其他公司的App和网站上的活动？";
}

// The phone centres its alert. The application's explainer points an arrow up at the alert's last
// button from a place set by the screen's size, which meets a centred card on the larger screens but
// not on the 4-inch one; the stand-in puts its card's bottom edge where that arrow points, so the arrow
// never points at nothing.
CGFloat ATTrackingPromptView::cardBottomForScreen(const CGSize& screen) {
    if (screen.width >= 375 && screen.height >= 812) return 570 - (896 - screen.height) / 2;
    if (screen.width == 414 && screen.height == 736) return 494.5;
    return 460;
}

ATTrackingPromptView::ATTrackingPromptView(const std::string& appName, const std::string& usage)
    : UIView(UIScreen::mainScreen().bounds()) {
    setBackgroundColor(UIColor::colorWithWhite(0, 0.2));

    card = std::make_shared<UIView>();
    card->setBackgroundColor(UIColor::colorWithWhite(0.97, 1));
    card->layer()->setCornerRadius(14);
    card->setClipsToBounds(true);
    addSubview(card);

    CGFloat y = kTextPadding;
    titleLabel = textLabel(titleForAppName(appName), UIFont::boldSystemFontOfSize(17), y);
    card->addSubview(titleLabel);
    y = CGRectGetMaxY(titleLabel->frame());
    if (!usage.empty()) {
        messageLabel = textLabel(usage, UIFont::systemFontOfSize(13), y + 4);
        card->addSubview(messageLabel);
        y = CGRectGetMaxY(messageLabel->frame());
    }
    y += kTextPadding;

    auto makeButton = [this](const char* title, bool allowed) {
        auto button = std::make_shared<UIButton>();
        button->setTitle(title, UIControlStateNormal);
        button->titleLabel()->setFont(UIFont::systemFontOfSize(17));
        button->setTitleColor(systemBlue(), UIControlStateNormal);
        button->addTarget([this, allowed](UIControl&) { answer(allowed); }, UIControlEventTouchUpInside);
        card->addSubview(button);
        return button;
    };
    denyButton = makeButton(kDenyTitle, false);
    allowButton = makeButton(kAllowTitle, true);

    const CGFloat half = kCardWidth / 2;
    auto fitsHalf = [half](const UIButtonPtr& button) {
        return button->titleLabel()->sizeThatFits(CGSizeMake(10000, kButtonHeight)).width +
                   2 * kButtonTitleInset <=
               half;
    };
    card->addSubview(separator(CGRectMake(0, y, kCardWidth, 0.5)));
    if (fitsHalf(denyButton) && fitsHalf(allowButton)) {
        denyButton->setFrame(CGRectMake(0, y, half, kButtonHeight));
        allowButton->setFrame(CGRectMake(half, y, half, kButtonHeight));
        card->addSubview(separator(CGRectMake(half, y, 0.5, kButtonHeight)));
    } else {
        denyButton->setFrame(CGRectMake(0, y, kCardWidth, kButtonHeight));
        card->addSubview(separator(CGRectMake(0, y + kButtonHeight, kCardWidth, 0.5)));
        allowButton->setFrame(CGRectMake(0, y + kButtonHeight, kCardWidth, kButtonHeight));
        y += kButtonHeight;
    }
    const CGFloat height = y + kButtonHeight;

    // Bottom edge where it belongs, then moved as little as keeps the card inside the safe area.
    const CGRect screen = bounds();
    const UIEdgeInsets safe = UIScreen::mainScreen().safeAreaInsets();
    const CGFloat lowest = screen.size.height - std::max(safe.bottom, kScreenMargin) - height;
    const CGFloat highest = std::max(safe.top, kScreenMargin);
    const CGFloat top = std::max(highest, std::min(lowest, cardBottomForScreen(screen.size) - height));
    card->setFrame(CGRectMake((screen.size.width - kCardWidth) / 2, top, kCardWidth, height));
}

void ATTrackingPromptView::answer(bool allowed) {
    if (answered_) return;
    answered_ = true;
    if (onAnswer) onAnswer(allowed);
}
