#include <cmath>

#include "ListTestSupport.hpp"
#include "Support/TestSupport.hpp"

namespace {

class FlowLayoutTest : public ManualClockTest {};

// A three-column grid as the application builds it: insets 12 left and right, 6 between items and
// lines, items (W - 24 - 12) / 3 wide: three fill a row exactly, at a 6-point pitch.
TEST_F(FlowLayoutTest, ThreeColumnGridFramesForEachScreenWidth) {
    for (const CGFloat W : {320.0, 375.0, 414.0}) {
        SCOPED_TRACE(W);
        Grid grid(CGRectMake(0, 0, W, 600));
        const CGFloat w = (W - 24 - 12) / 3, h = w * 185 / 113;
        grid.source->items = {8};
        grid.source->size = [&](const NSIndexPath&) { return CGSizeMake(w, h); };
        grid.source->inset = UIEdgeInsetsMake(10, 12, 20, 12);
        grid.source->lineSpacing = 6;
        grid.source->itemSpacing = 6;
        for (NSInteger i = 0; i < 6; ++i)
            expectRectNear(grid.frameOf(i), CGRectMake(12 + (i % 3) * (w + 6), 10 + (i / 3) * (h + 6), w, h),
                           "item " + std::to_string(i));
        // The last row of two is spread like the others: first at the left inset, last at the right.
        expectRectNear(grid.frameOf(6), CGRectMake(12, 10 + 2 * (h + 6), w, h));
        expectRectNear(grid.frameOf(7), CGRectMake(W - 12 - w, 10 + 2 * (h + 6), w, h));
        EXPECT_DOUBLE_EQ(grid.view->contentSize().width, W);
        EXPECT_NEAR(grid.view->contentSize().height, 10 + 3 * h + 2 * 6 + 20, 1e-6);
    }
}

// Space a full row does not need is shared between its gaps; a row of one item is centred.
TEST_F(FlowLayoutTest, LeftoverSpaceIsSharedBetweenGapsAndALoneItemIsCentred) {
    Grid grid(CGRectMake(0, 0, 375, 600));
    const CGFloat w = (375.0 - 36) / 3 - 1;  // the home page's live row: 3 points short of filling
    grid.source->items = {4};
    grid.source->size = [&](const NSIndexPath&) { return CGSizeMake(w, 100); };
    grid.source->inset = UIEdgeInsetsMake(0, 12, 0, 12);
    grid.source->lineSpacing = 6;
    grid.source->itemSpacing = 6;
    expectRectNear(grid.frameOf(0), CGRectMake(12, 0, w, 100));
    expectRectNear(grid.frameOf(1), CGRectMake(12 + w + 7.5, 0, w, 100));
    expectRectNear(grid.frameOf(2), CGRectMake(375 - 12 - w, 0, w, 100));
    expectRectNear(grid.frameOf(3), CGRectMake((375 - w) / 2, 106, w, 100));
}

// Items of different heights share a line centred on its tallest one; the next line starts below it.
TEST_F(FlowLayoutTest, MixedHeightsAreCentredInTheirLine) {
    Grid grid(CGRectMake(0, 0, 300, 600));
    grid.source->items = {3};
    grid.source->size = [](const NSIndexPath& ip) { return CGSizeMake(140, ip.item == 0 ? 100 : 60); };
    grid.source->itemSpacing = 20;
    grid.source->lineSpacing = 10;
    grid.source->inset = UIEdgeInsetsZero;
    expectRectNear(grid.frameOf(0), CGRectMake(0, 0, 140, 100));
    expectRectNear(grid.frameOf(1), CGRectMake(160, 20, 140, 60));
    expectRectNear(grid.frameOf(2), CGRectMake(80, 110, 140, 60));
}

// Without delegate answers the layout's own properties apply (and a section without insets is flush).
TEST_F(FlowLayoutTest, LayoutPropertiesApplyWhereTheDelegateDoesNotAnswer) {
    Grid grid(CGRectMake(0, 0, 320, 480));
    grid.source->items = {3};
    grid.layout->setItemSize({100, 50});
    grid.layout->setMinimumInteritemSpacing(10);
    grid.layout->setMinimumLineSpacing(4);
    expectRectNear(grid.frameOf(0), CGRectMake(0, 0, 100, 50));
    expectRectNear(grid.frameOf(1), CGRectMake(110, 0, 100, 50));
    expectRectNear(grid.frameOf(2), CGRectMake(220, 0, 100, 50));
    grid.layout->setSectionInset(UIEdgeInsetsMake(5, 10, 5, 10));
    grid.layout->setItemSize({90, 50});
    expectRectNear(grid.frameOf(0), CGRectMake(10, 5, 90, 50));
    expectRectNear(grid.frameOf(2), CGRectMake(220, 5, 90, 50));
}

// A full-screen horizontal pager: one item per column, no spacing, pages side by side.
TEST_F(FlowLayoutTest, HorizontalPagingLayoutPutsPagesSideBySide) {
    Grid grid(CGRectMake(0, 0, 375, 812));
    grid.layout->setScrollDirection(UICollectionViewScrollDirection::Horizontal);
    grid.view->pagingEnabled = true;
    grid.source->items = {5};
    grid.source->size = [](const NSIndexPath&) { return CGSizeMake(375, 812); };
    grid.source->lineSpacing = 0;
    grid.source->itemSpacing = 0;
    grid.source->inset = UIEdgeInsetsZero;
    for (NSInteger i = 0; i < 5; ++i) expectRectNear(grid.frameOf(i), CGRectMake(375.0 * i, 0, 375, 812));
    EXPECT_EQ(grid.view->contentSize(), CGSizeMake(5 * 375, 812));
    grid.view->scrollToItemAtIndexPath(NSIndexPath::indexPathForItem(3, 0),
                                       UICollectionViewScrollPosition::CenteredHorizontally, false);
    EXPECT_EQ(grid.view->contentOffset(), CGPointMake(3 * 375, 0));
    EXPECT_EQ(grid.view->indexPathsForVisibleItems(), std::vector{NSIndexPath::indexPathForItem(3, 0)});
}

// Horizontally, small items fill columns top to bottom and columns advance by the line spacing.
TEST_F(FlowLayoutTest, HorizontalItemsFillColumns) {
    Grid grid(CGRectMake(0, 0, 400, 100));
    grid.layout->setScrollDirection(UICollectionViewScrollDirection::Horizontal);
    grid.source->items = {3};
    grid.source->size = [](const NSIndexPath&) { return CGSizeMake(60, 40); };
    grid.source->itemSpacing = 10;
    grid.source->lineSpacing = 5;
    grid.source->inset = UIEdgeInsetsMake(0, 8, 0, 8);
    expectRectNear(grid.frameOf(0), CGRectMake(8, 0, 60, 40));
    expectRectNear(grid.frameOf(1), CGRectMake(8, 60, 60, 40));
    expectRectNear(grid.frameOf(2), CGRectMake(73, 30, 60, 40));
    EXPECT_EQ(grid.view->contentSize(), CGSizeMake(8 + 60 + 5 + 60 + 8, 100));
}

// Each full layout asks every size once, in index order; reloadData asks nothing until the next
// layout pass, which asks them all again; so does a new layout.
TEST_F(FlowLayoutTest, SizesAreAskedOncePerItemInOrderPerFullLayout) {
    Grid grid(CGRectMake(0, 0, 320, 480));
    grid.source->items = {3, 2};
    grid.source->size = [](const NSIndexPath&) { return CGSizeMake(100, 100); };
    const std::vector<std::string> expected{"size 0.0", "size 0.1", "size 0.2", "size 1.0", "size 1.1"};
    EXPECT_TRUE(grid.source->asked.empty()) << "nothing is asked before the first layout pass";
    grid.view->layoutIfNeeded();
    EXPECT_EQ(grid.source->sizeQuestions(), expected);
    EXPECT_EQ(grid.source->asked.front(), "sections");

    // Scrolling and further passes ask nothing again.
    grid.view->setContentOffset({0, 40});
    grid.view->setNeedsLayout();
    grid.view->layoutIfNeeded();
    EXPECT_EQ(grid.source->sizeQuestions(), expected);

    grid.source->asked.clear();
    grid.source->items = {4};
    grid.view->reloadData();
    EXPECT_TRUE(grid.source->asked.empty());
    grid.view->layoutIfNeeded();
    EXPECT_EQ(grid.source->sizeQuestions(),
              (std::vector<std::string>{"size 0.0", "size 0.1", "size 0.2", "size 0.3"}));

    grid.source->asked.clear();
    auto other = std::make_shared<UICollectionViewFlowLayout>();
    grid.view->setCollectionViewLayout(other, false);
    EXPECT_EQ(grid.source->sizeQuestions(),
              (std::vector<std::string>{"size 0.0", "size 0.1", "size 0.2", "size 0.3"}));
    EXPECT_EQ(other->collectionView(), grid.view.get());
    EXPECT_EQ(grid.layout->collectionView(), nullptr);
}

// Headers span the width above the section's insets, footers below them; zero sizes make none,
// and the data source is asked only for the ones that exist.
TEST_F(FlowLayoutTest, HeadersAndFootersFrameEachSection) {
    Grid grid(CGRectMake(0, 0, 320, 2000));
    grid.source->items = {2, 1};
    grid.source->size = [](const NSIndexPath&) { return CGSizeMake(100, 50); };
    grid.source->inset = UIEdgeInsetsMake(10, 0, 10, 0);
    grid.source->lineSpacing = 0;
    grid.layout->setHeaderReferenceSize({0, 40});
    grid.layout->setFooterReferenceSize({0, 30});
    grid.view->layoutIfNeeded();
    auto frameOfView = [&](const std::string& kind, NSInteger section) {
        auto view =
            grid.view->supplementaryViewForElementKind(kind, NSIndexPath::indexPathForItem(0, section));
        EXPECT_TRUE(view) << kind << " " << section;
        return view ? view->frame() : CGRectZero;
    };
    // Section 0: header 0-40, items from 50, footer after the bottom inset.
    expectRectNear(frameOfView(UICollectionElementKindSectionHeader, 0), CGRectMake(0, 0, 320, 40));
    expectRectNear(grid.frameOf(0), CGRectMake(0, 50, 100, 50));
    expectRectNear(grid.frameOf(1), CGRectMake(220, 50, 100, 50));
    expectRectNear(frameOfView(UICollectionElementKindSectionFooter, 0), CGRectMake(0, 110, 320, 30));
    expectRectNear(frameOfView(UICollectionElementKindSectionHeader, 1), CGRectMake(0, 140, 320, 40));
    expectRectNear(grid.frameOf(0, 1), CGRectMake(110, 190, 100, 50));
    EXPECT_EQ(grid.view->contentSize().height, 140 + 40 + 10 + 50 + 10 + 30);
    EXPECT_EQ(grid.source->supplementaryAsked,
              (std::vector<std::string>{"header 0", "footer 0", "header 1", "footer 1"}));

    grid.source->supplementaryAsked.clear();
    grid.source->footer = CGSizeZero;  // the delegate's answer wins over the layout's footer size
    grid.view->reloadData();
    grid.view->layoutIfNeeded();
    EXPECT_EQ(grid.source->supplementaryAsked, (std::vector<std::string>{"header 0", "header 1"}));
    EXPECT_FALSE(grid.view->supplementaryViewForElementKind(UICollectionElementKindSectionFooter,
                                                            NSIndexPath::indexPathForItem(0, 0)));
}

TEST_F(FlowLayoutTest, ElementsInRectAreThoseThatMeetIt) {
    Grid grid(CGRectMake(0, 0, 320, 480));
    grid.source->items = {30};
    grid.source->size = [](const NSIndexPath&) { return CGSizeMake(100, 100); };
    grid.source->lineSpacing = 10;
    grid.view->layoutIfNeeded();
    // Rows at y = 0, 110, 220...: a rect from 215 to 335 meets rows 2 and 3 (items 6 to 11).
    std::vector<NSInteger> items;
    for (const auto& a : grid.layout->layoutAttributesForElementsInRect(CGRectMake(0, 215, 320, 120)))
        items.push_back(a.indexPath.item);
    EXPECT_EQ(items, (std::vector<NSInteger>{6, 7, 8, 9, 10, 11}));
    EXPECT_TRUE(grid.layout->layoutAttributesForElementsInRect(CGRectMake(0, 100, 320, 10)).empty());
}

}  // namespace
