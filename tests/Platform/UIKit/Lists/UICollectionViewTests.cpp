/*
 * Drives a collection view through scrolling, reloading, selection and resizing, and checks which
 * cells exist, where they sit and what the delegate hears. Most tests take a three-column Grid
 * from the fixture, run a layout pass, act on the view and compare offsets, index paths or
 * counters with values worked out from the 189-point row pitch. The fixture clears the shared cell
 * counters before each test, since they outlive any one grid. After steps that change what is on
 * screen, expectConsistent compares cells, layout and bounds with each other.
 */
#include <algorithm>

#include "Support/TouchTestSupport.hpp"
#include "ListTestSupport.hpp"
#include "UIKit/UINib.hpp"

namespace {

using P = UICollectionViewScrollPosition;
NSIndexPath item(NSInteger i, NSInteger s = 0) {
    return NSIndexPath::indexPathForItem(i, s);
}

// The cells that are subviews of the collection view.
std::vector<UICollectionViewCell*> cellSubviews(UICollectionView& view) {
    std::vector<UICollectionViewCell*> out;
    // The cast drops headers, footers and other subviews. The pointers are borrowed and last only
    // as long as the view keeps those cells.
    for (const auto& v : view.subviews())
        if (auto* c = dynamic_cast<UICollectionViewCell*>(v.get())) out.push_back(c);
    return out;
}

class CollectionViewTest : public TouchTest {
protected:
    void SetUp() override {
        TouchTest::SetUp();
        // The counters are static, so without this the totals of an earlier test would count
        // against the limits of the next.
        CountedCell::counters = {};
    }
    // A 375 x 812 grid of 1,000 items, three 113 x 183 items per row, rows 189 apart (6 spacing).
    std::unique_ptr<Grid> makeGrid(NSInteger count = 1000) {
        auto grid = std::make_unique<Grid>(CGRectMake(0, 0, 375, 812));
        grid->source->items = {count};
        // Three items and two gaps take 3 * 113 + 2 * 6 = 351 points, exactly the 375 less both
        // 12-point insets, so columns start at x = 12, 131 and 250.
        grid->source->size = [](const NSIndexPath&) { return CGSizeMake(113, 183); };
        grid->source->inset = UIEdgeInsetsMake(0, 12, 0, 12);
        grid->source->lineSpacing = 6;
        grid->source->itemSpacing = 6;
        return grid;
    }
};

// Only what meets the bounds exists; every cell sits at its item's frame and shows its item.
void expectConsistent(Grid& grid) {
    auto& view = *grid.view;
    const auto cells = view.visibleCells();
    // A recycled cell left in the view hierarchy would make the subview count larger than the
    // visible count.
    EXPECT_EQ(cellSubviews(view).size(), cells.size());
    for (const auto& ip : view.indexPathsForVisibleItems()) {
        auto cell = std::static_pointer_cast<CountedCell>(view.cellForItemAtIndexPath(ip));
        // A failed ASSERT leaves this helper only; the calling test goes on.
        ASSERT_TRUE(cell);
        EXPECT_EQ(cell->configuredItem, ip.item);
        // frameOf is called without a section and the cell records only its item, so this check
        // suits grids with a single section.
        EXPECT_EQ(cell->frame(), grid.frameOf(ip.item));
        EXPECT_TRUE(CGRectIntersectsRect(cell->frame(), view.bounds()));
    }
    // The loop above shows that the visible cells are right; this one shows that none is missing,
    // by starting from the layout's answer for the same bounds.
    for (const auto& a : grid.layout->layoutAttributesForElementsInRect(view.bounds()))
        EXPECT_TRUE(view.cellForItemAtIndexPath(a.indexPath)) << a.indexPath.description();
}

TEST_F(CollectionViewTest, ScrollingAThousandItemsReusesABoundedSetOfCells) {
    auto grid = makeGrid();
    grid->view->layoutIfNeeded();
    // Rows 0-4 meet the first screen (row 4 starts at 756): 15 cells.
    EXPECT_EQ(grid->view->visibleCells().size(), 15u);
    expectConsistent(*grid);

    const CGFloat bottom = grid->view->contentSize().height - 812;
    // 1,000 items in threes make 333 full rows and one row with a single item, hence 334 heights
    // and 333 gaps.
    EXPECT_NEAR(grid->view->contentSize().height, 334 * 183 + 333 * 6, 1e-6);
    int maxAlive = 0;
    // Steps of 16 points are far smaller than a row, so each row passes across the screen instead
    // of being jumped over.
    for (CGFloat y = 0; y <= bottom; y += 16) {
        grid->view->setContentOffset({0, y});
        maxAlive = std::max(maxAlive, CountedCell::counters.alive);
    }
    // The bottom, 62,308, is not a multiple of 16: the loop stops at 62,304, and this covers the
    // rest so that the last item is tested at the exact end.
    grid->view->setContentOffset({0, bottom});
    expectConsistent(*grid);
    EXPECT_EQ(grid->view->indexPathsForVisibleItems().back(), item(999));
    // At most six rows meet the screen at once: at offset 180, row 0 still shows 3 points and row
    // 5 starts at 945, above the lower edge at 992. That is 18 cells, so 24 leaves room for two
    // more rows.
    EXPECT_LE(CountedCell::counters.made, 24);
    EXPECT_LE(maxAlive, 24);
    // Cells that scroll off must be kept for reuse, not destroyed and made again.
    EXPECT_EQ(CountedCell::counters.alive, CountedCell::counters.made);
    // Every item after the first screens came from a reused cell.
    EXPECT_GE(CountedCell::counters.prepared, 1000 - 24);
    // Each appearance is matched by one disappearance, except for the cells still on screen.
    EXPECT_EQ(grid->source->displayed.size(),
              grid->source->endedDisplay.size() + grid->view->visibleCells().size());

    // A jump far away refills the screen from the pool.
    const int made = CountedCell::counters.made;
    grid->view->scrollToItemAtIndexPath(item(0), P::Top, false);
    EXPECT_EQ(CountedCell::counters.made, made);
    expectConsistent(*grid);

    // Checks for ownership cycles: one between view, cells, layout and source would keep cells
    // alive after the grid is gone.
    grid.reset();
    EXPECT_EQ(CountedCell::counters.alive, 0) << "the view, its cells and its pools go together";
}

TEST_F(CollectionViewTest, CellForItemIsNullOffScreenAndUntilTheNextPassAfterReload) {
    auto grid = makeGrid(30);
    EXPECT_FALSE(grid->view->cellForItemAtIndexPath(item(0))) << "nothing before the first layout pass";
    grid->view->layoutIfNeeded();
    // Holding the pointer keeps the cell alive through the reload, so that indexPathForCell can be
    // asked about it once it no longer shows an item.
    auto first = grid->view->cellForItemAtIndexPath(item(0));
    ASSERT_TRUE(first);
    EXPECT_EQ(grid->view->indexPathForCell(*first), item(0));
    // Item 20 is in row 6, which starts at 1134, below the screen; item 99 is outside the data.
    // Both give null.
    EXPECT_FALSE(grid->view->cellForItemAtIndexPath(item(20)));
    EXPECT_FALSE(grid->view->cellForItemAtIndexPath(item(99)));
    // Row 1 starts at 189 and the first column spans x 12 to 125, so the point is in item 3. In
    // the next check, x = 128 lies between 125 and 131.
    EXPECT_EQ(grid->view->indexPathForItemAtPoint({20, 200}), item(3));
    EXPECT_EQ(grid->view->indexPathForItemAtPoint({128, 100}), std::nullopt) << "in the gap between items";

    grid->view->reloadData();
    EXPECT_FALSE(grid->view->cellForItemAtIndexPath(item(0)));
    EXPECT_TRUE(grid->view->visibleCells().empty());
    EXPECT_EQ(grid->view->indexPathForCell(*first), std::nullopt);
    const int made = CountedCell::counters.made;
    grid->view->layoutIfNeeded();
    EXPECT_TRUE(grid->view->cellForItemAtIndexPath(item(0)));
    EXPECT_EQ(CountedCell::counters.made, made) << "the screen is refilled from the pool";
    expectConsistent(*grid);
}

// Fewer items after a reload: the offset comes back to the new end of the content.
TEST_F(CollectionViewTest, ReloadWithLessContentBringsTheOffsetBack) {
    auto grid = makeGrid(90);  // 30 rows: 5664 points
    // No layout pass has run yet, so the scroll itself has to obtain the layout before it can work
    // out an offset.
    grid->view->scrollToItemAtIndexPath(item(89), P::Bottom, false);
    EXPECT_NEAR(grid->view->contentOffset().y, 30 * 183 + 29 * 6 - 812, 1e-6);
    grid->source->items = {9};  // 3 rows: 561 points, shorter than the view
    grid->view->reloadData();
    grid->view->layoutIfNeeded();
    // The end of the content would put the offset at 561 - 812 = -251; content shorter than the
    // view rests at 0 instead.
    EXPECT_EQ(grid->view->contentOffset().y, 0);
    EXPECT_EQ(grid->view->visibleCells().size(), 9u);
    expectConsistent(*grid);
}

TEST_F(CollectionViewTest, AnimatedScrollToItemEndsThereWithTheItemOnScreen) {
    auto grid = makeGrid();
    grid->view->layoutIfNeeded();
    grid->view->scrollToItemAtIndexPath(item(300), P::Top, true);
    // Runs the clock past the end of the animation; the offset is then checked at its final value,
    // row 100 times 189.
    advance(1);
    EXPECT_NEAR(grid->view->contentOffset().y, 100 * 189, 1e-6);
    EXPECT_TRUE(grid->view->cellForItemAtIndexPath(item(300)));
    expectConsistent(*grid);
}

TEST_F(CollectionViewTest, ReloadItemsAsksAgainForThoseItems) {
    auto grid = makeGrid(30);
    grid->view->layoutIfNeeded();
    auto old = grid->view->cellForItemAtIndexPath(item(4));
    const int prepared = CountedCell::counters.prepared;
    grid->source->asked.clear();
    // Item 25 is in row 8, at y 1512, and has no cell, so only item 4 sends one to the pool and
    // prepared rises by one.
    grid->view->reloadItemsAtIndexPaths({item(4), item(25)});
    EXPECT_EQ(CountedCell::counters.prepared, prepared + 1);
    EXPECT_EQ(grid->view->cellForItemAtIndexPath(item(4)), old) << "its own cell came back from the pool";
    // Reloading two items still lays out everything, so all 30 sizes are asked again.
    EXPECT_EQ(grid->source->sizeQuestions().size(), 30u);
    expectConsistent(*grid);
}

// scrollToItem: the item's edge or centre at the named place of the bounds (less the content
// insets), kept within the scrollable range.
TEST_F(CollectionViewTest, ScrollToItemPositions) {
    struct Case {
        NSInteger item;
        P position;
        CGFloat y;
    };
    // Item 30 is in row 10: y 1890 to 2073. The content is 334 rows: 63,168 points.
    const CGFloat maxY = 334 * 183 + 333 * 6 - 812;
    // The centred case puts the item's middle, 1890 + 91.5, at the middle of the 812-point view,
    // giving 1575.5. Item 0 at the bottom would need 183 - 812 = -629, which becomes 0.
    const Case cases[] = {
        {30, P::Top, 1890},
        {30, P::CenteredVertically, 1890 + 91.5 - 406},
        {30, P::Bottom, 2073 - 812},
        {0, P::Bottom, 0},    // clamped at the top
        {999, P::Top, maxY},  // clamped at the bottom
        {999, P::CenteredVertically, maxY},
    };
    // A new grid for each case starts from offset 0, so no result depends on the case before it.
    for (const auto& c : cases) {
        auto grid = makeGrid();
        grid->view->scrollToItemAtIndexPath(item(c.item), c.position, false);
        // Read before the layout pass: a scroll without animation has to set the offset at once.
        EXPECT_NEAR(grid->view->contentOffset().y, c.y, 1e-6) << "item " << c.item;
        grid->view->layoutIfNeeded();
        EXPECT_TRUE(grid->view->cellForItemAtIndexPath(item(c.item))) << "item " << c.item;
    }
    // None scrolls the least: from the top, item 30 comes in at the bottom edge; already visible, nothing
    // moves.
    auto grid = makeGrid();
    grid->view->scrollToItemAtIndexPath(item(30), P::None, false);
    EXPECT_NEAR(grid->view->contentOffset().y, 2073 - 812, 1e-6);
    grid->view->scrollToItemAtIndexPath(item(30), P::None, false);
    EXPECT_NEAR(grid->view->contentOffset().y, 2073 - 812, 1e-6);
    grid->view->scrollToItemAtIndexPath(item(5000), P::Top, false);  // outside the data: nothing
    EXPECT_NEAR(grid->view->contentOffset().y, 2073 - 812, 1e-6);
}

// The live detail's pager: three screens tall, placed one screen above the top, with content insets
// of a screen; centring an item shows it on screen with its neighbours laid out above and below.
TEST_F(CollectionViewTest, ThreeScreenPagerCentresTheItemWithItsNeighbours) {
    const CGFloat W = 375, H = 812;
    Grid grid(CGRectMake(0, -H, W, 3 * H));
    // The insets widen the offset range to -H through 10H - 3H + H = 8H; without them the first
    // and last items could not be centred.
    grid.view->setContentInset(UIEdgeInsetsMake(H, 0, H, 0));
    grid.source->items = {10};
    grid.source->size = [&](const NSIndexPath&) { return CGSizeMake(W, H); };
    grid.source->lineSpacing = 0;
    grid.source->itemSpacing = 0;
    grid.source->inset = UIEdgeInsetsZero;
    // Item 4 has its middle at 4.5H and the view's middle is 1.5H below its offset, so the offset
    // is 3H and the bounds, 3H to 6H, show items 3, 4 and 5. At either end one of the three
    // screens stays empty.
    for (const auto& [index, offset, visible] : {std::tuple{4, 3 * H, std::vector<NSInteger>{3, 4, 5}},
                                                 std::tuple{0, -H, std::vector<NSInteger>{0, 1}},
                                                 std::tuple{9, 8 * H, std::vector<NSInteger>{8, 9}}}) {
        grid.view->scrollToItemAtIndexPath(item(index), P::CenteredVertically, false);
        EXPECT_DOUBLE_EQ(grid.view->contentOffset().y, offset);
        std::vector<NSInteger> items;
        for (const auto& ip : grid.view->indexPathsForVisibleItems()) items.push_back(ip.item);
        EXPECT_EQ(items, visible);
    }
}

TEST_F(CollectionViewTest, TapSelectsTheItemAndTellsTheDelegate) {
    auto grid = makeGrid(30);
    // The touches are sent through the window, so the grid has to be in it to be hit.
    window->addSubview(grid->view);
    grid->view->layoutIfNeeded();
    tap(200, 300);  // row 1, middle column: item 4
    EXPECT_EQ(grid->source->selected, std::vector{item(4)});
    EXPECT_TRUE(grid->view->cellForItemAtIndexPath(item(4))->isSelected());
    EXPECT_FALSE(grid->view->cellForItemAtIndexPath(item(4))->isHighlighted());
    EXPECT_EQ(grid->view->indexPathsForSelectedItems(), std::vector{item(4)});

    tap(30, 30);  // item 0: the single selection moves
    // The old item is reported as deselected although no tap landed on it; selecting another is
    // enough.
    EXPECT_EQ(grid->source->deselected, std::vector{item(4)});
    EXPECT_EQ(grid->source->selected, (std::vector{item(4), item(0)}));
    EXPECT_FALSE(grid->view->cellForItemAtIndexPath(item(4))->isSelected());

    tap(128, 100);  // between items: nothing
    EXPECT_EQ(grid->source->selected.size(), 2u);

    // The finger comes down on an item, so the touch may begin as a tap; once it turns into a
    // scroll, any highlight has to be taken back.
    drag({200, 600}, {200, 300}, 0.3);  // a drag scrolls, selects nothing and leaves nothing highlighted
    EXPECT_EQ(grid->source->selected.size(), 2u);
    EXPECT_GT(grid->source->didScroll, 0) << "the delegate is the scroll view's delegate";
    for (const auto& cell : grid->view->visibleCells()) EXPECT_FALSE(cell->isHighlighted());

    grid->view->allowsSelection = false;
    tap(200, 300);
    EXPECT_EQ(grid->source->selected.size(), 2u);
}

TEST_F(CollectionViewTest, AFingerThatLeavesItsCellSelectsNothingInAListTooShortToScroll) {
    // One row of three items: nothing scrolls, so the list itself sees the whole touch.
    struct Case {
        const char* what;
        CGPoint to;
        std::vector<NSIndexPath> selected;
    };
    // Item 0 covers x 12 to 125 and y 0 to 183. The touch starts inside it at (60, 90) and ends in
    // item 2, below the row, or still inside.
    for (const Case& c : {Case{"lifted on another item", {320, 90}, {}},
                          Case{"lifted below the items", {60, 500}, {}},
                          Case{"moved within its item", {90, 120}, {item(0)}}}) {
        auto grid = makeGrid(3);
        window->addSubview(grid->view);
        grid->view->layoutIfNeeded();
        // The final false keeps the finger down, so that the highlight can be checked before up
        // ends the touch.
        drag({60, 90}, c.to, 0.3, false);
        EXPECT_EQ(grid->view->cellForItemAtIndexPath(item(0))->isHighlighted(), !c.selected.empty()) << c.what;
        up(c.to.x, c.to.y);
        EXPECT_EQ(grid->source->selected, c.selected) << c.what;
        for (const auto& cell : grid->view->visibleCells()) EXPECT_FALSE(cell->isHighlighted()) << c.what;
        EXPECT_EQ(grid->view->contentOffset(), CGPointZero) << c.what;
        // The window is shared by all the cases; a grid left in it could take part in the next
        // case's touches.
        grid->view->removeFromSuperview();
    }
}

TEST_F(CollectionViewTest, SelectionByCodeSurvivesReuseAndTellsNoDelegate) {
    auto grid = makeGrid(90);
    grid->view->layoutIfNeeded();
    grid->view->selectItemAtIndexPath(item(1), false, P::None);
    EXPECT_TRUE(grid->view->cellForItemAtIndexPath(item(1))->isSelected());
    EXPECT_TRUE(grid->source->selected.empty());
    // Scrolled away and back: the cell that shows it again is selected, others that reuse it are not.
    grid->view->scrollToItemAtIndexPath(item(60), P::Top, false);
    // Item 60 is in row 20, far from item 1. A selected cell here would mean that the flag had
    // travelled with a reused cell instead of staying with the index path.
    for (const auto& cell : grid->view->visibleCells()) EXPECT_FALSE(cell->isSelected());
    grid->view->scrollToItemAtIndexPath(item(0), P::Top, false);
    EXPECT_TRUE(grid->view->cellForItemAtIndexPath(item(1))->isSelected());
    grid->view->deselectItemAtIndexPath(item(1), false);
    EXPECT_FALSE(grid->view->cellForItemAtIndexPath(item(1))->isSelected());
    EXPECT_TRUE(grid->view->indexPathsForSelectedItems().empty());
    // Both lists stay empty: changes made by code are not reported, in contrast to the taps above.
    EXPECT_TRUE(grid->source->deselected.empty());
}

// A width change (the view framed after creation, or rotated) lays the items out again.
TEST_F(CollectionViewTest, AWidthChangeLaysTheItemsOutAgain) {
    Grid grid(CGRectZero);
    grid.source->items = {6};
    // Reads the width anew at each question, so the sizes are right only if the layout asks again
    // after a resize.
    grid.source->size = [&](const NSIndexPath&) {
        return CGSizeMake((grid.view->bounds().size.width - 24 - 12) / 3, 100);
    };
    grid.source->inset = UIEdgeInsetsMake(0, 12, 0, 12);
    grid.source->itemSpacing = 6;
    // With a zero frame the size function answers (0 - 36) / 3 = -12 for the width; this pass has
    // to get through that before the view is given its real frame.
    grid.view->layoutIfNeeded();
    grid.view->setFrame(CGRectMake(0, 0, 414, 500));
    grid.source->asked.clear();
    grid.view->layoutIfNeeded();
    EXPECT_EQ(grid.source->sizeQuestions().size(), 6u);
    EXPECT_EQ(grid.view->contentSize().width, 414);
    // The items are now (414 - 36) / 3 = 126 wide. That is a whole number, so the frames can be
    // compared exactly; the third starts at 276.
    EXPECT_EQ(grid.view->cellForItemAtIndexPath(item(2))->frame(), CGRectMake(414 - 12 - 126, 0, 126, 100));
    // The width alone decides how many items fit in a row, so a new height needs no sizes.
    grid.view->setFrame(CGRectMake(0, 0, 414, 300));  // a height change keeps the vertical layout
    grid.source->asked.clear();
    grid.view->layoutIfNeeded();
    EXPECT_TRUE(grid.source->sizeQuestions().empty());
}

// Adds nothing but a type of its own, by which the cast in the test can tell that the registered
// factory made the cell.
struct NibCell : UICollectionViewCell {
    using UICollectionViewCell::UICollectionViewCell;
};

TEST_F(CollectionViewTest, NibRegistrationAndUnknownIdentifiers) {
    UINib::registerNibNamed("NibCell", [](const CGRect& frame) { return std::make_shared<NibCell>(frame); });
    EXPECT_FALSE(UINib::nibWithNibName("Missing"));
    auto grid = makeGrid(3);
    grid->view->registerNib(UINib::nibWithNibName("NibCell"), "collectionViewCellIdentifier");
    grid->view->layoutIfNeeded();
    auto cell = grid->view->dequeueReusableCellWithReuseIdentifier("collectionViewCellIdentifier", item(2));
    ASSERT_TRUE(std::dynamic_pointer_cast<NibCell>(cell));
    EXPECT_EQ(cell->reuseIdentifier(), "collectionViewCellIdentifier");
    EXPECT_EQ(cell->frame(), grid->frameOf(2)) << "framed for its item before the data source sees it";
    EXPECT_EQ(cell->contentView()->frame(), CGRectMake(0, 0, 113, 183));
    // An unregistered identifier is a programming error and throws; it does not return null.
    EXPECT_THROW(grid->view->dequeueReusableCellWithReuseIdentifier("nobody", item(0)), std::logic_error);
}

TEST_F(CollectionViewTest, CellSelectedBackgroundShowsWhileSelectedOrHighlighted) {
    auto cell = std::make_shared<UICollectionViewCell>(CGRectMake(0, 0, 50, 40));
    // The selected background is set first on purpose of the stacking check below: the order of
    // the subviews must not follow the order of these calls.
    cell->setSelectedBackgroundView(std::make_shared<UIView>());
    cell->setBackgroundView(std::make_shared<UIView>());
    EXPECT_TRUE(cell->selectedBackgroundView()->isHidden());
    cell->setHighlighted(true);
    EXPECT_FALSE(cell->selectedBackgroundView()->isHidden());
    // Highlighting ends before selection begins, so each state is shown to reveal the view by
    // itself.
    cell->setHighlighted(false);
    cell->setSelected(true);
    EXPECT_FALSE(cell->selectedBackgroundView()->isHidden());
    // Stacking: background, selected background, content.
    ASSERT_EQ(cell->subviews().size(), 3u);
    EXPECT_EQ(cell->subviews()[0], cell->backgroundView());
    EXPECT_EQ(cell->subviews()[1], cell->selectedBackgroundView());
    EXPECT_EQ(cell->subviews()[2], cell->contentView());
    // The inner frames are read straight after this, with no layout pass between, and start at 0,
    // 0 because they are in the cell's own coordinates.
    cell->setFrame(CGRectMake(10, 10, 80, 60));
    EXPECT_EQ(cell->contentView()->frame(), CGRectMake(0, 0, 80, 60));
    EXPECT_EQ(cell->selectedBackgroundView()->frame(), CGRectMake(0, 0, 80, 60));
    // Clears the selection, so that a cell taken from the pool does not show the state of its
    // previous item.
    cell->prepareForReuse();
    EXPECT_FALSE(cell->isSelected());
}

}  // namespace
