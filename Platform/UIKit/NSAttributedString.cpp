/*
 * Stores attributes as ordered runs that cover the text without gaps or overlaps, counted in
 * UTF-16 units although the text is a std::string. Attribute edits clamp their range, split the
 * runs at its ends, change those between and merge equal neighbours, while a text replacement
 * rebuilds the list. text_, length_ and runs_ must change together, since lookups, substrings and
 * layout rely on their agreement. For drawing, each run becomes a span, and whole-text settings
 * move into the base style.
 */
#include "UIKit/NSAttributedString.hpp"

#include <algorithm>

#include "Foundation/NSStringUtils.hpp"

namespace {
// Equal pointers, two nulls included, match at once; a null never matches a colour; otherwise the
// values decide.
bool sameColor(const UIColorPtr& a, const UIColorPtr& b) {
    return a == b || (a && b && a->isEqual(*b));
}
bool sameFont(const UIFontPtr& a, const UIFontPtr& b) {
    return a == b || (a && b && a->isEqual(*b));
}

// Must compare every member of NSAttributes: with one left out, mergeRuns would join runs that
// differ in it and lose the second run's value.
bool sameAttributes(const NSAttributes& a, const NSAttributes& b) {
    auto sameShadow = [](const std::optional<NSShadow>& x, const std::optional<NSShadow>& y) {
        if (!x || !y) return !x && !y;
        return x->shadowOffset == y->shadowOffset && x->shadowBlurRadius == y->shadowBlurRadius &&
               sameColor(x->shadowColor, y->shadowColor);
    };
    auto sameParagraph = [](const std::optional<NSParagraphStyle>& x,
                            const std::optional<NSParagraphStyle>& y) {
        if (!x || !y) return !x && !y;
        return x->alignment == y->alignment && x->lineBreakMode == y->lineBreakMode &&
               x->lineSpacing == y->lineSpacing;
    };
    return sameFont(a.font, b.font) && sameColor(a.foregroundColor, b.foregroundColor) &&
           sameColor(a.backgroundColor, b.backgroundColor) && sameShadow(a.shadow, b.shadow) &&
           sameParagraph(a.paragraphStyle, b.paragraphStyle) && a.kern == b.kern &&
           a.underlineStyle == b.underlineStyle && a.strikethroughStyle == b.strikethroughStyle;
}
}  // namespace

// Unset members of o leave the old value, so merging cannot remove an attribute; setAttributes
// can. The test is for presence, so an underlineStyle of 0 counts as set and switches off an
// underline of 1.
NSAttributes NSAttributes::mergedWith(const NSAttributes& o) const {
    NSAttributes r = *this;
    if (o.font) r.font = o.font;
    if (o.foregroundColor) r.foregroundColor = o.foregroundColor;
    if (o.backgroundColor) r.backgroundColor = o.backgroundColor;
    if (o.shadow) r.shadow = o.shadow;
    if (o.paragraphStyle) r.paragraphStyle = o.paragraphStyle;
    if (o.kern) r.kern = o.kern;
    if (o.underlineStyle) r.underlineStyle = o.underlineStyle;
    if (o.strikethroughStyle) r.strikethroughStyle = o.strikethroughStyle;
    return r;
}

// An attribute set to 0 is still present, so such a set is not empty.
bool NSAttributes::empty() const {
    return sameAttributes(*this, NSAttributes{});
}

// length_ is computed from text_, not from the moved parameter, which relies on text_ being
// declared first. An empty text gets no run, so its attributes are dropped.
NSAttributedString::NSAttributedString(std::string text, const NSAttributes& attributes)
    : text_(std::move(text)), length_(utf16Length(text_)) {
    if (length_ > 0) runs_.push_back({{0, length_}, attributes});
}

// Compares with the room left instead of adding location and length, which could overflow: in a
// text of 5, {3, huge} becomes {3, 2} and {9, 1} becomes {5, 0}.
NSRange NSAttributedString::clamp(NSRange range) const {
    const NSUInteger location = std::min(range.location, length_);
    return {location, std::min(range.length, length_ - location)};
}

// Edits leave equal neighbours merged, so the effective range is the longest stretch around index
// with the same attributes.
NSAttributes NSAttributedString::attributesAtIndex(NSUInteger index, NSRange* effectiveRange) const {
    for (const auto& run : runs_) {
        if (index >= run.range.location && index < run.range.location + run.range.length) {
            if (effectiveRange) *effectiveRange = run.range;
            return run.attributes;
        }
    }
    if (effectiveRange) *effectiveRange = {length_, 0};
    return {};
}

NSAttributedStringPtr NSAttributedString::attributedSubstringFromRange(NSRange range) const {
    range = clamp(range);
    auto out = std::make_shared<NSMutableAttributedString>(
        substringWithUTF16Range(text_, range.location, range.length));
    for (const auto& run : runs_) {
        // Each run is cut to the range and shifted to the new start: for range {3, 4}, a run {5,
        // 10} covers 5 to 7 and becomes {2, 2}.
        const NSUInteger start = std::max(run.range.location, range.location);
        const NSUInteger end = std::min(run.range.location + run.range.length, range.location + range.length);
        if (start < end) out->setAttributes(run.attributes, {start - range.location, end - start});
    }
    return out;
}

// Splitting {0, 10} at 4 gives {0, 4} and {4, 6} and returns 1. A location at the end returns the
// number of runs, which callers use as an exclusive bound. Callers must merge afterwards.
std::size_t NSAttributedString::splitAt(NSUInteger location) {
    for (std::size_t i = 0; i < runs_.size(); ++i) {
        Run& run = runs_[i];
        if (run.range.location == location) return i;
        if (location > run.range.location && location < run.range.location + run.range.length) {
            // The tail is copied before the run is shortened, and run is not used after the
            // insert, which may move the storage.
            Run tail{{location, run.range.location + run.range.length - location}, run.attributes};
            run.range.length = location - run.range.location;
            runs_.insert(runs_.begin() + long(i) + 1, tail);
            return i + 1;
        }
    }
    return runs_.size();
}

// Compares each run with the last one kept, so the runs must already be in order and adjacent.
void NSAttributedString::mergeRuns() {
    std::vector<Run> merged;
    for (auto& run : runs_) {
        if (run.range.length == 0) continue;
        if (!merged.empty() && sameAttributes(merged.back().attributes, run.attributes))
            merged.back().range.length += run.range.length;
        else
            merged.push_back(run);
    }
    runs_ = std::move(merged);
}

TextLayout NSAttributedString::layout(TextStyle base) const {
    std::vector<TextSpan> spans;
    bool paragraphTaken = false, shadowTaken = false;
    for (const auto& run : runs_) {
        const NSAttributes& a = run.attributes;
        TextSpan span;
        span.location = run.range.location;
        span.length = run.range.length;
        span.font = a.font;
        if (a.foregroundColor) span.color = a.foregroundColor->cgColor();
        if (a.backgroundColor) span.backgroundColor = a.backgroundColor->cgColor();
        span.kern = a.kern;
        // Any nonzero style becomes the same flag; the kind of line is not passed on.
        span.underline = a.underlineStyle.value_or(0) != 0;
        span.strikethrough = a.strikethroughStyle.value_or(0) != 0;
        spans.push_back(span);
        // Paragraph settings and the shadow apply to the whole text here: the first run that has
        // them decides (the application gives them to whole texts).
        if (a.paragraphStyle && !paragraphTaken) {
            // The style replaces all three settings together, defaults included: one that sets
            // just a line spacing also turns a centred base into natural alignment.
            paragraphTaken = true;
            base.alignment = a.paragraphStyle->alignment;
            base.lineSpacing = a.paragraphStyle->lineSpacing;
            base.lineBreakMode = a.paragraphStyle->lineBreakMode;
        }
        if (a.shadow && !shadowTaken) {
            shadowTaken = true;
            const NSShadow& s = *a.shadow;
            base.shadow = TextShadow{s.shadowOffset, s.shadowBlurRadius,
                                     s.shadowColor ? s.shadowColor->cgColor() : CGColor{0, 0, 0, 1.0 / 3}};
        }
    }
    return TextLayout(text_, std::move(base), std::move(spans));
}

void NSMutableAttributedString::addAttributes(const NSAttributes& attributes, NSRange range) {
    range = clamp(range);
    if (range.length == 0) return;
    // The start is split first: the second split inserts behind it, so first stays valid. Range
    // {2, 3} in a single run of 10 gives runs at 0, 2 and 5, with first 1 and last 2.
    const std::size_t first = splitAt(range.location);
    const std::size_t last = splitAt(range.location + range.length);
    for (std::size_t i = first; i < last; ++i)
        runs_[i].attributes = runs_[i].attributes.mergedWith(attributes);
    mergeRuns();
}

void NSMutableAttributedString::setAttributes(const NSAttributes& attributes, NSRange range) {
    range = clamp(range);
    if (range.length == 0) return;
    const std::size_t first = splitAt(range.location);
    const std::size_t last = splitAt(range.location + range.length);
    // Replaces instead of merging, so empty attributes clear the range.
    for (std::size_t i = first; i < last; ++i) runs_[i].attributes = attributes;
    mergeRuns();
}

void NSMutableAttributedString::appendAttributedString(const NSAttributedString& other) {
    // Taken before length_ grows, as it shifts the added runs: {0, 4} appended to a text of 6
    // becomes {6, 4}.
    const NSUInteger offset = length_;
    text_ += other.string();
    length_ += other.length();
    for (auto run : other.runs()) {
        run.range.location += offset;
        runs_.push_back(run);
    }
    mergeRuns();
}

// The inherited attributes are looked up before anything changes. An insertion at 0 takes those of
// the first unit, and an empty text gives none.
void NSMutableAttributedString::replaceCharactersInRange(NSRange range, const std::string& text) {
    range = clamp(range);
    // The new text takes the attributes of the first replaced unit (or of the one before).
    NSAttributes attributes =
        attributesAtIndex(range.length > 0 ? range.location : (range.location ? range.location - 1 : 0));
    const std::string before = substringWithUTF16Range(text_, 0, range.location);
    const std::string after = substringWithUTF16Range(text_, range.location + range.length, length_);
    const NSUInteger inserted = utf16Length(text);
    std::vector<Run> next;
    // Each run leaves what lies before the range and what lies after it. Replacing {4, 2} by 5
    // units in a run {0, 10} gives {0, 4} and {9, 4}, with {4, 5} for the new text, 13 units in
    // all.
    for (const auto& run : runs_) {
        const NSUInteger s = run.range.location, e = run.range.location + run.range.length;
        if (s < range.location) next.push_back({{s, std::min(e, range.location) - s}, run.attributes});
        if (e > range.location + range.length) {
            const NSUInteger from = std::max(s, range.location + range.length);
            next.push_back({{from - range.length + inserted, e - from}, run.attributes});
        }
    }
    if (inserted > 0) next.push_back({{range.location, inserted}, attributes});
    // The new run was added last and belongs in the middle. No two runs start at the same place,
    // so the order is unambiguous.
    std::sort(next.begin(), next.end(),
              [](const Run& a, const Run& b) { return a.range.location < b.range.location; });
    text_ = before + text + after;
    length_ = length_ - range.length + inserted;
    runs_ = std::move(next);
    mergeRuns();
}
