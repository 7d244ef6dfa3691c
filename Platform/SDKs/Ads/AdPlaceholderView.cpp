#include "SDKs/Ads/AdPlaceholderView.hpp"

#include "Graphics/UIFont.hpp"
#include "UIKit/CALayer.hpp"
#include "UIKit/UIColor.hpp"
#include "UIKit/UILabel.hpp"
#include "UIKit/UIScreen.hpp"

namespace {
UILabelPtr makeLabel(const std::string& text, const CGRect& frame, CGFloat size, bool bold,
                     UIColorPtr color) {
    auto label = std::make_shared<UILabel>(frame);
    label->setText(text);
    label->setFont(bold ? UIFont::boldSystemFontOfSize(size) : UIFont::systemFontOfSize(size));
    label->setTextColor(std::move(color));
    label->setTextAlignment(NSTextAlignment::Center);
    return label;
}
}  // namespace

AdPlaceholderViewPtr AdPlaceholderView::make(const CGRect& frame, const std::string& network,
                                             const std::string& slot, bool fullScreen,
                                             std::function<void()> onClose) {
    auto view = std::make_shared<AdPlaceholderView>(frame);
    view->network_ = network;
    view->slot_ = slot;
    view->accessibilityIdentifier = kAccessibilityId;
    const CGFloat w = frame.size.width, h = frame.size.height;
    const auto ink = fullScreen ? UIColor::whiteColor() : UIColor::darkGrayColor();
    view->setBackgroundColor(fullScreen ? UIColor::colorWithRed(0.13, 0.15, 0.22, 1)
                                        : UIColor::colorWithRed(0.96, 0.96, 0.93, 1));
    if (!fullScreen) {
        view->layer()->setCornerRadius(8);
        view->layer()->setBorderWidth(1);
        view->layer()->setBorderColor(UIColor::lightGrayColor());
        view->setClipsToBounds(true);
    }

    auto badge =
        makeLabel("广告 AD", CGRectMake(8, fullScreen ? 54 : 6, 72, 22), 12, true, UIColor::whiteColor());
    badge->setBackgroundColor(UIColor::colorWithRed(0.9, 0.45, 0.1, 1));
    badge->layer()->setCornerRadius(4);
    badge->setClipsToBounds(true);
    view->addSubview(badge);

    const CGFloat titleSize = fullScreen ? 30 : 18;
    view->addSubview(
        makeLabel("广告", CGRectMake(0, h / 2 - titleSize * 1.6, w, titleSize * 1.4), titleSize, true, ink));
    view->addSubview(makeLabel(network, CGRectMake(0, h / 2, w, 20), 15, false, ink));
    view->addSubview(makeLabel(slot, CGRectMake(0, h / 2 + 22, w, 18), 12, false, ink));

    auto close = UIButton::buttonWithType(UIButtonType::Custom);
    close->setFrame(CGRectMake(w - 72, fullScreen ? 52 : 4, 64, 26));
    close->setTitle("关闭 ×", UIControlStateNormal);
    close->setTitleColor(ink, UIControlStateNormal);
    close->titleLabel()->setFont(UIFont::systemFontOfSize(13));
    close->layer()->setCornerRadius(13);
    close->layer()->setBorderWidth(1);
    close->layer()->setBorderColor(ink);
    close->accessibilityIdentifier = kCloseButtonId;
    std::weak_ptr<AdPlaceholderView> weak = view;
    close->addTarget(
        [weak](UIControl&) {
            auto self = weak.lock();
            if (!self || !self->onClose_) return;
            auto onClose = self->onClose_;  // may replace or drop the view
            onClose();
        },
        UIControlEventTouchUpInside);
    view->closeButton_ = close;
    view->addSubview(close);
    view->setOnClose(std::move(onClose));
    return view;
}

void AdPlaceholderView::setOnClose(std::function<void()> onClose) {
    onClose_ = std::move(onClose);
    if (closeButton_) closeButton_->setHidden(!onClose_);
}

void AdPlaceholderViewController::loadView() {
    placeholder_ = AdPlaceholderView::make(UIScreen::mainScreen().bounds(), network_, slot_, true, [this] {
        if (onClose) onClose();
    });
    setView(placeholder_);
}
