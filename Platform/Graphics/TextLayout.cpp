/*
 * Turns a text, its base style and its spans into a Pango layout and either measures it or draws
 * it with Cairo. Both ways go through build, which also decides how many of the layout's lines are
 * to show; measure and draw walk the lines from the top and stop at that count, so the size
 * reported and the lines painted agree. Measuring uses a Pango context of its own per thread,
 * drawing another that is matched to the current Cairo context first. Lengths are points outside
 * and Pango units (PANGO_SCALE to a point) inside.
 */
#include "Graphics/TextLayout.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Graphics/PangoSupport.hpp"

// Walks the characters by their lead bytes, adding one entry per UTF-16 unit and a last one for
// the end. "aé😀" takes 1, 2 and 4 bytes and gives 0, 1, 3, 3, 7: the emoji's two units share
// offset 3.
std::vector<std::size_t> utf16ToUTF8Offsets(const std::string& text) {
    std::vector<std::size_t> offsets;
    offsets.reserve(text.size() + 1);
    std::size_t i = 0;
    while (i < text.size()) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        std::size_t len = 1;
        if (c >= 0xF0 && c < 0xF8)
            len = 4;
        else if (c >= 0xE0)
            len = 3;
        else if (c >= 0xC0)
            len = 2;
        // A character cut short at the end of the text must not carry i past it.
        len = std::min(len, text.size() - i);
        offsets.push_back(i);
        if (len == 4) offsets.push_back(i);  // a character outside the BMP is two UTF-16 units
        i += len;
    }
    offsets.push_back(text.size());
    return offsets;
}

// Owns one reference to the layout. The layout may hold more lines than are to show, so whoever
// walks it has to stop at lines.
struct TextLayout::Built {
    PangoLayout* layout = nullptr;
    long lines = 0;  // lines to show
    ~Built() {
        if (layout) g_object_unref(layout);
    }
    Built() = default;
    // The source gives up its pointer, or both destructors would release the same reference.
    Built(Built&& o) noexcept : layout(o.layout), lines(o.lines) { o.layout = nullptr; }
};

namespace {

bool truncates(NSLineBreakMode mode) {
    return mode == NSLineBreakMode::ByTruncatingHead || mode == NSLineBreakMode::ByTruncatingTail ||
           mode == NSLineBreakMode::ByTruncatingMiddle;
}

// Callers pass zero or a negative number for "no limit"; infinity, NaN and huge values count as
// the same, so they are never converted to Pango's integer units.
bool unlimited(CGFloat v) {
    return v <= 0 || !std::isfinite(v) || v >= 1e7;
}

// Pango's colours have 16 bits a channel: 0.5 becomes 32768, and values outside 0 to 1 are clamped
// before they could wrap.
guint16 channel(CGFloat v) {
    return guint16(std::lround(std::clamp(v, 0.0, 1.0) * 65535));
}

PangoContext* drawingPangoContext(cairo_t* cr) {
    struct Holder {
        PangoContext* context = nullptr;
        ~Holder() {
            if (context) g_object_unref(context);
        }
    };
    thread_local Holder holder;
    if (!holder.context) {
        holder.context = pango_cairo_create_context(cr);
        configurePangoContext(holder.context);
    }
    // The context outlives the cairo_t it was created from, so each use has to bring it in line
    // with the current one's transformation and target. The caller borrows the pointer and must
    // not release it.
    pango_cairo_update_context(cr, holder.context);
    return holder.context;
}

UIFontPtr defaultFont() {
    static const UIFontPtr font = UIFont::systemFontOfSize(17);
    return font;
}

}  // namespace

TextLayout::TextLayout(std::string text, TextStyle style, std::vector<TextSpan> spans)
    : text_(std::move(text)), style_(std::move(style)), spans_(std::move(spans)) {
    // build uses the font without checking it, so it must be set here.
    if (!style_.font) style_.font = defaultFont();
}

TextLayout::Built TextLayout::build(PangoContext* context, CGFloat width, CGFloat height) const {
    Built b;
    b.layout = pango_layout_new(context);
    PangoLayout* layout = b.layout;
    pango_layout_set_text(layout, text_.c_str(), int(text_.size()));
    pango_layout_set_font_description(layout, style_.font->pangoDescription());
    pango_layout_set_spacing(layout, int(std::lround(style_.lineSpacing * PANGO_SCALE)));

    if (!spans_.empty()) {
        const auto offsets = utf16ToUTF8Offsets(text_);
        const std::size_t units = offsets.size() - 1;
        PangoAttrList* attrs = pango_attr_list_new();
        for (const auto& span : spans_) {
            if (span.location >= units) continue;
            // Capping the length first keeps the addition from overflowing when a span's length is
            // a huge "to the end" value.
            const std::size_t end = std::min(units, span.location + std::min(span.length, units));
            const guint start = guint(offsets[span.location]), stop = guint(offsets[end]);
            // A span over just the first half of a surrogate pair is empty in bytes and is
            // dropped: in "aé😀", location 2 with length 1 runs from 3 to 3. One over the second
            // half runs from 3 to 7 and covers the whole character.
            if (start >= stop) continue;
            auto add = [&](PangoAttribute* a) {
                a->start_index = start;
                a->end_index = stop;
                // The list takes ownership of the attribute, so it is not freed here.
                pango_attr_list_insert(attrs, a);
            };
            if (span.font) add(pango_attr_font_desc_new(span.font->pangoDescription()));
            if (span.color) {
                add(pango_attr_foreground_new(channel(span.color->red), channel(span.color->green),
                                              channel(span.color->blue)));
                // Pango treats an alpha of 0 as "unset"; 1 of 65535 is invisible all the same.
                add(pango_attr_foreground_alpha_new(std::max<guint16>(1, channel(span.color->alpha))));
            }
            if (span.backgroundColor) {
                add(pango_attr_background_new(channel(span.backgroundColor->red),
                                              channel(span.backgroundColor->green),
                                              channel(span.backgroundColor->blue)));
                add(pango_attr_background_alpha_new(
                    std::max<guint16>(1, channel(span.backgroundColor->alpha))));
            }
            if (span.kern) add(pango_attr_letter_spacing_new(int(std::lround(*span.kern * PANGO_SCALE))));
            if (span.underline) add(pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
            if (span.strikethrough) add(pango_attr_strikethrough_new(TRUE));
        }
        pango_layout_set_attributes(layout, attrs);
        // The layout keeps its own reference to the list.
        pango_attr_list_unref(attrs);
    }

    const NSLineBreakMode mode = style_.lineBreakMode;
    const long maxLines = std::max(0L, style_.numberOfLines);
    const bool oneLine = maxLines == 1;
    // Without a width nothing wraps or is shortened, and lines end just where the text itself
    // breaks them.
    if (!unlimited(width)) {
        pango_layout_set_width(layout, int(std::lround(width * PANGO_SCALE)));
        pango_layout_set_wrap(
            layout, mode == NSLineBreakMode::ByCharWrapping ? PANGO_WRAP_CHAR : PANGO_WRAP_WORD_CHAR);
        if (truncates(mode)) {
            pango_layout_set_ellipsize(layout,
                                       mode == NSLineBreakMode::ByTruncatingHead     ? PANGO_ELLIPSIZE_START
                                       : mode == NSLineBreakMode::ByTruncatingMiddle ? PANGO_ELLIPSIZE_MIDDLE
                                                                                     : PANGO_ELLIPSIZE_END);
            // A negative height is a number of lines, a positive one a distance in Pango units.
            // The number counts for each paragraph, so a text with line breaks can still come out
            // longer; the cap on b.lines below holds for the whole text.
            if (maxLines > 0)
                pango_layout_set_height(layout, -int(maxLines));
            else if (!unlimited(height))
                pango_layout_set_height(layout, int(std::lround(height * PANGO_SCALE)));
            else
                pango_layout_set_height(layout, G_MAXINT);  // Pango's default of -1 would mean one line
        } else if (oneLine && mode == NSLineBreakMode::ByClipping) {
            pango_layout_set_width(layout, -1);  // one line, cut off by the bounds
        }
    }
    switch (style_.alignment) {
        case NSTextAlignment::Center:
            pango_layout_set_alignment(layout, PANGO_ALIGN_CENTER);
            break;
        case NSTextAlignment::Right:
            pango_layout_set_alignment(layout, PANGO_ALIGN_RIGHT);
            break;
        case NSTextAlignment::Justified:
            pango_layout_set_justify(layout, TRUE);
            break;
        default:
            break;
    }
    const long total = pango_layout_get_line_count(layout);
    b.lines = maxLines > 0 ? std::min(total, maxLines) : total;
    if (maxLines == 0 && !truncates(mode) && !unlimited(height)) {
        // Without truncation the lines that fit the height show (at least one).
        PangoLayoutIter* it = pango_layout_get_iter(layout);
        long fit = 0;
        do {
            PangoRectangle logical;
            pango_layout_iter_get_line_extents(it, nullptr, &logical);
            if (fit > 0 && double(logical.y + logical.height) / PANGO_SCALE > height + 0.01) break;
            ++fit;
        } while (pango_layout_iter_next_line(it));
        pango_layout_iter_free(it);
        b.lines = std::min(b.lines, fit);
    }
    return b;
}

// The width is that of the widest shown line, the height the bottom edge of the last one; lines
// past b.lines add to neither.
CGSize TextLayout::measure(const Built& b, CGFloat width) {
    PangoLayoutIter* it = pango_layout_get_iter(b.layout);
    double maxWidth = 0, bottom = 0;
    long index = 0;
    do {
        if (index >= b.lines) break;
        PangoRectangle logical;
        pango_layout_iter_get_line_extents(it, nullptr, &logical);
        PangoLayoutLine* line = pango_layout_iter_get_line_readonly(it);
        PangoRectangle lineLogical;
        pango_layout_line_get_extents(line, nullptr, &lineLogical);
        maxWidth = std::max(maxWidth, double(lineLogical.width) / PANGO_SCALE);
        bottom = double(logical.y + logical.height) / PANGO_SCALE;
        ++index;
    } while (pango_layout_iter_next_line(it));
    pango_layout_iter_free(it);
    // A single clipped line is laid out without a width and may be wider than the limit, but the
    // size reported stays within it.
    if (!unlimited(width)) maxWidth = std::min(maxWidth, width);
    return {maxWidth, bottom};
}

CGSize TextLayout::sizeThatFits(CGSize size) const {
    if (text_.empty()) return {0, 0};
    return measure(build(measuringPangoContext(), size.width, size.height), size.width);
}

long TextLayout::lineCountForWidth(CGFloat width) const {
    if (text_.empty()) return 0;
    TextLayout unlimitedCopy(text_, style_, spans_);
    // No line limit, no truncation and, through the zero height passed below, no height limit:
    // build then returns the full count. Truncation would merge the overflowing lines into one.
    unlimitedCopy.style_.numberOfLines = 0;
    unlimitedCopy.style_.lineBreakMode = NSLineBreakMode::ByWordWrapping;
    Built b = unlimitedCopy.build(measuringPangoContext(), width, 0);
    return b.lines;
}

void TextLayout::drawInRect(CGContext& context, const CGRect& rect) const {
    if (text_.empty()) return;
    draw(context, build(drawingPangoContext(context.cairo()), rect.size.width, rect.size.height), rect);
}

CGSize TextLayout::drawCenteredInRect(CGContext& context, const CGRect& rect) const {
    if (text_.empty()) return {0, 0};
    // One layout measures and draws: the lines that fit rect are the lines that fit their own height.
    const Built b = build(drawingPangoContext(context.cairo()), rect.size.width, rect.size.height);
    const CGSize size = measure(b, rect.size.width);
    // Text 20 points tall in a rect of 44 starts 12 points down. Text taller than the rect gets a
    // negative offset and sticks out equally above and below.
    const CGFloat y = rect.origin.y + (rect.size.height - size.height) / 2;
    draw(context, b, {{rect.origin.x, y}, {rect.size.width, size.height}});
    return size;
}

void TextLayout::draw(CGContext& context, const Built& b, const CGRect& rect) const {
    const bool noWidth = pango_layout_get_width(b.layout) < 0;
    double alignShift = 0;
    if (noWidth && !unlimited(rect.size.width)) {
        // A layout without a width aligns nothing itself: place its widest line in the rect.
        PangoRectangle logical;
        pango_layout_get_extents(b.layout, nullptr, &logical);
        // A rect of 100 and a line of 60 leave 40: centred text moves by 20, right-aligned text by
        // 40. For text wider than the rect this is negative, so centred text is cut at both ends
        // and right-aligned text at its start.
        const double free = rect.size.width - double(logical.width) / PANGO_SCALE;
        if (style_.alignment == NSTextAlignment::Center)
            alignShift = free / 2;
        else if (style_.alignment == NSTextAlignment::Right)
            alignShift = free;
    }
    auto drawLines = [&] {
        cairo_t* cr = context.cairo();  // a shadow group draws into a context of its own
        cairo_save(cr);
        const CGColor& c = style_.color;
        // This is the base colour; spans with a colour of their own override it for their glyphs.
        cairo_set_source_rgba(cr, c.red, c.green, c.blue, c.alpha * context.alpha());
        PangoLayoutIter* it = pango_layout_get_iter(b.layout);
        long index = 0;
        do {
            if (index >= b.lines) break;
            PangoRectangle logical;
            pango_layout_iter_get_line_extents(it, nullptr, &logical);
            const double baseline = double(pango_layout_iter_get_baseline(it)) / PANGO_SCALE;
            // Pango draws a line from the left end of its baseline, not from its top. logical.x
            // holds the shift from Pango's own alignment and alignShift the one worked out above;
            // at most one of them places a single line.
            cairo_move_to(cr, rect.origin.x + alignShift + double(logical.x) / PANGO_SCALE,
                          rect.origin.y + baseline);
            pango_cairo_show_layout_line(cr, pango_layout_iter_get_line_readonly(it));
            ++index;
        } while (pango_layout_iter_next_line(it));
        pango_layout_iter_free(it);
        cairo_restore(cr);
    };
    if (style_.shadow && style_.shadow->color.alpha > 0) {
        // The shadow is set inside a saved state so that it does not stay on for later drawing.
        context.saveGState();
        context.setShadow(style_.shadow->offset, style_.shadow->blurRadius, style_.shadow->color);
        context.withShadow(drawLines);
        context.restoreGState();
    } else {
        drawLines();
    }
}
