#pragma once
// NSAttributedString: a text with attributes (font, colours, shadow, paragraph style, kerning,
// underline) over ranges counted in UTF-16 units, as the platform counts them.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Foundation/CGGeometry.hpp"
#include "Graphics/TextLayout.hpp"
#include "Graphics/UIFont.hpp"
#include "UIKit/UIColor.hpp"

struct NSRange {
    NSUInteger location = 0, length = 0;
    bool operator==(const NSRange&) const = default;
};
inline NSRange NSMakeRange(NSUInteger location, NSUInteger length) {
    return {location, length};
}

class NSShadow {
public:
    CGSize shadowOffset{0, -3};
    CGFloat shadowBlurRadius = 0;
    UIColorPtr shadowColor;  // nil: black at a third
};

class NSParagraphStyle {
public:
    NSTextAlignment alignment = NSTextAlignment::Natural;
    NSLineBreakMode lineBreakMode = NSLineBreakMode::ByWordWrapping;
    CGFloat lineSpacing = 0;
};

// The attributes of a range; an unset member is an absent attribute (NSFontAttributeName and so on).
struct NSAttributes {
    UIFontPtr font;
    UIColorPtr foregroundColor;
    UIColorPtr backgroundColor;
    std::optional<NSShadow> shadow;
    std::optional<NSParagraphStyle> paragraphStyle;
    std::optional<CGFloat> kern;
    std::optional<long> underlineStyle;      // NSUnderlineStyle; 0 is none
    std::optional<long> strikethroughStyle;  // 0 is none

    // These attributes with the set members of other laid over them.
    NSAttributes mergedWith(const NSAttributes& other) const;
    bool empty() const;
};

class NSAttributedString;
using NSAttributedStringPtr = std::shared_ptr<const NSAttributedString>;

class NSAttributedString {
public:
    struct Run {
        NSRange range;
        NSAttributes attributes;
    };

    NSAttributedString() = default;
    explicit NSAttributedString(std::string text, const NSAttributes& attributes = {});
    virtual ~NSAttributedString() = default;

    const std::string& string() const { return text_; }
    // In UTF-16 units.
    NSUInteger length() const { return length_; }
    // Consecutive runs covering the whole text, each with one set of attributes.
    const std::vector<Run>& runs() const { return runs_; }
    // The attributes at a unit (none past the end); effectiveRange receives the run's range.
    NSAttributes attributesAtIndex(NSUInteger index, NSRange* effectiveRange = nullptr) const;
    NSAttributedStringPtr attributedSubstringFromRange(NSRange range) const;

    // The text's spans and whole-text settings for drawing, over a base style (a label's font,
    // colour, alignment and line breaking, which attributes override).
    TextLayout layout(TextStyle base) const;

protected:
    // Splits runs so that a run starts at location; returns that run's index.
    std::size_t splitAt(NSUInteger location);
    void mergeRuns();
    NSRange clamp(NSRange range) const;

    std::string text_;
    NSUInteger length_ = 0;
    std::vector<Run> runs_;
};

class NSMutableAttributedString : public NSAttributedString {
public:
    using NSAttributedString::NSAttributedString;
    explicit NSMutableAttributedString(const NSAttributedString& other) : NSAttributedString(other) {}

    // Ranges past the end are cut to the text.
    void addAttributes(const NSAttributes& attributes, NSRange range);
    void setAttributes(const NSAttributes& attributes, NSRange range);
    void appendAttributedString(const NSAttributedString& other);
    void replaceCharactersInRange(NSRange range, const std::string& text);
};
