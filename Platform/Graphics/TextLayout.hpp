#pragma once
// Text measurement and drawing with Pango: a text with a base font and colour, ranges of other
// attributes counted in UTF-16 units (as the platform's attributed strings count), alignment, line
// breaking and truncation, a line limit, line spacing and a shadow. Labels, buttons and text fields
// draw through it.

#include <optional>
#include <string>
#include <vector>

#include "Foundation/CGGeometry.hpp"
#include "Graphics/CGContext.hpp"
#include "Graphics/UIFont.hpp"

typedef struct _PangoContext PangoContext;

enum class NSTextAlignment : long { Left = 0, Center = 1, Right = 2, Justified = 3, Natural = 4 };
enum class NSLineBreakMode : long {
    ByWordWrapping = 0,
    ByCharWrapping,
    ByClipping,
    ByTruncatingHead,
    ByTruncatingTail,
    ByTruncatingMiddle,
};

struct TextShadow {
    CGSize offset{0, -3};
    CGFloat blurRadius = 0;
    CGColor color{0, 0, 0, 1.0 / 3};
};

// Attributes over the UTF-16 units [location, location + length).
struct TextSpan {
    std::size_t location = 0, length = 0;
    UIFontPtr font;
    std::optional<CGColor> color;
    std::optional<CGColor> backgroundColor;
    std::optional<CGFloat> kern;
    bool underline = false;
    bool strikethrough = false;
};

struct TextStyle {
    UIFontPtr font;  // null: the system font at 17 points
    CGColor color{0, 0, 0, 1};
    NSTextAlignment alignment = NSTextAlignment::Natural;
    NSLineBreakMode lineBreakMode = NSLineBreakMode::ByTruncatingTail;
    long numberOfLines = 1;  // 0: as many as fit
    CGFloat lineSpacing = 0;
    std::optional<TextShadow> shadow;
};

class TextLayout {
public:
    TextLayout(std::string text, TextStyle style, std::vector<TextSpan> spans = {});

    const std::string& text() const { return text_; }
    const TextStyle& style() const { return style_; }
    TextLayout withNumberOfLines(long lines) const {
        TextLayout copy(*this);
        copy.style_.numberOfLines = lines;
        return copy;
    }

    // The size of the laid-out text: lines broken at width (0 or less: no limit), at most
    // numberOfLines of them, and no taller than height when height is positive (and the line break
    // mode truncates). Fractional points; an empty text measures zero.
    CGSize sizeThatFits(CGSize size) const;
    // How many lines the text takes at a width, before the line limit.
    long lineCountForWidth(CGFloat width) const;
    // Draws the text from rect's top left, broken and aligned within rect's width, limited as
    // sizeThatFits(rect.size) measures it.
    void drawInRect(CGContext& context, const CGRect& rect) const;
    // Measures the text as sizeThatFits(rect.size) does and draws it centred vertically in rect, from
    // one layout (what a label does every time it draws); returns the measured size.
    CGSize drawCenteredInRect(CGContext& context, const CGRect& rect) const;

private:
    struct Built;
    Built build(PangoContext* context, CGFloat width, CGFloat height) const;
    static CGSize measure(const Built& b, CGFloat width);
    void draw(CGContext& context, const Built& b, const CGRect& rect) const;

    std::string text_;
    TextStyle style_;
    std::vector<TextSpan> spans_;
};

// Byte offsets in a UTF-8 text of each UTF-16 unit boundary (size: UTF-16 length + 1). A unit
// inside a surrogate pair maps to the start of its character.
std::vector<std::size_t> utf16ToUTF8Offsets(const std::string& text);
