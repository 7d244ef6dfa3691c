#pragma once
// UIActivityIndicatorView: the spinning wheel of spokes that says "busy"; it turns on the run loop's
// clock while animating and hides when stopped (unless told not to).

#include <memory>

#include "UIKit/UIView.hpp"

class UIActivityIndicatorView;
using UIActivityIndicatorViewPtr = std::shared_ptr<UIActivityIndicatorView>;

// WhiteLarge is 37 points across, the others 20; Large and Medium take the colour set (grey by
// default), White and WhiteLarge white, Gray grey.
enum class UIActivityIndicatorViewStyle { WhiteLarge, White, Gray, Medium, Large };

class UIActivityIndicatorView : public UIView {
public:
    explicit UIActivityIndicatorView(
        UIActivityIndicatorViewStyle style = UIActivityIndicatorViewStyle::Medium);

    UIActivityIndicatorViewStyle activityIndicatorViewStyle() const { return style_; }
    void setActivityIndicatorViewStyle(UIActivityIndicatorViewStyle style);
    UIColorPtr color() const { return color_; }
    void setColor(UIColorPtr color);
    bool hidesWhenStopped() const { return hidesWhenStopped_; }
    void setHidesWhenStopped(bool hides);

    void startAnimating();
    void stopAnimating();
    bool isAnimating() const { return animating_; }

    // One turn of the wheel, in seconds.
    static constexpr double kRevolutionDuration = 1.0;

    CGSize sizeThatFits(const CGSize& size) const override;
    CGSize intrinsicContentSize() const override;
    void drawRect(const CGRect& rect) override;
    bool hasCustomDrawing() const override { return true; }

private:
    CGFloat side() const;

    UIActivityIndicatorViewStyle style_;
    UIColorPtr color_;
    bool hidesWhenStopped_ = true;
    bool animating_ = false;
};
