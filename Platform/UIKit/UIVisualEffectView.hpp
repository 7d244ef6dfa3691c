#pragma once
// UIVisualEffectView with a UIBlurEffect: what lies behind the view, blurred and tinted by the
// style, under its content view.

#include <memory>

#include "UIKit/CALayer.hpp"
#include "UIKit/UIView.hpp"

enum class UIBlurEffectStyle { ExtraLight, Light, Dark };

class UIBlurEffect {
public:
    static std::shared_ptr<UIBlurEffect> effectWithStyle(UIBlurEffectStyle style) {
        return std::make_shared<UIBlurEffect>(style);
    }
    explicit UIBlurEffect(UIBlurEffectStyle style) : style(style) {}
    const UIBlurEffectStyle style;
};
using UIBlurEffectPtr = std::shared_ptr<UIBlurEffect>;

// A layer that shows the blurred backdrop: the renderer blurs what it has drawn beneath the layer's
// bounds (clamped at their edges), then lays the tint over it.
class CABackdropLayer : public CALayer {
public:
    // Standard deviation of the blur, in points.
    CGFloat blurRadius() const { return blurRadius_; }
    void setBlurRadius(CGFloat radius);
    const UIColorPtr& tintColor() const { return tint_; }
    void setTintColor(UIColorPtr color);

private:
    CGFloat blurRadius_ = 15;
    UIColorPtr tint_;
};

class UIVisualEffectView : public UIView {
public:
    explicit UIVisualEffectView(UIBlurEffectPtr effect, const CGRect& frame = CGRectZero);

    const UIBlurEffectPtr& effect() const { return effect_; }
    void setEffect(UIBlurEffectPtr effect);
    // Subviews go here, above the blur.
    const UIViewPtr& contentView() const { return contentView_; }

    void layoutSubviews() override;

private:
    CABackdropLayer& backdrop() const;

    UIBlurEffectPtr effect_;
    UIViewPtr contentView_;
};
