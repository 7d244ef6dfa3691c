#pragma once
// UITextView: an editable block of text over several lines (the feedback form's), focused by a tap or
// becomeFirstResponder, with a delegate asked before changes (ranges in UTF-16 units) and told after
// them, and the text-did-change notification. Long texts are cut at the bottom; it does not scroll.

#include <memory>
#include <string>

#include "UIKit/NSAttributedString.hpp"
#include "UIKit/UIKeyInput.hpp"
#include "UIKit/UILabel.hpp"
#include "UIKit/UITextInputTraits.hpp"
#include "UIKit/UIView.hpp"

class UITextView;
using UITextViewPtr = std::shared_ptr<UITextView>;

inline const std::string UITextViewTextDidBeginEditingNotification =
    "UITextViewTextDidBeginEditingNotification";
inline const std::string UITextViewTextDidChangeNotification = "UITextViewTextDidChangeNotification";
inline const std::string UITextViewTextDidEndEditingNotification = "UITextViewTextDidEndEditingNotification";

class UITextViewDelegate {
public:
    virtual ~UITextViewDelegate() = default;
    virtual bool textViewShouldBeginEditing(UITextView& textView) { return true; }
    virtual void textViewDidBeginEditing(UITextView& textView) {}
    virtual bool textViewShouldEndEditing(UITextView& textView) { return true; }
    virtual void textViewDidEndEditing(UITextView& textView) {}
    // textView:shouldChangeTextInRange:replacementText: (range in UTF-16 units of text()).
    virtual bool textViewShouldChangeTextInRange(UITextView& textView, NSRange range,
                                                 const std::string& replacementText) {
        return true;
    }
    virtual void textViewDidChange(UITextView& textView) {}
};

class UITextView : public UIView, public UIKeyInput {
public:
    explicit UITextView(const CGRect& frame = CGRectZero);
    ~UITextView() override;

    const std::string& text() const { return text_; }
    void setText(const std::string& text);
    UIFontPtr font() const { return label_->font(); }
    void setFont(UIFontPtr font);
    UIColorPtr textColor() const { return label_->textColor(); }
    void setTextColor(UIColorPtr color);
    NSTextAlignment textAlignment() const { return label_->textAlignment(); }
    void setTextAlignment(NSTextAlignment alignment);
    bool isEditable() const { return editable_; }
    void setEditable(bool editable);
    bool selectable = true;
    // Space around the text; the platform's default leaves 8 points above and below and 5 at the sides.
    UIEdgeInsets textContainerInset() const { return inset_; }
    void setTextContainerInset(const UIEdgeInsets& inset);

    UIReturnKeyType returnKeyType = UIReturnKeyType::Default;
    UIKeyboardType keyboardType = UIKeyboardType::Default;
    std::weak_ptr<UITextViewDelegate> delegate;

    bool isEditing() const { return isFirstResponder(); }

    bool canBecomeFirstResponder() const override { return editable_ && window(); }
    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;

    bool hasText() const override { return !text_.empty(); }
    void insertText(const std::string& text) override;
    void deleteBackward() override;
    void moveInsertionPoint(long characters) override;

    void touchesBegan(const UITouchSet& touches, UIEvent* event) override {}
    void touchesMoved(const UITouchSet& touches, UIEvent* event) override {}
    void touchesEnded(const UITouchSet& touches, UIEvent* event) override;
    void touchesCancelled(const UITouchSet& touches, UIEvent* event) override {}
    void layoutSubviews() override;
    std::string displayedText() const override { return text_; }

private:
    void replace(NSRange range, const std::string& replacement);

    std::string text_;
    bool editable_ = true;
    UIEdgeInsets inset_{8, 5, 8, 5};
    NSUInteger caret_ = 0;
    UILabelPtr label_;
};
