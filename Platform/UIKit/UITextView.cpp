/*
 * Edits a string shown through a word-wrapping label, keeping the text, the label and an insertion
 * point in UTF-16 units in step. Typing and deleting both pass through replace, which asks the
 * delegate, splices the text, then tells the delegate and posts the change notification; setText
 * skips the delegate and the notification. Focus changes run in a similar order: the delegate's
 * consent, the base class, the delegate told, the notification.
 */
#include "UIKit/UITextView.hpp"

#include <algorithm>

#include "Foundation/NSNotificationCenter.hpp"
#include "Foundation/NSStringUtils.hpp"
#include "Graphics/TextLayout.hpp"

UITextView::UITextView(const CGRect& frame) : UIView(frame) {
    setBackgroundColor(UIColor::whiteColor());
    label_ = std::make_shared<UILabel>();
    label_->setNumberOfLines(0);
    label_->setLineBreakMode(NSLineBreakMode::ByWordWrapping);
    label_->setFont(UIFont::systemFontOfSize(12));
    addSubview(label_);
}

UITextView::~UITextView() {
    // Clearing the responder directly, rather than resigning, asks no delegate and posts no end
    // notification from a half-destroyed object.
    if (isFirstResponder()) setCurrentFirstResponder(nullptr);
}

void UITextView::setText(const std::string& text) {
    text_ = UIKeyInputValidText(text);
    caret_ = utf16Length(text_);
    label_->setText(text_);
    setNeedsLayout();
}

void UITextView::setFont(UIFontPtr font) {
    label_->setFont(std::move(font));
    setNeedsLayout();
}

void UITextView::setTextColor(UIColorPtr color) {
    label_->setTextColor(std::move(color));
}

void UITextView::setTextAlignment(NSTextAlignment alignment) {
    label_->setTextAlignment(alignment);
}

void UITextView::setEditable(bool editable) {
    editable_ = editable;
    if (!editable) resignFirstResponder();
}

void UITextView::setTextContainerInset(const UIEdgeInsets& inset) {
    inset_ = inset;
    setNeedsLayout();
}

void UITextView::layoutSubviews() {
    // The text starts at the top; whatever does not fit is cut at the bottom edge.
    const CGRect area = UIEdgeInsetsInsetRect(bounds(), inset_);
    const CGSize fit = label_->sizeThatFits({std::max(0.0, area.size.width), 0});
    // For a 100 by 50 view with insets of 8, 5, 8 and 5 the area is 90 by 34, so a fit height of
    // 60 becomes 34; a view 10 high gives 0, not -6.
    label_->setFrame(
        {area.origin,
         {std::max(0.0, area.size.width), std::min(fit.height, std::max(0.0, area.size.height))}});
}

bool UITextView::becomeFirstResponder() {
    if (isFirstResponder()) return true;
    if (!canBecomeFirstResponder()) return false;
    // Holds a strong reference so that a delegate dropping the last owner cannot destroy the view
    // before this method finishes.
    auto self = weak_from_this().lock();
    if (auto d = delegate.lock(); d && !d->textViewShouldBeginEditing(*this)) return false;
    if (!UIResponder::becomeFirstResponder()) return false;
    caret_ = utf16Length(text_);
    if (auto d = delegate.lock()) d->textViewDidBeginEditing(*this);
    NSNotificationCenter::defaultCenter().postNotificationName(UITextViewTextDidBeginEditingNotification,
                                                               this);
    return true;
}

bool UITextView::resignFirstResponder() {
    if (!isFirstResponder()) return true;
    auto self = weak_from_this().lock();
    if (auto d = delegate.lock(); d && !d->textViewShouldEndEditing(*this)) return false;
    if (!UIResponder::resignFirstResponder()) return false;
    if (auto d = delegate.lock()) d->textViewDidEndEditing(*this);
    NSNotificationCenter::defaultCenter().postNotificationName(UITextViewTextDidEndEditingNotification, this);
    return true;
}

void UITextView::replace(NSRange range, const std::string& replacement) {
    const auto offsets = utf16ToUTF8Offsets(text_);
    const NSUInteger length = offsets.size() - 1;
    // The location is clamped first so that the unsigned subtraction below cannot wrap; 10 in a
    // text of 3 units becomes 3, leaving a length of 0.
    range.location = std::min(range.location, length);
    range.length = std::min(range.length, length - range.location);
    auto self = weak_from_this().lock();
    if (auto d = delegate.lock(); d && !d->textViewShouldChangeTextInRange(*this, range, replacement)) return;
    // Units are mapped to byte offsets: in "aéb" these are 0, 1, 3 and 4, so replacing {1, 1} with
    // "xy" gives "axyb" and puts caret_ at 3.
    text_ = text_.substr(0, offsets[range.location]) + replacement +
            text_.substr(offsets[range.location + range.length]);
    caret_ = range.location + utf16Length(replacement);
    label_->setText(text_);
    setNeedsLayout();
    if (auto d = delegate.lock()) d->textViewDidChange(*this);
    NSNotificationCenter::defaultCenter().postNotificationName(UITextViewTextDidChangeNotification, this);
}

void UITextView::insertText(const std::string& text) {
    if (isFirstResponder()) replace({caret_, 0}, UIKeyInputValidText(text));
}

void UITextView::deleteBackward() {
    if (!isFirstResponder() || caret_ == 0) return;
    // One character may span several units, so the length is measured: from 4 back to 2 it is 2.
    const NSUInteger start = UIKeyInputMovePosition(text_, caret_, -1);
    replace({start, caret_ - start}, "");
}

void UITextView::moveInsertionPoint(long characters) {
    caret_ = UIKeyInputMovePosition(text_, caret_, characters);
}

void UITextView::touchesEnded(const UITouchSet&, UIEvent*) {
    if (editable_) becomeFirstResponder();
}
