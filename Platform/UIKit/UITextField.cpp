/*
 * A single-line text input that draws its content with a label, a clear button, optional side
 * views and a caret view. Setters store a value and call updateDisplay, which refreshes content
 * and visibility and requests layout; layoutSubviews then places the pieces and the caret. Typed
 * edits pass through replace, where the delegate can refuse them, and then textChanged, which
 * tells targets and observers. The caret is kept in UTF-16 units while the text is UTF-8, so edits
 * convert between the two. Gaining or losing first responder status switches editing_, on which
 * the layout and the visible side views depend.
 */
#include "UIKit/UITextField.hpp"

#include <cairo.h>

#include <algorithm>
#include <cmath>

#include "Foundation/NSNotificationCenter.hpp"
#include "Foundation/NSStringUtils.hpp"
#include "Graphics/TextLayout.hpp"
#include "UIKit/UIScreen.hpp"
#include "UIKit/UITouch.hpp"

namespace {

constexpr CGFloat kClearButtonSize = 19;
constexpr CGFloat kClearButtonMargin = 5;
constexpr CGFloat kCaretWidth = 2;

// A grey disc with a white cross, drawn once at the screen's scale.
UIImagePtr clearButtonImage() {
    static UIImagePtr image;
    static CGFloat madeAt = 0;
    const CGFloat scale = UIScreen::mainScreen().scale();
    if (image && madeAt == scale) return image;
    // At scale 2 the bitmap is 38 pixels square; the cairo scale set below lets the drawing code
    // keep working in points.
    const int px = int(std::ceil(kClearButtonSize * scale));
    CGImageRef bitmap = CGImage::create(px, px);
    if (!bitmap) return nullptr;
    cairo_t* cr = cairo_create(bitmap->surface());
    cairo_scale(cr, scale, scale);
    const double r = kClearButtonSize / 2;
    cairo_arc(cr, r, r, r - 1, 0, 2 * M_PI);
    cairo_set_source_rgba(cr, 0.55, 0.55, 0.58, 1);
    cairo_fill(cr);
    cairo_set_source_rgba(cr, 1, 1, 1, 1);
    cairo_set_line_width(cr, 1.6);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    const double d = r * 0.38;
    cairo_move_to(cr, r - d, r - d);
    cairo_line_to(cr, r + d, r + d);
    cairo_move_to(cr, r + d, r - d);
    cairo_line_to(cr, r - d, r + d);
    cairo_stroke(cr);
    cairo_destroy(cr);
    bitmap->markDirty();
    image = UIImage::imageWithCGImage(bitmap, scale);
    madeAt = scale;
    return image;
}

std::string bullets(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i)
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) out += "\u2022";
    return out;
}

UIColorPtr placeholderColor() {
    return UIColor::colorWithWhite(0.7, 1);
}

}  // namespace

UITextField::UITextField(const CGRect& frame) : UIControl(frame), textColor_(UIColor::blackColor()) {
    setContentVerticalAlignment(UIControlContentVerticalAlignment::Center);
    label_ = std::make_shared<UILabel>();
    addSubview(label_);
    clearButton_ = std::make_shared<UIButton>();
    clearButton_->setImage(clearButtonImage(), UIControlStateNormal);
    clearButton_->setHidden(true);
    clearButton_->addTarget(
        [](UIControl& sender) {
            // The field is found through the button's superview rather than captured, so the
            // button holds no reference back to its owner. This works only while the button is a
            // direct subview of the field.
            if (auto* field = dynamic_cast<UITextField*>(sender.superviewPtr())) field->clearTapped();
        },
        UIControlEventTouchUpInside);
    addSubview(clearButton_);
    caretView_ = std::make_shared<UIView>();
    caretView_->setUserInteractionEnabled(false);
    caretView_->setHidden(true);
    addSubview(caretView_);
    updateDisplay();
}

UITextField::~UITextField() {
    // The responder is cleared directly, because resignFirstResponder would ask the delegate, who
    // could refuse, and would hand a field under destruction to targets and observers.
    if (isFirstResponder()) setCurrentFirstResponder(nullptr);
}

void UITextField::setText(const std::string& text) {
    text_ = UIKeyInputValidText(text);
    // The caret goes to the end of the new text. Text set from code bypasses replace and
    // textChanged, so the delegate is not asked and no change event or notification is sent.
    caret_ = utf16Length(text_);
    updateDisplay();
}

void UITextField::setPlaceholder(const std::string& placeholder) {
    placeholder_ = placeholder;
    // The attributed form wins in updateDisplay, so it must be dropped for the plain one to show.
    attributedPlaceholder_ = nullptr;
    updateDisplay();
}

void UITextField::setAttributedPlaceholder(NSAttributedStringPtr placeholder) {
    attributedPlaceholder_ = std::move(placeholder);
    // The plain copy keeps displayedText correct for an attributed placeholder; passing null
    // clears both.
    placeholder_ = attributedPlaceholder_ ? attributedPlaceholder_->string() : std::string();
    updateDisplay();
}

void UITextField::setPlaceholderLabelTextColor(UIColorPtr color) {
    placeholderLabelColor_ = std::move(color);
    updateDisplay();
}

void UITextField::setPlaceholderLabelFont(UIFontPtr font) {
    placeholderLabelFont_ = std::move(font);
    updateDisplay();
}

UIFontPtr UITextField::font() const {
    return font_ ? font_ : label_->font();
}

void UITextField::setFont(UIFontPtr font) {
    font_ = std::move(font);
    updateDisplay();
}

void UITextField::setTextColor(UIColorPtr color) {
    textColor_ = color ? std::move(color) : UIColor::blackColor();
    updateDisplay();
}

void UITextField::setTextAlignment(NSTextAlignment alignment) {
    alignment_ = alignment;
    updateDisplay();
}

void UITextField::setBorderStyle(UITextBorderStyle style) {
    borderStyle_ = style;
    CALayer& l = *layer();
    switch (style) {
        case UITextBorderStyle::None:
            l.setBorderWidth(0);
            l.setCornerRadius(0);
            break;
        case UITextBorderStyle::Line:
            l.setBorderWidth(1);
            l.setBorderColor(UIColor::blackColor());
            l.setCornerRadius(0);
            break;
        case UITextBorderStyle::Bezel:
            l.setBorderWidth(1);
            l.setBorderColor(UIColor::grayColor());
            l.setCornerRadius(0);
            break;
        case UITextBorderStyle::RoundedRect:
            l.setBorderWidth(0.5);
            l.setBorderColor(UIColor::colorWithWhite(0.8, 1));
            l.setCornerRadius(5);
            // Only a field without a background gets the white one, and switching to another style
            // later does not take it away.
            if (!backgroundColor()) setBackgroundColor(UIColor::whiteColor());
            break;
    }
    // The style also decides the text padding in textRectForBounds, so the label has to be placed
    // again.
    setNeedsLayout();
}

void UITextField::setClearButtonMode(UITextFieldViewMode mode) {
    clearButtonMode_ = mode;
    updateDisplay();
}

void UITextField::setLeftView(UIViewPtr view) {
    if (leftView_) leftView_->removeFromSuperview();
    leftView_ = std::move(view);
    if (leftView_) addSubview(leftView_);
    updateDisplay();
}

void UITextField::setLeftViewMode(UITextFieldViewMode mode) {
    leftViewMode_ = mode;
    updateDisplay();
}

void UITextField::setRightView(UIViewPtr view) {
    if (rightView_) rightView_->removeFromSuperview();
    rightView_ = std::move(view);
    if (rightView_) addSubview(rightView_);
    updateDisplay();
}

void UITextField::setRightViewMode(UITextFieldViewMode mode) {
    rightViewMode_ = mode;
    updateDisplay();
}

void UITextField::setSecureTextEntry(bool secure) {
    secure_ = secure;
    updateDisplay();
}

bool UITextField::shows(UITextFieldViewMode mode, const UIViewPtr& view) const {
    // A missing view never shows, whatever its mode, which lets the layout code call this without
    // a null check of its own.
    if (!view) return false;
    switch (mode) {
        case UITextFieldViewMode::Never:
            return false;
        case UITextFieldViewMode::WhileEditing:
            return editing_;
        case UITextFieldViewMode::UnlessEditing:
            return !editing_;
        case UITextFieldViewMode::Always:
            return true;
    }
    return false;
}

bool UITextField::showsClearButton() const {
    // The mode alone is not enough: with no text there is nothing to clear, so the button stays
    // hidden even under Always.
    return !text_.empty() && shows(clearButtonMode_, clearButton_);
}

std::string UITextField::shownText() const {
    return secure_ ? bullets(text_) : text_;
}

std::string UITextField::displayedText() const {
    return text_.empty() ? placeholder_ : shownText();
}

CGRect UITextField::leftViewRectForBounds(const CGRect& b) const {
    if (!leftView_) return CGRectZero;
    const CGSize s = leftView_->bounds().size;
    return {{CGRectGetMinX(b), CGRectGetMinY(b) + (b.size.height - s.height) / 2}, s};
}

CGRect UITextField::rightViewRectForBounds(const CGRect& b) const {
    if (!rightView_) return CGRectZero;
    const CGSize s = rightView_->bounds().size;
    return {{CGRectGetMaxX(b) - s.width, CGRectGetMinY(b) + (b.size.height - s.height) / 2}, s};
}

CGRect UITextField::clearButtonRectForBounds(const CGRect& b) const {
    CGFloat right = CGRectGetMaxX(b) - kClearButtonMargin;
    // In a field 200 wide the button normally spans 176 to 195. A visible right view 30 wide
    // begins at 170, which moves the button to 146 to 165.
    if (shows(rightViewMode_, rightView_))
        right = CGRectGetMinX(rightViewRectForBounds(b)) - kClearButtonMargin;
    return {{right - kClearButtonSize, CGRectGetMinY(b) + (b.size.height - kClearButtonSize) / 2},
            {kClearButtonSize, kClearButtonSize}};
}

CGRect UITextField::textRectForBounds(const CGRect& b) const {
    const CGFloat padding = borderStyle_ == UITextBorderStyle::RoundedRect ? 7
                            : borderStyle_ == UITextBorderStyle::None      ? 0
                                                                           : 2;
    // Padding sets the outer limits and each visible accessory can only narrow them. A rounded
    // field 200 wide showing its clear button has its text from 7 to 176, a width of 169.
    CGFloat left = CGRectGetMinX(b) + padding, right = CGRectGetMaxX(b) - padding;
    if (shows(leftViewMode_, leftView_)) left = std::max(left, CGRectGetMaxX(leftViewRectForBounds(b)));
    if (shows(rightViewMode_, rightView_)) right = std::min(right, CGRectGetMinX(rightViewRectForBounds(b)));
    if (showsClearButton()) right = std::min(right, CGRectGetMinX(clearButtonRectForBounds(b)));
    // Accessories wider than the field would make right less than left; the width then stops at 0,
    // which also keeps the clamp range for the caret valid.
    return {{left, CGRectGetMinY(b)}, {std::max(0.0, right - left), b.size.height}};
}

CGRect UITextField::editingRectForBounds(const CGRect& b) const {
    return textRectForBounds(b);
}

CGRect UITextField::placeholderRectForBounds(const CGRect& b) const {
    return textRectForBounds(b);
}

void UITextField::updateDisplay() {
    // An attributed placeholder brings its own styling, so the placeholder colour and font
    // overrides apply only in the other branch. Secure entry masks the text but leaves a
    // placeholder readable.
    if (text_.empty() && attributedPlaceholder_) {
        label_->setFont(font());
        label_->setAttributedText(attributedPlaceholder_);
    } else {
        const bool placeholding = text_.empty();
        label_->setText(placeholding ? placeholder_ : shownText());
        label_->setFont(placeholding && placeholderLabelFont_ ? placeholderLabelFont_ : font_);
        label_->setTextColor(placeholding
                                 ? (placeholderLabelColor_ ? placeholderLabelColor_ : placeholderColor())
                                 : textColor_);
    }
    label_->setTextAlignment(alignment_);
    clearButton_->setHidden(!showsClearButton());
    if (leftView_) leftView_->setHidden(!shows(leftViewMode_, leftView_));
    if (rightView_) rightView_->setHidden(!shows(rightViewMode_, rightView_));
    caretView_->setHidden(!editing_);
    caretView_->setBackgroundColor(tintColor());
    // Showing or hiding an accessory changes the room left for text, so frames are recomputed on
    // the next layout pass.
    setNeedsLayout();
}

void UITextField::tintColorDidChange() {
    caretView_->setBackgroundColor(tintColor());
}

void UITextField::layoutSubviews() {
    const CGRect b = bounds();
    // Editing is tested first, so an empty field being edited uses the editing rectangle and not
    // the placeholder one.
    const CGRect textRect = editing_        ? editingRectForBounds(b)
                            : text_.empty() ? placeholderRectForBounds(b)
                                            : textRectForBounds(b);
    label_->setFrame(textRect);
    clearButton_->setFrame(clearButtonRectForBounds(b));
    if (leftView_) leftView_->setFrame(leftViewRectForBounds(b));
    if (rightView_) rightView_->setFrame(rightViewRectForBounds(b));
    if (editing_) {
        // The caret after the text before the insertion point, aligned as the label aligns the text.
        TextStyle style;
        style.font = font();
        const std::string shown = shownText();
        // The table maps each UTF-16 position to a byte offset and its last entry is the end of
        // the text, so the min below keeps a caret past the end within the table.
        const auto offsets = utf16ToUTF8Offsets(text_);
        const std::string before =
            text_.substr(0, offsets[std::min<std::size_t>(caret_, offsets.size() - 1)]);
        // The whole text is measured as well as the part before the caret, because centred and
        // right-aligned text starts at a point that depends on its full width. With a text
        // rectangle at 7 and 169 wide, centred text 100 wide and a prefix of 40, the caret lands
        // at 7 + 34.5 + 40 = 81.5.
        const CGFloat full = TextLayout(shown, style).sizeThatFits({0, 0}).width;
        // In secure mode the prefix is cut from the real text and then masked, since the caret
        // counts units of the real text and not bullets.
        const CGFloat prefix =
            TextLayout(secure_ ? bullets(before) : before, style).sizeThatFits({0, 0}).width;
        CGFloat x = textRect.origin.x;
        if (alignment_ == NSTextAlignment::Center)
            x += (textRect.size.width - full) / 2;
        else if (alignment_ == NSTextAlignment::Right)
            x += textRect.size.width - full;
        // Text wider than its rectangle would push the caret outside; it is held at the nearer
        // edge instead.
        x = std::clamp(x + prefix, textRect.origin.x, CGRectGetMaxX(textRect));
        const CGFloat height = std::min(font()->lineHeight(), b.size.height);
        caretView_->setFrame({{x, CGRectGetMidY(textRect) - height / 2}, {kCaretWidth, height}});
    }
}

CGSize UITextField::sizeThatFits(const CGSize& size) const {
    const CGSize text = label_->sizeThatFits({0, 0});
    // The offered width is taken in full and exceeded only by longer text, and the height is at
    // least one line, so an empty field does not collapse.
    return {std::max(size.width, text.width), std::max(text.height, font()->lineHeight())};
}

// As on the platform, only a field on screen (in a window) takes the keyboard.
bool UITextField::canBecomeFirstResponder() const {
    return isEnabled() && window();
}

bool UITextField::becomeFirstResponder() {
    // Already being first responder counts as success, without asking the delegate or sending the
    // begin events again.
    if (isFirstResponder()) return true;
    if (!canBecomeFirstResponder()) return false;
    // The delegate, targets and observers called below may drop the last owner of the field; this
    // reference keeps it alive until the method returns.
    auto self = weak_from_this().lock();
    if (auto d = delegate.lock(); d && !d->textFieldShouldBeginEditing(*this)) return false;
    if (!UIResponder::becomeFirstResponder()) return false;
    // Set only after the delegate has agreed and the base class has accepted, so a refusal leaves
    // the field as it was.
    editing_ = true;
    // Clearing here does not go through textChanged, so observers get the begin events but no
    // change event.
    if (clearsOnBeginEditing && !text_.empty()) {
        auto d = delegate.lock();
        if (!d || d->textFieldShouldClear(*this)) {
            text_.clear();
            caret_ = 0;
        }
    } else {
        caret_ = utf16Length(text_);
    }
    // The display is refreshed before anyone is told, so callbacks already see the field in its
    // editing state.
    updateDisplay();
    if (auto d = delegate.lock()) d->textFieldDidBeginEditing(*this);
    sendActionsForControlEvents(UIControlEventEditingDidBegin);
    NSNotificationCenter::defaultCenter().postNotificationName(UITextFieldTextDidBeginEditingNotification,
                                                               this);
    return true;
}

bool UITextField::resignFirstResponder() {
    if (!isFirstResponder()) return true;
    auto self = weak_from_this().lock();
    // A refusal leaves both the responder and editing_ untouched, and the caller learns of it from
    // the false result.
    if (auto d = delegate.lock(); d && !d->textFieldShouldEndEditing(*this)) return false;
    if (!UIResponder::resignFirstResponder()) return false;
    editing_ = false;
    updateDisplay();
    if (auto d = delegate.lock()) d->textFieldDidEndEditing(*this);
    sendActionsForControlEvents(UIControlEventEditingDidEnd);
    NSNotificationCenter::defaultCenter().postNotificationName(UITextFieldTextDidEndEditingNotification,
                                                               this);
    return true;
}

bool UITextField::replace(NSRange range, const std::string& replacement) {
    const auto offsets = utf16ToUTF8Offsets(text_);
    const NSUInteger length = offsets.size() - 1;
    // The range is cut to the text before the delegate sees it: with a length of 3, location 2 and
    // length 5 become 2 and 1. Limiting the location first keeps the subtraction from wrapping
    // below zero.
    range.location = std::min(range.location, length);
    range.length = std::min(range.length, length - range.location);
    if (auto d = delegate.lock(); d && !d->textFieldShouldChangeCharactersInRange(*this, range, replacement))
        return false;
    // For "aé€" the offsets are 0, 1, 3, 6, so the range of one unit at 1 covers bytes 1 to 3 and
    // the cut never splits the "é".
    const std::size_t from = offsets[range.location], to = offsets[range.location + range.length];
    text_ = text_.substr(0, from) + replacement + text_.substr(to);
    // The caret ends up just after the inserted text: two units put in at 1 leave it at 3, and a
    // deletion leaves it at the start of the range.
    caret_ = range.location + utf16Length(replacement);
    textChanged();
    return true;
}

void UITextField::textChanged() {
    // An action handler may release the field, and the notification after it still needs a live
    // sender.
    auto self = weak_from_this().lock();
    updateDisplay();
    sendActionsForControlEvents(UIControlEventEditingChanged);
    NSNotificationCenter::defaultCenter().postNotificationName(UITextFieldTextDidChangeNotification, this);
}

void UITextField::insertText(const std::string& text) {
    if (!editing_) return;
    // Only a lone line break counts as the Return key; the text is not changed by it, and a
    // delegate that answers false stops the actions too.
    if (text == "\n") {
        auto self = weak_from_this().lock();
        auto d = delegate.lock();
        if (d && !d->textFieldShouldReturn(*this)) return;
        // A return ends editing when somebody listens for that.
        const bool dismisses = (allControlEvents() & UIControlEventEditingDidEndOnExit) != 0;
        sendActionsForControlEvents(UIControlEventEditingDidEndOnExit | UIControlEventPrimaryActionTriggered);
        if (dismisses) resignFirstResponder();
        return;
    }
    // One line: line breaks in pasted text become spaces.
    std::string clean = UIKeyInputValidText(text);
    std::replace(clean.begin(), clean.end(), '\n', ' ');
    replace({caret_, 0}, clean);
}

void UITextField::deleteBackward() {
    if (!editing_ || caret_ == 0) return;
    // One step back may span several UTF-16 units, so the length comes from the difference and not
    // a fixed 1.
    const NSUInteger start = UIKeyInputMovePosition(text_, caret_, -1);
    replace({start, caret_ - start}, "");
}

void UITextField::moveInsertionPoint(long characters) {
    caret_ = UIKeyInputMovePosition(text_, caret_, characters);
    // The text is unchanged, and layoutSubviews alone positions the caret, so a layout request is
    // enough.
    setNeedsLayout();
}

void UITextField::clearTapped() {
    auto self = weak_from_this().lock();
    // A tap on the button while idle starts editing first, and if that is refused the text stays.
    if (!editing_ && !becomeFirstResponder()) return;
    if (auto d = delegate.lock(); d && !d->textFieldShouldClear(*this)) return;
    // Starting to edit may already have emptied the text through clearsOnBeginEditing; stopping
    // here avoids a change event for no change.
    if (text_.empty()) return;
    text_.clear();
    caret_ = 0;
    textChanged();
}

void UITextField::touchesEnded(const UITouchSet& touches, UIEvent* event) {
    const CGPoint p = (*touches.begin())->locationInView(this);
    // The negative inset widens the bounds by the slop on each side, so a finger lifted slightly
    // outside still counts.
    const bool inside = CGRectContainsPoint(CGRectInset(bounds(), -kTouchSlop, -kTouchSlop), p);
    auto self = weak_from_this().lock();
    // The hit test comes before this call because control actions sent from it may move the field,
    // and the reference above keeps it alive for the step after.
    UIControl::touchesEnded(touches, event);
    if (inside) becomeFirstResponder();
}
