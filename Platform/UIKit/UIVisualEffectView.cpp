/*
 * Builds a view whose own layer is the blurred backdrop, with a content view laid over it.
 * setEffect turns the style into a blur radius and a tint on that layer, whose setters each report
 * the change. Layout keeps the content view as large as the view itself.
 */
#include "UIKit/UIVisualEffectView.hpp"

void CABackdropLayer::setBlurRadius(CGFloat radius) {
    // A negative radius is stored as 0.
    blurRadius_ = std::max(0.0, radius);
    changed();
}

void CABackdropLayer::setTintColor(UIColorPtr color) {
    tint_ = std::move(color);
    changed();
}

UIVisualEffectView::UIVisualEffectView(UIBlurEffectPtr effect, const CGRect& frame)
    : UIView(frame, std::make_shared<CABackdropLayer>()) {
    contentView_ = std::make_shared<UIView>(bounds());
    addSubview(contentView_);
    setEffect(std::move(effect));
}

CABackdropLayer& UIVisualEffectView::backdrop() const {
    // The unchecked cast holds because the constructor gives UIView a CABackdropLayer.
    return static_cast<CABackdropLayer&>(*layer());
}

void UIVisualEffectView::setEffect(UIBlurEffectPtr effect) {
    effect_ = std::move(effect);
    CABackdropLayer& layer = backdrop();
    if (!effect_) {
        // The layer's radius starts at 15, so having no effect needs an explicit 0.
        layer.setBlurRadius(0);
        layer.setTintColor(nullptr);
        return;
    }
    // Looks close to the platform's styles: a strong blur with a milky or dark veil.
    switch (effect_->style) {
        case UIBlurEffectStyle::ExtraLight:
            layer.setBlurRadius(15);
            layer.setTintColor(UIColor::colorWithWhite(0.97, 0.7));
            break;
        case UIBlurEffectStyle::Light:
            layer.setBlurRadius(15);
            layer.setTintColor(UIColor::colorWithWhite(1, 0.3));
            break;
        case UIBlurEffectStyle::Dark:
            layer.setBlurRadius(15);
            layer.setTintColor(UIColor::colorWithWhite(0.11, 0.73));
            break;
    }
}

void UIVisualEffectView::layoutSubviews() {
    contentView_->setFrame(bounds());
}
