/*
 * Lays out sections one after another along the scroll direction, breaking their items into lines
 * across it. prepareLayout does the whole computation in one pass, asking the collection view for
 * counts and its delegate for sizes, and stores finished attributes per section. The query methods
 * only read that stored result, so they answer for the last prepareLayout until it runs again.
 * Property setters invalidate the layout, and a bounds change does so only when the length of a
 * line would differ.
 */
#include "UIKit/UICollectionViewFlowLayout.hpp"

#include <algorithm>

namespace {

// Items whose sizes add up to the line's length within this tolerance still share the line: sizes
// computed as (width - insets - spacings) / columns must not wrap over a rounding error.
constexpr CGFloat kFitTolerance = 1e-4;

// Positions along the scroll direction ("main") and across it ("cross"), turned into a rectangle.
CGRect flowRect(bool vertical, CGFloat cross, CGFloat main, CGFloat crossSize, CGFloat mainSize) {
    // The layout is computed once in main and cross terms; only here does the direction decide
    // which is x and which is y.
    return vertical ? CGRectMake(cross, main, crossSize, mainSize)
                    : CGRectMake(main, cross, mainSize, crossSize);
}

}  // namespace

void UICollectionViewFlowLayout::changed() {
    invalidateLayout();
}

void UICollectionViewFlowLayout::setScrollDirection(UICollectionViewScrollDirection direction) {
    scrollDirection_ = direction;
    changed();
}
void UICollectionViewFlowLayout::setItemSize(const CGSize& size) {
    itemSize_ = size;
    changed();
}
void UICollectionViewFlowLayout::setMinimumLineSpacing(CGFloat spacing) {
    minimumLineSpacing_ = spacing;
    changed();
}
void UICollectionViewFlowLayout::setMinimumInteritemSpacing(CGFloat spacing) {
    minimumInteritemSpacing_ = spacing;
    changed();
}
void UICollectionViewFlowLayout::setSectionInset(const UIEdgeInsets& inset) {
    sectionInset_ = inset;
    changed();
}
void UICollectionViewFlowLayout::setHeaderReferenceSize(const CGSize& size) {
    headerReferenceSize_ = size;
    changed();
}
void UICollectionViewFlowLayout::setFooterReferenceSize(const CGSize& size) {
    footerReferenceSize_ = size;
    changed();
}

void UICollectionViewFlowLayout::prepareLayout() {
    // Cleared before the check below, so a layout without a collection view answers as empty
    // instead of with old positions.
    sections_.clear();
    contentSize_ = CGSizeZero;
    UICollectionView* cv = collectionView();
    if (!cv) return;
    const bool v = vertical();
    const CGRect bounds = cv->bounds();
    // Remembered for shouldInvalidateLayoutForBoundsChange, which compares later bounds with the
    // size this layout was built for.
    preparedBoundsSize_ = bounds.size;
    const UIEdgeInsets viewInset = cv->adjustedContentInset();
    // The length of a line: the view's extent across the scroll direction, less its content insets.
    const CGFloat crossExtent =
        std::max<CGFloat>(0, v ? bounds.size.width - viewInset.left - viewInset.right
                               : bounds.size.height - viewInset.top - viewInset.bottom);
    // Null when the delegate doesn't implement the flow layout interface. Then, as when a delegate
    // method answers nullopt, the layout's own property is used, decided separately for each value
    // and section.
    auto sizer = std::dynamic_pointer_cast<UICollectionViewDelegateFlowLayout>(cv->delegate());
    auto& self = *this;

    // Running position along the scroll direction. It carries on from section to section and ends
    // as the content's length.
    CGFloat pos = 0;
    const NSInteger sectionCount = cv->numberOfSections();
    sections_.resize(static_cast<std::size_t>(std::max<NSInteger>(0, sectionCount)));
    for (NSInteger s = 0; s < sectionCount; ++s) {
        Section& section = sections_[static_cast<std::size_t>(s)];
        const UIEdgeInsets inset =
            (sizer ? sizer->insetForSectionAtIndex(*cv, self, s) : std::nullopt).value_or(sectionInset_);
        const CGFloat lineSpacing =
            (sizer ? sizer->minimumLineSpacingForSectionAtIndex(*cv, self, s) : std::nullopt)
                .value_or(minimumLineSpacing_);
        const CGFloat itemSpacing =
            (sizer ? sizer->minimumInteritemSpacingForSectionAtIndex(*cv, self, s) : std::nullopt)
                .value_or(minimumInteritemSpacing_);
        const CGSize headerSize =
            (sizer ? sizer->referenceSizeForHeaderInSection(*cv, self, s) : std::nullopt)
                .value_or(headerReferenceSize_);
        const CGSize footerSize =
            (sizer ? sizer->referenceSizeForFooterInSection(*cv, self, s) : std::nullopt)
                .value_or(footerReferenceSize_);
        const CGFloat mainStart = v ? inset.top : inset.left, mainEnd = v ? inset.bottom : inset.right;
        const CGFloat crossStart = v ? inset.left : inset.top, crossEnd = v ? inset.right : inset.bottom;
        const CGFloat sectionStart = pos;

        // Only the extent along the scroll direction counts: a header of 50 x 30 in a vertical
        // layout is 30 high and as wide as the line. Zero or less means no header and takes no
        // space.
        const CGFloat headerMain = v ? headerSize.height : headerSize.width;
        if (headerMain > 0) {
            auto a = UICollectionViewLayoutAttributes::layoutAttributesForSupplementaryViewOfKind(
                UICollectionElementKindSectionHeader, NSIndexPath::indexPathForItem(0, s));
            a.frame = flowRect(v, 0, pos, crossExtent, headerMain);
            a.zIndex = 10;
            section.header = a;
            pos += headerMain;
        }
        // The section inset surrounds the items only; header and footer lie outside it and span
        // the full cross extent.
        pos += mainStart;

        // Every size first, in index order: the delegate is asked once per item and layout.
        const NSInteger itemCount = cv->numberOfItemsInSection(s);
        section.items.reserve(static_cast<std::size_t>(std::max<NSInteger>(0, itemCount)));
        for (NSInteger i = 0; i < itemCount; ++i) {
            const NSIndexPath ip = NSIndexPath::indexPathForItem(i, s);
            CGSize size =
                (sizer ? sizer->sizeForItemAtIndexPath(*cv, self, ip) : std::nullopt).value_or(itemSize_);
            // Negative sizes become zero, so an item can't pull the running position or the line's
            // used length backwards.
            size.width = std::max<CGFloat>(0, size.width);
            size.height = std::max<CGFloat>(0, size.height);
            auto a = UICollectionViewLayoutAttributes::layoutAttributesForCellWithIndexPath(ip);
            // Only the size is known yet; the origin is filled in once the item's line is
            // complete.
            a.frame.size = size;
            section.items.push_back(a);
        }

        // Lines: as many items as fit with at least the inter-item spacing; the space left over is
        // shared between the gaps, so a line runs from one inset to the other; a lone item is centred.
        const CGFloat available = crossExtent - crossStart - crossEnd;
        // A section without items makes no lines, but its header, insets and footer still take up
        // space.
        std::size_t first = 0;
        while (first < section.items.size()) {
            auto crossOf = [&](std::size_t k) {
                return v ? section.items[k].frame.size.width : section.items[k].frame.size.height;
            };
            auto mainOf = [&](std::size_t k) {
                return v ? section.items[k].frame.size.height : section.items[k].frame.size.width;
            };
            // The first item is taken without a fit test, so one longer than the line gets a line
            // to itself and the loop still advances.
            std::size_t end = first + 1;
            CGFloat used = crossOf(first);
            // With 320 available, items 100 wide and spacing 10, the used length goes 100, 210,
            // 320, so three items fit and a fourth, needing 430, starts the next line.
            while (end < section.items.size() &&
                   used + itemSpacing + crossOf(end) <= available + kFitTolerance) {
                used += itemSpacing + crossOf(end);
                ++end;
            }
            const std::size_t n = end - first;
            CGFloat sum = 0, lineMain = 0;
            for (std::size_t k = first; k < end; ++k) {
                sum += crossOf(k);
                lineMain = std::max(lineMain, mainOf(k));
            }
            // Line spacing goes between lines only, not before the first or after the last.
            if (!section.lines.empty()) pos += lineSpacing;
            CGFloat cross = crossStart;
            CGFloat gap = 0;
            if (n == 1)
                cross = crossStart + (available - sum) / 2;
            else
                gap = (available - sum) / static_cast<CGFloat>(n - 1);
            for (std::size_t k = first; k < end; ++k) {
                const CGFloat c = crossOf(k), m = mainOf(k);
                section.items[k].frame = flowRect(v, cross, pos + (lineMain - m) / 2, c, m);
                cross += c + gap;
            }
            // The line's frame spans the full cross extent; the search by rectangle uses just its
            // start and end along the scroll direction.
            section.lines.push_back({first, n, flowRect(v, 0, pos, crossExtent, lineMain)});
            pos += lineMain;
            first = end;
        }
        pos += mainEnd;

        const CGFloat footerMain = v ? footerSize.height : footerSize.width;
        if (footerMain > 0) {
            auto a = UICollectionViewLayoutAttributes::layoutAttributesForSupplementaryViewOfKind(
                UICollectionElementKindSectionFooter, NSIndexPath::indexPathForItem(0, s));
            a.frame = flowRect(v, 0, pos, crossExtent, footerMain);
            a.zIndex = 10;
            section.footer = a;
            pos += footerMain;
        }
        // Covers header, insets, lines and footer, so that a search can pass over the whole
        // section by this one frame.
        section.frame = flowRect(v, 0, sectionStart, crossExtent, pos - sectionStart);
    }
    // The cross size already leaves out the view's content insets: a view 320 wide with 10 on each
    // side gets content 300 wide, which fills it exactly.
    contentSize_ = v ? CGSizeMake(crossExtent, pos) : CGSizeMake(pos, crossExtent);
}

std::vector<UICollectionViewLayoutAttributes> UICollectionViewFlowLayout::layoutAttributesForElementsInRect(
    const CGRect& rect) const {
    std::vector<UICollectionViewLayoutAttributes> out;
    const bool v = vertical();
    for (const Section& section : sections_) {
        // Sections and lines are in increasing order along the scroll direction: skip to the first
        // line that reaches the rectangle.
        const CGFloat start = v ? CGRectGetMinY(rect) : CGRectGetMinX(rect);
        const CGFloat stop = v ? CGRectGetMaxY(rect) : CGRectGetMaxX(rect);
        // Touching edges don't count as overlap: a section ending at 100 is skipped for a
        // rectangle starting at 100. The first section that starts at or past the far edge ends
        // the search, as later ones lie further on.
        if ((v ? CGRectGetMaxY(section.frame) : CGRectGetMaxX(section.frame)) <= start) continue;
        if ((v ? CGRectGetMinY(section.frame) : CGRectGetMinX(section.frame)) >= stop) break;
        if (section.header && CGRectIntersectsRect(section.header->frame, rect))
            out.push_back(*section.header);
        // A binary search, so a long section costs little while scrolling. For a rectangle
        // starting at 100, with lines at 0 to 50 and 60 to 110, it lands on the second.
        auto it = std::partition_point(section.lines.begin(), section.lines.end(), [&](const Line& line) {
            return (v ? CGRectGetMaxY(line.frame) : CGRectGetMaxX(line.frame)) <= start;
        });
        for (; it != section.lines.end(); ++it) {
            if ((v ? CGRectGetMinY(it->frame) : CGRectGetMinX(it->frame)) >= stop) break;
            // The line overlaps along the scroll direction, but a single item may still miss the
            // rectangle: it can lie to one side or be shorter than its line.
            for (std::size_t k = it->first; k < it->first + it->count; ++k)
                if (CGRectIntersectsRect(section.items[k].frame, rect)) out.push_back(section.items[k]);
        }
        if (section.footer && CGRectIntersectsRect(section.footer->frame, rect))
            out.push_back(*section.footer);
    }
    return out;
}

std::optional<UICollectionViewLayoutAttributes>
UICollectionViewFlowLayout::layoutAttributesForItemAtIndexPath(const NSIndexPath& indexPath) const {
    // Both indexes are checked while still signed; a negative one cast to size_t would become a
    // huge index.
    if (indexPath.section < 0 || indexPath.section >= static_cast<NSInteger>(sections_.size()))
        return std::nullopt;
    const auto& items = sections_[static_cast<std::size_t>(indexPath.section)].items;
    if (indexPath.item < 0 || indexPath.item >= static_cast<NSInteger>(items.size())) return std::nullopt;
    return items[static_cast<std::size_t>(indexPath.item)];
}

std::optional<UICollectionViewLayoutAttributes>
UICollectionViewFlowLayout::layoutAttributesForSupplementaryViewOfKind(const std::string& kind,
                                                                       const NSIndexPath& indexPath) const {
    if (indexPath.section < 0 || indexPath.section >= static_cast<NSInteger>(sections_.size()))
        return std::nullopt;
    const Section& section = sections_[static_cast<std::size_t>(indexPath.section)];
    // The item index isn't looked at, since a section has at most one header and one footer. The
    // answer is empty when the section has none.
    if (kind == UICollectionElementKindSectionHeader) return section.header;
    if (kind == UICollectionElementKindSectionFooter) return section.footer;
    return std::nullopt;
}

bool UICollectionViewFlowLayout::shouldInvalidateLayoutForBoundsChange(const CGRect& newBounds) const {
    // Scrolling moves only the bounds' origin and a change along the scroll direction leaves the
    // lines as they are, so neither forces a new layout. In a vertical layout, going from 320 to
    // 480 wide does.
    return vertical() ? newBounds.size.width != preparedBoundsSize_.width
                      : newBounds.size.height != preparedBoundsSize_.height;
}
