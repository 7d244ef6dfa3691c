/*
 * Drives a UITableView through a scripted data source and delegate, then compares the resulting
 * frames, offsets and callback logs with hand-computed values. A test usually adjusts the shared
 * Rows object first and then calls layoutIfNeeded, which makes the table pull counts, heights and
 * cells from it. Rows logs what the table asks and reports, while CountedRow counts the cells
 * built and still living, which is how reuse is measured. Tests that send touches must also add
 * the table to the window, since touches are delivered through it.
 */
#include "Support/TouchTestSupport.hpp"
#include "UIKit/UIScreen.hpp"
#include "UIKit/UITableView.hpp"

namespace {

// The section defaults to 0, so tests with a single section name just the row.
NSIndexPath row(NSInteger r, NSInteger s = 0) {
    return NSIndexPath::indexPathForRow(r, s);
}

struct CountedRow : UITableViewCell {
    // Shared by all instances. made only grows and alive falls on destruction, so the two are
    // equal exactly when no cell has been destroyed since the last reset.
    static inline int alive = 0, made = 0;
    CountedRow(UITableViewCellStyle style, const std::string& id) : UITableViewCell(style, id) {
        ++alive, ++made;
    }
    ~CountedRow() override { --alive; }
};

// Rows per section from a list; heights per row from a function (unset: the table's rowHeight).
struct Rows : UITableViewDataSource, UITableViewDelegate {
    // One entry per section, so {3, 2} means two sections with three and two rows. Tests replace
    // it before the first layout pass.
    std::vector<NSInteger> rows{20};
    std::function<CGFloat(const NSIndexPath&)> height;
    CGFloat headerHeight = 0, footerHeight = 0;
    std::vector<NSIndexPath> displayed, selected, deselected;
    int heightQuestions = 0;

    NSInteger numberOfSectionsInTableView(UITableView&) override {
        return static_cast<NSInteger>(rows.size());
    }
    NSInteger numberOfRowsInSection(UITableView&, NSInteger s) override {
        // There is no range check: s must be below the count given by numberOfSectionsInTableView.
        return rows[static_cast<std::size_t>(s)];
    }
    UITableViewCellPtr cellForRowAtIndexPath(UITableView& tv, const NSIndexPath& ip) override {
        // This overload throws for an unregistered identifier instead of returning null, so the
        // result is used unchecked. The text is written on every call because a reused cell may
        // still carry the text of its earlier row.
        auto cell = tv.dequeueReusableCellWithIdentifier("row", ip);
        cell->textLabel()->setText("row " + std::to_string(ip.section) + "." + std::to_string(ip.row()));
        return cell;
    }
    std::optional<CGFloat> heightForRowAtIndexPath(UITableView&, const NSIndexPath& ip) override {
        // Counted before the early return, so a question answered with nullopt counts as well.
        ++heightQuestions;
        if (!height) return std::nullopt;
        return height(ip);
    }
    std::optional<CGFloat> heightForHeaderInSection(UITableView&, NSInteger) override { return headerHeight; }
    std::optional<CGFloat> heightForFooterInSection(UITableView&, NSInteger) override { return footerHeight; }
    UIViewPtr viewForHeaderInSection(UITableView&, NSInteger s) override {
        auto v = std::make_shared<UIView>();
        // The tag identifies the section a header was made for: section 1 gives 101.
        v->tag = 100 + s;
        return v;
    }
    void willDisplayCell(UITableView&, UITableViewCell&, const NSIndexPath& ip) override {
        displayed.push_back(ip);
    }
    void didSelectRowAtIndexPath(UITableView&, const NSIndexPath& ip) override { selected.push_back(ip); }
    void didDeselectRowAtIndexPath(UITableView&, const NSIndexPath& ip) override { deselected.push_back(ip); }
};

class TableViewTest : public TouchTest {
protected:
    void SetUp() override {
        TouchTest::SetUp();
        // The counters are static and keep their values from test to test, so they are cleared
        // before the new table can build a cell.
        CountedRow::alive = CountedRow::made = 0;
        table = std::make_shared<UITableView>(CGRectMake(0, 0, 375, 600));
        // Keeps safe-area insets out of the scroll position, so an offset of y puts content point
        // y at the top edge of the table.
        table->contentInsetAdjustmentBehavior = UIScrollViewContentInsetAdjustmentBehavior::Never;
        table->registerClass<CountedRow>("row");
        table->setDataSource(rows);
        table->setDelegate(rows);
    }
    void TearDown() override {
        table.reset();
        TouchTest::TearDown();
    }
    std::vector<std::string> visibleTexts() const {
        std::vector<std::string> out;
        // Tests compare this list in order, so it relies on visibleCells running from the top row
        // to the bottom one.
        for (const auto& cell : table->visibleCells()) out.push_back(cell->textLabel()->text());
        return out;
    }
    std::shared_ptr<Rows> rows = std::make_shared<Rows>();
    std::shared_ptr<UITableView> table;
};

TEST_F(TableViewTest, RowsStackWithTheirHeightsBetweenHeaderAndFooterViews) {
    // The content adds up to 100 + (30 + 3 * 50) + (30 + 2 * 80) + 40 = 510 points. That fits in
    // the 600-point table, so all five rows are visible without scrolling.
    rows->rows = {3, 2};
    rows->height = [](const NSIndexPath& ip) { return ip.section == 0 ? 50.0 : 80.0; };
    rows->headerHeight = 30;
    // The width of 10 differs from the table's on purpose of the check below: the table stretches
    // the view to 375 and keeps only its height.
    table->setTableHeaderView(std::make_shared<UIView>(CGRectMake(0, 0, 10, 100)));
    table->setTableFooterView(std::make_shared<UIView>(CGRectMake(0, 0, 10, 40)));
    EXPECT_EQ(rows->heightQuestions, 0) << "asked on the next layout pass";
    table->layoutIfNeeded();
    // One question per row, 3 + 2. Asking again for a row within the same pass would break this.
    EXPECT_EQ(rows->heightQuestions, 5);
    // Header view 0-100; section 0 header 100-130, rows 130, 180, 230; section 1 header 280-310,
    // rows 310 and 390; footer view 470-510.
    EXPECT_EQ(table->rectForRowAtIndexPath(row(2)), CGRectMake(0, 230, 375, 50));
    EXPECT_EQ(table->rectForRowAtIndexPath(row(1, 1)), CGRectMake(0, 390, 375, 80));
    EXPECT_EQ(table->cellForRowAtIndexPath(row(0, 1))->frame(), CGRectMake(0, 310, 375, 80));
    EXPECT_EQ(table->tableHeaderView()->frame(), CGRectMake(0, 0, 375, 100));
    EXPECT_EQ(table->tableFooterView()->frame(), CGRectMake(0, 470, 375, 40));
    EXPECT_EQ(table->contentSize(), CGSizeMake(375, 510));
    ASSERT_TRUE(table->headerViewForSection(1));
    EXPECT_EQ(table->headerViewForSection(1)->frame(), CGRectMake(0, 280, 375, 30));
    EXPECT_EQ(table->headerViewForSection(1)->tag, 101);
    EXPECT_EQ(visibleTexts(),
              (std::vector<std::string>{"row 0.0", "row 0.1", "row 0.2", "row 1.0", "row 1.1"}));
    EXPECT_EQ(rows->displayed.size(), 5u);
    // Row 1.1 covers 390 to 470, so 395 falls inside it, while 290 lies in the second section
    // header at 280 to 310.
    EXPECT_EQ(table->indexPathForRowAtPoint({10, 395}), row(1, 1));
    EXPECT_EQ(table->indexPathForRowAtPoint({10, 290}), std::nullopt) << "a section header";
}

TEST_F(TableViewTest, ScrollingReusesCellsAndScrollToRowPositions) {
    rows->rows = {1000};
    // Ten rows of 60 points fill the 600-point table exactly, and 1000 rows make 60000 points of
    // content, so the largest offset is 59400.
    table->setRowHeight(60);
    table->layoutIfNeeded();
    EXPECT_EQ(table->visibleCells().size(), 10u);
    // Steps of 16 are shorter than a row, so rows enter and leave one at a time. The last step
    // lands on 59392, eight points short of the end, where the bottom edge at 59992 is already
    // inside row 999.
    for (CGFloat y = 0; y <= 60000 - 600; y += 16) table->setContentOffset({0, y});
    // Between row boundaries 11 rows touch the screen, so the limit of 16 leaves a little room for
    // spare cells but none for building a cell per row.
    EXPECT_LE(CountedRow::made, 16);
    // No cell was destroyed on the way: those that scrolled off were kept for reuse.
    EXPECT_EQ(CountedRow::alive, CountedRow::made);
    EXPECT_FALSE(table->cellForRowAtIndexPath(row(0)));
    EXPECT_EQ(table->indexPathsForVisibleRows().back(), row(999));

    // Row 100 spans 6000 to 6060. Top aligns its start with the top edge, Middle aligns its centre
    // 6030 with the table's centre at 300, and Bottom aligns its end with the bottom edge at 600.
    table->scrollToRowAtIndexPath(row(100), UITableViewScrollPosition::Top, false);
    EXPECT_EQ(table->contentOffset().y, 6000);
    EXPECT_EQ(visibleTexts().front(), "row 0.100");
    table->scrollToRowAtIndexPath(row(100), UITableViewScrollPosition::Middle, false);
    EXPECT_EQ(table->contentOffset().y, 6030 - 300);
    table->scrollToRowAtIndexPath(row(100), UITableViewScrollPosition::Bottom, false);
    EXPECT_EQ(table->contentOffset().y, 6060 - 600);
    // Aligning row 999 to the top would need offset 59940, which is past the largest offset.
    table->scrollToRowAtIndexPath(row(999), UITableViewScrollPosition::Top, false);
    EXPECT_EQ(table->contentOffset().y, 60000 - 600) << "kept within the content";
}

TEST_F(TableViewTest, SeparatorsUnderRowsAndEmptyRowsUnlessAFooterViewIsSet) {
    rows->rows = {3};
    table->setRowHeight(50);
    table->layoutIfNeeded();
    // Counts visible direct subviews thinner than a point, which are the lines of the empty rows.
    // Separators of real rows sit inside their cells and are not reached. The footer view is
    // excluded by identity because its zero height would otherwise pass as a line.
    auto countLines = [&] {
        int n = 0;
        for (const auto& v : table->subviews())
            if (!dynamic_cast<UITableViewCell*>(v.get()) && v != table->tableFooterView() && !v->isHidden() &&
                v->frame().size.height < 1)
                ++n;
        return n;
    };
    const auto cell = table->cellForRowAtIndexPath(row(0));
    EXPECT_FALSE(cell->separatorView()->isHidden());
    // One device pixel in points: at scale 2 it is 0.5, which puts the line at 49.5 in a 50-point
    // cell. The line starts 15 points in and runs to the right edge, hence 375 - 15 = 360.
    const CGFloat hairline = 1 / UIScreen::mainScreen().scale();
    EXPECT_EQ(cell->separatorView()->frame(), CGRectMake(15, 50 - hairline, 360, hairline));
    // The rest of the 600-point screen holds 9 empty rows of 50 points, each with its line.
    EXPECT_EQ(countLines(), 9);

    // Setting any footer view stops the empty rows. A zero-sized one adds nothing to the content,
    // which stays 3 * 50 = 150.
    table->setTableFooterView(std::make_shared<UIView>(CGRectZero));  // the lists' empty footer
    table->layoutIfNeeded();
    EXPECT_EQ(countLines(), 0);
    EXPECT_EQ(table->contentSize().height, 150);

    // No layout pass follows, so the new style has to reach cells already on screen at once.
    table->setSeparatorStyle(UITableViewCellSeparatorStyle::None);
    EXPECT_TRUE(cell->separatorView()->isHidden());
}

TEST_F(TableViewTest, TapSelectsTheRowAndDeselectByCodeClearsIt) {
    rows->rows = {5};
    window->addSubview(table);
    table->layoutIfNeeded();
    tap(100, 70);  // row 1 (44-88)
    EXPECT_EQ(rows->selected, std::vector{row(1)});
    EXPECT_TRUE(table->cellForRowAtIndexPath(row(1))->isSelected());
    EXPECT_EQ(table->indexPathForSelectedRow(), row(1));
    // A point in row 0. Only one row is selected at a time, so this reports row 1 as deselected as
    // well as row 0 as selected.
    tap(100, 10);
    EXPECT_EQ(rows->deselected, std::vector{row(1)});
    EXPECT_EQ(rows->selected, (std::vector{row(1), row(0)}));
    // The animated flag does not delay the state: the cell and the table both report no selection
    // right after the call.
    table->deselectRowAtIndexPath(row(0), true);
    EXPECT_FALSE(table->cellForRowAtIndexPath(row(0))->isSelected());
    EXPECT_EQ(table->indexPathForSelectedRow(), std::nullopt);
    tap(100, 400);  // below the rows: nothing
    EXPECT_EQ(rows->selected.size(), 2u);
}

TEST_F(TableViewTest, AFingerThatLeavesItsRowSelectsNothing) {
    rows->rows = {5};  // 220 points of rows in a 600-point table: nothing scrolls
    window->addSubview(table);
    table->layoutIfNeeded();
    // With 44-point rows, 150 lies in row 3 (132-176) and 400 lies below the last row, which ends
    // at 220. Both drags start in row 0.
    for (const CGPoint to : {CGPoint{100, 150}, CGPoint{100, 400}}) {
        // The finger stays down after the drag, so the lost highlight can be checked before the
        // lift.
        drag({100, 20}, to, 0.3, false);
        EXPECT_FALSE(table->cellForRowAtIndexPath(row(0))->isHighlighted());
        up(to.x, to.y);
        EXPECT_TRUE(rows->selected.empty()) << "lifted at " << to.y;
    }
    // The end point is 200 points to the side but still within row 0's 0 to 44, so leaving the row
    // is what cancels a tap, not the distance moved.
    drag({100, 20}, {300, 30}, 0.3);  // within the row: still a tap on it
    EXPECT_EQ(rows->selected, std::vector{row(0)});
}

TEST_F(TableViewTest, DequeueWithoutRegistration) {
    // Without an index path an unknown identifier gives null; with one it throws.
    EXPECT_FALSE(table->dequeueReusableCellWithIdentifier("plain"));
    EXPECT_THROW(table->dequeueReusableCellWithIdentifier("plain", row(0)), std::logic_error);
    // SetUp registered this identifier, so the table builds a cell even though nothing has been
    // laid out or queued for reuse.
    auto cell = table->dequeueReusableCellWithIdentifier("row");
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->reuseIdentifier(), "row");
    // A cell built without the table still lays out its label, with 15 points free on each side:
    // 200 - 30 = 170.
    auto own = std::make_shared<UITableViewCell>(UITableViewCellStyle::Default, "plain");
    own->setFrame(CGRectMake(0, 0, 200, 44));
    EXPECT_EQ(own->textLabel()->frame(), CGRectMake(15, 0, 170, 44));
    EXPECT_EQ(own->reuseIdentifier(), "plain");
}

}  // namespace
