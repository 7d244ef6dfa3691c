/*
 * Keeps a text with its style and builds a new TextLayout from them in makeLayout each time it
 * measures or draws, so both follow the same settings. Setters that can alter the size go through
 * changed, which also asks the superview for layout; those for colour, shadow and alignment only
 * ask for a redraw. text_ mirrors the attributed string, so one check for empty text serves both
 * kinds.
 */
#include "UIKit/UILabel.hpp"

#include <cmath>

#include "Graphics/UIGraphics.hpp"
#include "UIKit/UIScreen.hpp"

namespace {
// Sizes round up to whole device pixels, as the platform's label measurements do.
CGFloat ceilToPixel(CGFloat v) {
    const CGFloat scale = UIScreen::mainScreen().scale();
    // The small subtraction absorbs rounding noise that would add a pixel: at scale 2, 10.0000001
    // stays 10, while 10.2 becomes 20.4 pixels, then 21, or 10.5 points.
    return std::ceil(v * scale - 1e-6) / scale;
}
}  // namespace

UILabel::UILabel(const CGRect& frame) : UIView(frame), textColor_(UIColor::blackColor()) {
    setUserInteractionEnabled(false);
}

void UILabel::changed() {
    setNeedsDisplay();
    if (UIView* parent = superviewPtr()) parent->setNeedsLayout();
}

void UILabel::setText(const std::string& text) {
    // Equal text still counts as a change while an attributed text is set, since that has to be
    // dropped.
    if (text == text_ && !attributed_) return;
    text_ = text;
    attributed_ = nullptr;
    changed();
}

UIFontPtr UILabel::font() const {
    if (font_) return font_;
    static const UIFontPtr systemFont = UIFont::systemFontOfSize(17);
    return systemFont;
}

void UILabel::setFont(UIFontPtr font) {
    font_ = std::move(font);
    changed();
}

void UILabel::setTextColor(UIColorPtr color) {
    // Never left null, because makeLayout dereferences it without a check.
    textColor_ = color ? std::move(color) : UIColor::blackColor();
    setNeedsDisplay();
}

void UILabel::setTextAlignment(NSTextAlignment alignment) {
    alignment_ = alignment;
    setNeedsDisplay();
}

void UILabel::setNumberOfLines(long lines) {
    numberOfLines_ = std::max(0L, lines);
    changed();
}

void UILabel::setLineBreakMode(NSLineBreakMode mode) {
    lineBreakMode_ = mode;
    changed();
}

void UILabel::setShadowColor(UIColorPtr color) {
    shadowColor_ = std::move(color);
    setNeedsDisplay();
}

void UILabel::setShadowOffset(const CGSize& offset) {
    shadowOffset_ = offset;
    setNeedsDisplay();
}

void UILabel::setEnabled(bool enabled) {
    enabled_ = enabled;
    setNeedsDisplay();
}

void UILabel::setHighlighted(bool highlighted) {
    highlighted_ = highlighted;
    setNeedsDisplay();
}

void UILabel::setHighlightedTextColor(UIColorPtr color) {
    highlightedTextColor_ = std::move(color);
    setNeedsDisplay();
}

NSAttributedStringPtr UILabel::attributedText() const {
    if (attributed_) return attributed_;
    if (text_.empty()) return nullptr;
    NSAttributes attributes;
    attributes.font = font();
    attributes.foregroundColor = textColor_;
    return std::make_shared<const NSAttributedString>(text_, attributes);
}

void UILabel::setAttributedText(NSAttributedStringPtr text) {
    // An empty attributed text is stored as null, which then clears text_ too. text may have been
    // moved from here, so the next line reads attributed_ instead.
    attributed_ = text && text->length() > 0 ? std::move(text) : nullptr;
    text_ = attributed_ ? attributed_->string() : std::string();
    changed();
}

TextLayout UILabel::makeLayout() const {
    TextStyle style;
    style.font = font();
    UIColorPtr color = (highlighted_ && highlightedTextColor_) ? highlightedTextColor_ : textColor_;
    style.color = color->cgColor();
    // Scales the colour's own alpha rather than replacing it: 0.5 becomes 0.22.
    if (!enabled_) style.color.alpha *= 0.44;  // the platform dims a disabled label's text
    style.alignment = alignment_;
    style.lineBreakMode = lineBreakMode_;
    style.numberOfLines = numberOfLines_;
    if (shadowColor_) style.shadow = TextShadow{shadowOffset_, 0, shadowColor_->cgColor()};
    if (attributed_) return attributed_->layout(style);
    return TextLayout(text_, style);
}

CGRect UILabel::textRectForBounds(const CGRect& bounds, long numberOfLines) const {
    if (text_.empty()) return {bounds.origin, {0, 0}};
    // The caller's line limit applies to this layout only; the label's own numberOfLines_ is
    // unchanged.
    const CGSize size = makeLayout().withNumberOfLines(numberOfLines).sizeThatFits(bounds.size);
    return {bounds.origin, {ceilToPixel(size.width), ceilToPixel(size.height)}};
}

CGSize UILabel::sizeThatFits(const CGSize& size) const {
    if (text_.empty()) return {0, 0};
    // One line ignores the width offered; several lines wrap at it.
    const CGFloat width = numberOfLines_ == 1 ? 0 : size.width;
    const CGSize fit = makeLayout().sizeThatFits({width, 0});
    return {ceilToPixel(fit.width), ceilToPixel(fit.height)};
}

CGSize UILabel::intrinsicContentSize() const {
    // A label with several lines and a preferred width of 200 is measured wrapped at 200; without
    // a preferred width, 0 is passed, as for a single line.
    const CGFloat width = numberOfLines_ != 1 && preferredMaxLayoutWidth > 0 ? preferredMaxLayoutWidth : 0;
    return sizeThatFits({width, 0});
}

void UILabel::drawTextInRect(const CGRect& rect) {
    CGContext* context = UIGraphicsGetCurrentContext();
    if (!context || text_.empty()) return;
    makeLayout().drawCenteredInRect(*context, rect);
}

void UILabel::drawRect(const CGRect&) {
    // The whole bounds are passed, not the rectangle given, as the text is centred in what
    // drawTextInRect receives.
    drawTextInRect(bounds());
}
