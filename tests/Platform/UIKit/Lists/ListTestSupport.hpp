/*
 * Builds a collection view around a scripted data source, so that a test can set the answers, run
 * a layout pass and read back what was asked. A Grid creates the layout, source and view,
 * registers the cell and supplementary classes, and installs the source as both data source and
 * delegate. GridSource answers from members that a test may change between passes, and logs
 * section counts, item counts and sizes in call order. Cells are dequeued as CountedCell objects,
 * whose shared counters tell creation, reuse and destruction apart.
 */
#pragma once
// A configurable data source and flow-layout delegate for collection view tests, and a cell class
// that counts how many of its kind exist.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "UIKit/UICollectionView.hpp"
#include "UIKit/UICollectionViewFlowLayout.hpp"

// Cells alive and made, and prepareForReuse calls, across all CountedCell objects.
struct CellCounters {
    int alive = 0, made = 0, prepared = 0;
};

struct CountedCell : UICollectionViewCell {
    // One object for the whole test binary, so counts carry over from test to test until someone
    // assigns a fresh CellCounters.
    static inline CellCounters counters;
    explicit CountedCell(const CGRect& frame) : UICollectionViewCell(frame) {
        ++counters.alive;
        ++counters.made;
    }
    // made is not lowered here, so alive equal to made means that no cell has been destroyed since
    // the last reset.
    ~CountedCell() override { --counters.alive; }
    void prepareForReuse() override {
        UICollectionViewCell::prepareForReuse();
        ++counters.prepared;
        // No item has index -1, so a recycled cell that is not configured again cannot pass for
        // one showing its old item.
        configuredItem = -1;
    }
    long configuredItem = -1;
};

// Answers from its members; logs the questions of the flow layout as "size s.i", "inset s"...
struct GridSource : UICollectionViewDataSource, UICollectionViewDelegateFlowLayout {
    // The braces make a list of one element: one section of 12 items, not 12 sections. Assigning
    // {3, 2} gives two sections.
    std::vector<NSInteger> items{12};
    std::function<CGSize(const NSIndexPath&)> size;  // unset: the layout's itemSize
    // An empty optional leaves the value to the layout's own property; a zero that is set counts
    // as an answer and overrides it.
    std::optional<UIEdgeInsets> inset;
    std::optional<CGFloat> lineSpacing, itemSpacing;
    std::optional<CGSize> header, footer;
    std::vector<std::string> asked;
    std::vector<NSIndexPath> selected, deselected, displayed, endedDisplay;
    std::vector<std::string> supplementaryAsked;
    int didScroll = 0;

    NSInteger numberOfSectionsInCollectionView(UICollectionView&) override {
        asked.push_back("sections");
        return static_cast<NSInteger>(items.size());
    }
    NSInteger numberOfItemsInSection(UICollectionView&, NSInteger section) override {
        asked.push_back("items " + std::to_string(section));
        // The index is not checked, so items must not shrink while the view may still ask about
        // its old sections.
        return items[static_cast<std::size_t>(section)];
    }
    UICollectionViewCellPtr cellForItemAtIndexPath(UICollectionView& cv, const NSIndexPath& ip) override {
        // The cast is unchecked: "cell" has to stay registered to CountedCell or a class derived
        // from it.
        auto cell =
            std::static_pointer_cast<CountedCell>(cv.dequeueReusableCellWithReuseIdentifier("cell", ip));
        cell->configuredItem = ip.item;
        return cell;
    }
    UICollectionReusableViewPtr viewForSupplementaryElementOfKind(UICollectionView& cv,
                                                                  const std::string& kind,
                                                                  const NSIndexPath& ip) override {
        supplementaryAsked.push_back((kind == UICollectionElementKindSectionHeader ? "header " : "footer ") +
                                     std::to_string(ip.section));
        return cv.dequeueReusableSupplementaryViewOfKind(
            kind, kind == UICollectionElementKindSectionHeader ? "h" : "f", ip);
    }
    std::optional<CGSize> sizeForItemAtIndexPath(UICollectionView&, UICollectionViewLayout&,
                                                 const NSIndexPath& ip) override {
        // Logged before the test for an unset size, so the question is recorded even when the
        // layout's itemSize applies.
        asked.push_back("size " + std::to_string(ip.section) + "." + std::to_string(ip.item));
        if (!size) return std::nullopt;
        return size(ip);
    }
    std::optional<UIEdgeInsets> insetForSectionAtIndex(UICollectionView&, UICollectionViewLayout&,
                                                       NSInteger) override {
        return inset;
    }
    std::optional<CGFloat> minimumLineSpacingForSectionAtIndex(UICollectionView&, UICollectionViewLayout&,
                                                               NSInteger) override {
        return lineSpacing;
    }
    std::optional<CGFloat> minimumInteritemSpacingForSectionAtIndex(UICollectionView&,
                                                                    UICollectionViewLayout&,
                                                                    NSInteger) override {
        return itemSpacing;
    }
    std::optional<CGSize> referenceSizeForHeaderInSection(UICollectionView&, UICollectionViewLayout&,
                                                          NSInteger) override {
        return header;
    }
    std::optional<CGSize> referenceSizeForFooterInSection(UICollectionView&, UICollectionViewLayout&,
                                                          NSInteger) override {
        return footer;
    }
    void didSelectItemAtIndexPath(UICollectionView&, const NSIndexPath& ip) override {
        selected.push_back(ip);
    }
    void didDeselectItemAtIndexPath(UICollectionView&, const NSIndexPath& ip) override {
        deselected.push_back(ip);
    }
    void scrollViewDidScroll(UIScrollView&) override { ++didScroll; }
    void willDisplayCell(UICollectionView&, UICollectionViewCell&, const NSIndexPath& ip) override {
        displayed.push_back(ip);
    }
    void didEndDisplayingCell(UICollectionView&, UICollectionViewCell&, const NSIndexPath& ip) override {
        endedDisplay.push_back(ip);
    }

    // The size questions only, in the order asked.
    std::vector<std::string> sizeQuestions() const {
        std::vector<std::string> out;
        // rfind from position 0 can match only at the very start, which makes it a prefix test.
        for (const auto& a : asked)
            if (a.rfind("size ", 0) == 0) out.push_back(a);
        return out;
    }
};

// A collection view with a flow layout, wired to a GridSource, with CountedCell under "cell" and
// plain reusable views under "h" and "f".
struct Grid {
    std::shared_ptr<UICollectionViewFlowLayout> layout = std::make_shared<UICollectionViewFlowLayout>();
    std::shared_ptr<GridSource> source = std::make_shared<GridSource>();
    std::shared_ptr<UICollectionView> view;

    explicit Grid(const CGRect& frame) {
        view = std::make_shared<UICollectionView>(frame, layout);
        // Keeps safe-area insets out of the offsets, so that tests can compare contentOffset with
        // plain sums.
        view->contentInsetAdjustmentBehavior = UIScrollViewContentInsetAdjustmentBehavior::Never;
        view->registerClass<CountedCell>("cell");
        view->registerClassForSupplementaryViewOfKind<UICollectionReusableView>(
            UICollectionElementKindSectionHeader, "h");
        view->registerClassForSupplementaryViewOfKind<UICollectionReusableView>(
            UICollectionElementKindSectionFooter, "f");
        view->setDataSource(source);
        view->setDelegate(source);
    }
    // The result is dereferenced unchecked, so the item must exist in the source's current data.
    CGRect frameOf(NSInteger item, NSInteger section = 0) {
        return view->layoutAttributesForItemAtIndexPath(NSIndexPath::indexPathForItem(item, section))->frame;
    }
};

// The tolerance absorbs rounding in sizes such as a third of the width. EXPECT rather than ASSERT
// lets one failure report all the wrong components.
inline void expectRectNear(const CGRect& actual, const CGRect& expected, const std::string& what = {}) {
    EXPECT_NEAR(actual.origin.x, expected.origin.x, 1e-6) << what;
    EXPECT_NEAR(actual.origin.y, expected.origin.y, 1e-6) << what;
    EXPECT_NEAR(actual.size.width, expected.size.width, 1e-6) << what;
    EXPECT_NEAR(actual.size.height, expected.size.height, 1e-6) << what;
}
