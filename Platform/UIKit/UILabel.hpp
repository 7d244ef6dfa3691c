#pragma once
// UILabel: a text drawn in the view's bounds, vertically centred, with a font (the system font at
// 17 points when none is set), colour, alignment, line limit and line breaking, or an attributed
// text; measured with Pango for sizeToFit and the intrinsic size.

#include <memory>
#include <string>

#include "Graphics/TextLayout.hpp"
#include "Graphics/UIFont.hpp"
#include "UIKit/NSAttributedString.hpp"
#include "UIKit/UIView.hpp"

class UILabel;
using UILabelPtr = std::shared_ptr<UILabel>;

class UILabel : public UIView {
public:
    explicit UILabel(const CGRect& frame = CGRectZero);

    const std::string& text() const { return text_; }
    // Replaces any attributed text with a plain one in the label's font and colour.
    void setText(const std::string& text);
    // The font in use: the one set, else the system font at 17 points. Setting nil restores that.
    UIFontPtr font() const;
    void setFont(UIFontPtr font);
    UIColorPtr textColor() const { return textColor_; }
    void setTextColor(UIColorPtr color);
    NSTextAlignment textAlignment() const { return alignment_; }
    void setTextAlignment(NSTextAlignment alignment);
    long numberOfLines() const { return numberOfLines_; }
    void setNumberOfLines(long lines);
    NSLineBreakMode lineBreakMode() const { return lineBreakMode_; }
    void setLineBreakMode(NSLineBreakMode mode);
    UIColorPtr shadowColor() const { return shadowColor_; }
    void setShadowColor(UIColorPtr color);
    CGSize shadowOffset() const { return shadowOffset_; }
    void setShadowOffset(const CGSize& offset);
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled);
    bool isHighlighted() const { return highlighted_; }
    void setHighlighted(bool highlighted);
    UIColorPtr highlightedTextColor() const { return highlightedTextColor_; }
    void setHighlightedTextColor(UIColorPtr color);
    // Wrapping width for the intrinsic size of a multi-line label.
    CGFloat preferredMaxLayoutWidth = 0;

    // The attributed text: the one set, else the plain text with the label's attributes (nil for no
    // text). Setting one also sets text to its string.
    NSAttributedStringPtr attributedText() const;
    void setAttributedText(NSAttributedStringPtr text);

    CGSize sizeThatFits(const CGSize& size) const override;
    CGSize intrinsicContentSize() const override;
    // Where the text is drawn within bounds for a line limit (the platform's override point).
    virtual CGRect textRectForBounds(const CGRect& bounds, long numberOfLines) const;
    // Draws the text in rect (vertically centred there); subclasses override to inset or restyle.
    virtual void drawTextInRect(const CGRect& rect);

    void drawRect(const CGRect& rect) override;
    bool hasCustomDrawing() const override { return true; }
    std::string displayedText() const override { return text_; }

private:
    TextLayout makeLayout() const;
    void changed();

    std::string text_;
    NSAttributedStringPtr attributed_;
    UIFontPtr font_;
    UIColorPtr textColor_;
    UIColorPtr highlightedTextColor_;
    UIColorPtr shadowColor_;
    CGSize shadowOffset_{0, -1};
    NSTextAlignment alignment_ = NSTextAlignment::Natural;
    long numberOfLines_ = 1;
    NSLineBreakMode lineBreakMode_ = NSLineBreakMode::ByTruncatingTail;
    bool enabled_ = true;
    bool highlighted_ = false;
};
