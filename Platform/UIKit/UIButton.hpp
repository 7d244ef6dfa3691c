#pragma once
// UIButton: a control showing a title (plain or attributed), an image and a background image, each set
// per control state with the normal state's value as the fall-back; the title and image are laid out
// side by side by the content alignment and the content, title and image edge insets.

#include <map>
#include <memory>
#include <string>

#include "Graphics/UIImage.hpp"
#include "UIKit/NSAttributedString.hpp"
#include "UIKit/UIControl.hpp"
#include "UIKit/UIImageView.hpp"
#include "UIKit/UILabel.hpp"

class UIButton;
using UIButtonPtr = std::shared_ptr<UIButton>;

enum class UIButtonType { Custom, System, DetailDisclosure, InfoLight, InfoDark, ContactAdd, Close };

class UIButton : public UIControl {
public:
    // A custom button.
    explicit UIButton(const CGRect& frame = CGRectZero);
    // The system type draws the title in the tint colour and images as templates.
    static UIButtonPtr buttonWithType(UIButtonType type);
    UIButtonType buttonType() const { return type_; }

    void setTitle(const std::string& title, UIControlState state);
    std::string titleForState(UIControlState state) const;
    void setTitleColor(UIColorPtr color, UIControlState state);
    UIColorPtr titleColorForState(UIControlState state) const;
    void setTitleShadowColor(UIColorPtr color, UIControlState state);
    UIColorPtr titleShadowColorForState(UIControlState state) const;
    // An attributed title wins over the plain title of the same state.
    void setAttributedTitle(NSAttributedStringPtr title, UIControlState state);
    NSAttributedStringPtr attributedTitleForState(UIControlState state) const;
    void setImage(UIImagePtr image, UIControlState state);
    UIImagePtr imageForState(UIControlState state) const;
    void setBackgroundImage(UIImagePtr image, UIControlState state);
    UIImagePtr backgroundImageForState(UIControlState state) const;

    // What the current state shows.
    std::string currentTitle() const;
    UIColorPtr currentTitleColor() const;
    NSAttributedStringPtr currentAttributedTitle() const;
    UIImagePtr currentImage() const;
    UIImagePtr currentBackgroundImage() const;

    // The title's label (its font is the title font) and the image's view (its content mode applies).
    const UILabelPtr& titleLabel() const { return titleLabel_; }
    const UIImageViewPtr& imageView() const { return imageView_; }

    UIEdgeInsets contentEdgeInsets() const { return contentInsets_; }
    void setContentEdgeInsets(const UIEdgeInsets& insets);
    UIEdgeInsets titleEdgeInsets() const { return titleInsets_; }
    void setTitleEdgeInsets(const UIEdgeInsets& insets);
    UIEdgeInsets imageEdgeInsets() const { return imageInsets_; }
    void setImageEdgeInsets(const UIEdgeInsets& insets);
    // A highlighted (disabled) button without an image of its own for that state darkens (lightens)
    // the normal one.
    bool adjustsImageWhenHighlighted() const { return adjustsWhenHighlighted_; }
    void setAdjustsImageWhenHighlighted(bool adjusts);
    bool adjustsImageWhenDisabled() const { return adjustsWhenDisabled_; }
    void setAdjustsImageWhenDisabled(bool adjusts);

    // The platform's layout override points.
    virtual CGRect backgroundRectForBounds(const CGRect& bounds) const { return bounds; }
    virtual CGRect contentRectForBounds(const CGRect& bounds) const;
    virtual CGRect titleRectForContentRect(const CGRect& contentRect) const;
    virtual CGRect imageRectForContentRect(const CGRect& contentRect) const;

    void layoutSubviews() override;
    CGSize sizeThatFits(const CGSize& size) const override;
    CGSize intrinsicContentSize() const override;
    void tintColorDidChange() override;
    void didMoveToWindow() override;
    std::string displayedText() const override;

protected:
    void stateDidChange() override;

private:
    struct StateValues {
        std::string title;
        bool hasTitle = false;
        UIColorPtr titleColor;
        UIColorPtr titleShadowColor;
        NSAttributedStringPtr attributedTitle;
        UIImagePtr image;
        UIImagePtr backgroundImage;
    };
    // The value for a state, else the normal state's.
    template <class T>
    T lookup(UIControlState state, T StateValues::*member) const;
    const StateValues* valuesFor(UIControlState state) const;
    void updateContent();
    void layoutRects(const CGRect& content, CGRect* imageRect, CGRect* titleRect) const;
    UIImagePtr adjusted(const UIImagePtr& image, bool forBackground) const;
    CGSize titleSizeFitting(CGFloat width) const;

    UIButtonType type_ = UIButtonType::Custom;
    std::map<UIControlState, StateValues> states_;
    UILabelPtr titleLabel_;
    UIImageViewPtr imageView_;
    UIImageViewPtr backgroundView_;  // made for the first background image
    UIEdgeInsets contentInsets_, titleInsets_, imageInsets_;
    bool adjustsWhenHighlighted_ = true;
    bool adjustsWhenDisabled_ = true;
};
