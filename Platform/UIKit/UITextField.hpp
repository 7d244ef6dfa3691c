#pragma once
// UITextField: a one-line editable text. It takes the keyboard while it is the first responder (a tap
// or becomeFirstResponder), asks its delegate before beginning, changing (ranges in UTF-16 units),
// clearing, returning and ending, and reports changes as the editing-changed control event and the
// text-did-change notification. A placeholder shows while the text is empty; a clear button, left
// and right views show by their modes.

#include <memory>
#include <string>

#include "UIKit/NSAttributedString.hpp"
#include "UIKit/UIButton.hpp"
#include "UIKit/UIControl.hpp"
#include "UIKit/UIKeyInput.hpp"
#include "UIKit/UILabel.hpp"
#include "UIKit/UITextInputTraits.hpp"

class UITextField;
using UITextFieldPtr = std::shared_ptr<UITextField>;

inline const std::string UITextFieldTextDidBeginEditingNotification =
    "UITextFieldTextDidBeginEditingNotification";
inline const std::string UITextFieldTextDidChangeNotification = "UITextFieldTextDidChangeNotification";
inline const std::string UITextFieldTextDidEndEditingNotification =
    "UITextFieldTextDidEndEditingNotification";

enum class UITextBorderStyle { None, Line, Bezel, RoundedRect };
enum class UITextFieldViewMode { Never, WhileEditing, UnlessEditing, Always };

class UITextFieldDelegate {
public:
    virtual ~UITextFieldDelegate() = default;
    virtual bool textFieldShouldBeginEditing(UITextField& textField) { return true; }
    virtual void textFieldDidBeginEditing(UITextField& textField) {}
    virtual bool textFieldShouldEndEditing(UITextField& textField) { return true; }
    virtual void textFieldDidEndEditing(UITextField& textField) {}
    // textField:shouldChangeCharactersInRange:replacementString: (range in UTF-16 units of text()).
    virtual bool textFieldShouldChangeCharactersInRange(UITextField& textField, NSRange range,
                                                        const std::string& replacementString) {
        return true;
    }
    virtual bool textFieldShouldClear(UITextField& textField) { return true; }
    virtual bool textFieldShouldReturn(UITextField& textField) { return true; }
};

class UITextField : public UIControl, public UIKeyInput {
public:
    explicit UITextField(const CGRect& frame = CGRectZero);
    ~UITextField() override;

    const std::string& text() const { return text_; }
    // Programmatic changes move the insertion point to the end and notify nobody.
    void setText(const std::string& text);
    const std::string& placeholder() const { return placeholder_; }
    void setPlaceholder(const std::string& placeholder);
    NSAttributedStringPtr attributedPlaceholder() const { return attributedPlaceholder_; }
    void setAttributedPlaceholder(NSAttributedStringPtr placeholder);
    // The placeholder label's own colour and font (the key paths "_placeholderLabel.textColor" and
    // "_placeholderLabel.font" of systems before 13): they style a plain placeholder; null keeps the
    // default grey and the field's font.
    UIColorPtr placeholderLabelTextColor() const { return placeholderLabelColor_; }
    void setPlaceholderLabelTextColor(UIColorPtr color);
    UIFontPtr placeholderLabelFont() const { return placeholderLabelFont_; }
    void setPlaceholderLabelFont(UIFontPtr font);
    UIFontPtr font() const;
    void setFont(UIFontPtr font);
    UIColorPtr textColor() const { return textColor_; }
    void setTextColor(UIColorPtr color);
    NSTextAlignment textAlignment() const { return alignment_; }
    void setTextAlignment(NSTextAlignment alignment);
    UITextBorderStyle borderStyle() const { return borderStyle_; }
    void setBorderStyle(UITextBorderStyle style);

    UITextFieldViewMode clearButtonMode() const { return clearButtonMode_; }
    void setClearButtonMode(UITextFieldViewMode mode);
    const UIViewPtr& leftView() const { return leftView_; }
    void setLeftView(UIViewPtr view);
    UITextFieldViewMode leftViewMode() const { return leftViewMode_; }
    void setLeftViewMode(UITextFieldViewMode mode);
    const UIViewPtr& rightView() const { return rightView_; }
    void setRightView(UIViewPtr view);
    UITextFieldViewMode rightViewMode() const { return rightViewMode_; }
    void setRightViewMode(UITextFieldViewMode mode);

    UIReturnKeyType returnKeyType = UIReturnKeyType::Default;
    UIKeyboardType keyboardType = UIKeyboardType::Default;
    UITextAutocorrectionType autocorrectionType = UITextAutocorrectionType::Default;
    UITextAutocapitalizationType autocapitalizationType = UITextAutocapitalizationType::Sentences;
    bool enablesReturnKeyAutomatically = false;
    bool clearsOnBeginEditing = false;
    bool isSecureTextEntry() const { return secure_; }
    void setSecureTextEntry(bool secure);

    std::weak_ptr<UITextFieldDelegate> delegate;

    bool isEditing() const { return editing_; }
    // The insertion point, in UTF-16 units.
    NSUInteger insertionPoint() const { return caret_; }

    // The parts' places (the platform's override points).
    virtual CGRect textRectForBounds(const CGRect& bounds) const;
    virtual CGRect editingRectForBounds(const CGRect& bounds) const;
    virtual CGRect placeholderRectForBounds(const CGRect& bounds) const;
    virtual CGRect clearButtonRectForBounds(const CGRect& bounds) const;
    virtual CGRect leftViewRectForBounds(const CGRect& bounds) const;
    virtual CGRect rightViewRectForBounds(const CGRect& bounds) const;
    // The clear button (a subview, shown by clearButtonMode).
    const UIButtonPtr& clearButton() const { return clearButton_; }

    bool canBecomeFirstResponder() const override;
    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;

    // UIKeyInput: typing goes through the delegate; "\n" is the return key.
    bool hasText() const override { return !text_.empty(); }
    void insertText(const std::string& text) override;
    void deleteBackward() override;
    void moveInsertionPoint(long characters) override;

    void touchesEnded(const UITouchSet& touches, UIEvent* event) override;
    void layoutSubviews() override;
    CGSize sizeThatFits(const CGSize& size) const override;
    void tintColorDidChange() override;
    // The text (bullets when secure), else the placeholder.
    std::string displayedText() const override;

private:
    bool shows(UITextFieldViewMode mode, const UIViewPtr& view) const;
    bool showsClearButton() const;
    // Replaces a range of units after asking the delegate; true when it changed.
    bool replace(NSRange range, const std::string& replacement);
    void textChanged();
    void clearTapped();
    void updateDisplay();
    std::string shownText() const;

    std::string text_;
    std::string placeholder_;
    NSAttributedStringPtr attributedPlaceholder_;
    UIColorPtr placeholderLabelColor_;
    UIFontPtr placeholderLabelFont_;
    UIFontPtr font_;
    UIColorPtr textColor_;
    NSTextAlignment alignment_ = NSTextAlignment::Natural;
    UITextBorderStyle borderStyle_ = UITextBorderStyle::None;
    UITextFieldViewMode clearButtonMode_ = UITextFieldViewMode::Never;
    UITextFieldViewMode leftViewMode_ = UITextFieldViewMode::Never;
    UITextFieldViewMode rightViewMode_ = UITextFieldViewMode::Never;
    UIViewPtr leftView_, rightView_;
    bool secure_ = false;
    bool editing_ = false;
    NSUInteger caret_ = 0;
    UILabelPtr label_;
    UIButtonPtr clearButton_;
    UIViewPtr caretView_;
};
