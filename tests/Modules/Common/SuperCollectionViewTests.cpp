// The block-configured collection and table views: which blocks are asked, when and in what order,
// what the two configurations register, and the scroll events passed on.

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Common/LivePaperCollectionViewCell.hpp"
#include "Common/StaticPaperCollectionViewCell.hpp"
#include "Common/SuperCollectionView.hpp"
#include "Common/SuperTableView.hpp"
#include "Foundation/SystemLog.hpp"
#include "Support/TouchTestSupport.hpp"
#include "UIKit/UINib.hpp"

namespace {

// Gives section and item as "1.0", the form in which the logs below are compared.
std::string ip(const NSIndexPath& p) {
    return std::to_string(p.section) + "." + std::to_string(p.item);
}

// Builds grids whose blocks write to a log, so the tests can compare which blocks were asked and
// in what order. The grid's counts and the log live in the fixture and not in the grid.
class SuperCollectionViewTest : public TouchTest {
protected:
    // A 3-column grid of 120 × 150 items under the window's top, configured with a cell class.
    SuperCollectionViewPtr makeGrid(std::vector<NSInteger> items, bool headers = false, CGSize hSize = {},
                                    CGSize fSize = {}) {
        sections = std::move(items);
        // Across 375 points fit three items, 3 × 120 + 2 × 5 = 370; a fourth would need 495. The
        // tap positions further down rely on this.
        auto cv = std::make_shared<SuperCollectionView>(CGRectMake(0, 0, 375, 600),
                                                        std::make_shared<UICollectionViewFlowLayout>());
        // Keeps safe areas from shifting the content, so that the points tapped in the window
        // match the layout's coordinates.
        cv->contentInsetAdjustmentBehavior = UIScrollViewContentInsetAdjustmentBehavior::Never;
        // Registers the cell class and both supplementary ids. The blocks below dequeue under the
        // same three names, so a name changed here has to be changed there.
        cv->initCVInQVUseCellClassWithBGColor(UIColor::whiteColor(), headers, hSize, fSize, "head", "foot",
                                              SuperCollectionView::cellClass<LivePaperCollectionViewCell>(),
                                              "liveCell");
        // The count is read from the fixture at each call. Making another grid therefore also
        // changes what an earlier one answers.
        cv->numberSectionsInCV = [this](UICollectionView&) { return NSInteger(sections.size()); };
        cv->numberItems = [this](UICollectionView&, NSInteger s) { return sections[std::size_t(s)]; };
        cv->sizeForItem = [this](UICollectionView&, UICollectionViewLayout&, const NSIndexPath& p) {
            // Logged at every request, which makes repeated questions for the same item visible.
            log.push_back("size " + ip(p));
            return CGSizeMake(120, 150);
        };
        cv->horizontalDis = [](UICollectionView&, UICollectionViewLayout&, NSInteger) { return CGFloat(5); };
        cv->verticalDis = [](UICollectionView&, UICollectionViewLayout&, NSInteger) { return CGFloat(8); };
        cv->cellForItem = [this](UICollectionView& view, const NSIndexPath& p) {
            auto cell = std::static_pointer_cast<LivePaperCollectionViewCell>(
                view.dequeueReusableCellWithReuseIdentifier("liveCell", p));
            cell->cellIndex = p.item;
            return cell;
        };
        cv->sectionHeader = [this](UICollectionView& view, const std::string& kind, const NSIndexPath& p) {
            log.push_back("header " + std::to_string(p.section));
            return view.dequeueReusableSupplementaryViewOfKind(kind, "head", p);
        };
        cv->sectionFooter = [this](UICollectionView& view, const std::string& kind, const NSIndexPath& p) {
            log.push_back("footer " + std::to_string(p.section));
            return view.dequeueReusableSupplementaryViewOfKind(kind, "foot", p);
        };
        // The grid goes into the window so that it can receive touches. The tests then call
        // layoutIfNeeded themselves, which fixes the moment at which the blocks have been asked.
        window->addSubview(cv);
        return cv;
    }

    // Keeps the order of the log; rfind from position 0 matches at the very start, so this tests
    // for a prefix.
    std::vector<std::string> only(const std::string& prefix) const {
        std::vector<std::string> out;
        for (const auto& l : log)
            if (l.rfind(prefix, 0) == 0) out.push_back(l);
        return out;
    }

    std::vector<NSInteger> sections;
    std::vector<std::string> log;
};

TEST_F(SuperCollectionViewTest, ConfigurationReplacesTheLayoutAndMakesTheViewAnswerItself) {
    auto given = std::make_shared<UICollectionViewFlowLayout>();
    auto cv = std::make_shared<SuperCollectionView>(CGRectMake(0, 0, 375, 600), given);
    // No ids, sizes or cell class are given here: the configuration has to work without them as
    // long as nothing is dequeued.
    cv->initCVInQVUseCellClassWithBGColor(UIColor::redColor(), false, {}, {}, "", "", nullptr, "x");
    // Holding the first layout keeps its address in use, so the comparison after the second
    // configuration cannot be fooled by a new object at the same place.
    const auto first = cv->collectionViewLayout();
    EXPECT_NE(first, given);
    // Asserted rather than expected, because the next line casts without checking.
    ASSERT_NE(std::dynamic_pointer_cast<UICollectionViewFlowLayout>(first), nullptr);
    EXPECT_EQ(std::static_pointer_cast<UICollectionViewFlowLayout>(first)->scrollDirection(),
              UICollectionViewScrollDirection::Vertical);
    EXPECT_FALSE(cv->showsHorizontalScrollIndicator);
    EXPECT_FALSE(cv->showsVerticalScrollIndicator);
    EXPECT_TRUE(cv->bounces);
    // Nobody has set a data source or delegate from outside; the configuration must have installed
    // them for the blocks to be reached.
    EXPECT_NE(cv->dataSource(), nullptr);
    EXPECT_NE(cv->delegate(), nullptr);
    EXPECT_EQ(cv->backgroundColor(), UIColor::redColor());

    // Calling it again installs yet another layout.
    cv->initCVInQVUseCellClassWithBGColor(UIColor::redColor(), false, {}, {}, "", "", nullptr, "x");
    EXPECT_NE(cv->collectionViewLayout(), first);
}

TEST_F(SuperCollectionViewTest, EveryItemSizeIsAskedOncePerFullLayoutInIncreasingOrder) {
    auto cv = makeGrid({4, 2});
    cv->layoutIfNeeded();
    // Two sections of 4 and 2 items: six questions, section by section, none of them repeated.
    const std::vector<std::string> once{"size 0.0", "size 0.1", "size 0.2",
                                        "size 0.3", "size 1.0", "size 1.1"};
    EXPECT_EQ(only("size"), once);

    log.clear();
    // A reload starts the layout afresh, so the same six questions come once more, neither
    // answered from an earlier layout nor asked twice.
    cv->reloadData();
    cv->layoutIfNeeded();
    EXPECT_EQ(only("size"), once);
}

TEST_F(SuperCollectionViewTest, InsetsAreZeroWithoutTheirBlockAndComeFromItWhenSet) {
    auto cv = makeGrid({3});
    cv->layoutIfNeeded();
    auto frame = cv->layoutAttributesForItemAtIndexPath(NSIndexPath::indexPathForItem(0, 0))->frame;
    EXPECT_EQ(frame.origin.x, 0);
    EXPECT_EQ(frame.origin.y, 0);

    // Top 10 and left 20 move the first item to (20, 10). The side insets also narrow the line to
    // 335 points, which holds two items instead of three.
    cv->insetForSectionAtIndex = [](UICollectionView&, UICollectionViewLayout&, NSInteger) {
        return UIEdgeInsets{10, 20, 0, 20};
    };
    cv->reloadData();
    cv->layoutIfNeeded();
    frame = cv->layoutAttributesForItemAtIndexPath(NSIndexPath::indexPathForItem(0, 0))->frame;
    EXPECT_EQ(frame.origin.x, 20);
    EXPECT_EQ(frame.origin.y, 10);
    // Line spacing from verticalDis: the second line starts 8 points under the first.
    cv->numberItems = [](UICollectionView&, NSInteger) { return NSInteger(4); };
    cv->reloadData();
    cv->layoutIfNeeded();
    EXPECT_EQ(cv->layoutAttributesForItemAtIndexPath(NSIndexPath::indexPathForItem(3, 0))->frame.origin.y,
              10 + 150 + 8);
}

TEST_F(SuperCollectionViewTest, HeadersAndFootersAreAskedOnlyForSectionsWithASize) {
    struct Case {
        bool need;
        CGSize header, footer;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases{
        {false, {375, 40}, {375, 30}, {}},  // sizes given but not wanted: no supplementary views
        {true, {375, 40}, {0, 0}, {"header 0", "header 1"}},
        {true, {0, 0}, {375, 30}, {"footer 0", "footer 1"}},
    };
    for (const auto& c : cases) {
        log.clear();
        // Two sections with one item each, so a wanted header or footer is asked for twice, in the
        // order of the sections.
        auto cv = makeGrid({1, 1}, c.need, c.header, c.footer);
        cv->layoutIfNeeded();
        std::vector<std::string> asked;
        for (const auto& l : log)
            if (l.rfind("header", 0) == 0 || l.rfind("footer", 0) == 0) asked.push_back(l);
        // Compares the full list, so a block asked for a section whose size is zero would appear
        // as an extra entry.
        EXPECT_EQ(asked, c.expected);
        // An old grid left in the window would share the log and the counts with the next one and
        // could add its own entries.
        cv->removeFromSuperview();
    }
}

TEST_F(SuperCollectionViewTest, TapsSelectThroughTheBlockAndDoNothingWithoutIt) {
    auto cv = makeGrid({6});
    cv->layoutIfNeeded();
    // The centre of the first item, which covers 120 × 150 points from the top left corner.
    tap(60, 75);  // item 0, no block: nothing happens, nothing fails
    advance(0.5);

    std::vector<std::string> selected;
    cv->didSelectItem = [&](UICollectionView&, const NSIndexPath& p) { selected.push_back(ip(p)); };
    // One line further down, 150 for the item and 8 for the spacing. With three items to a line
    // the first one there has index 3.
    tap(60, 75 + 158);  // item 3, second line
    advance(0.5);
    EXPECT_EQ(selected, std::vector<std::string>{"0.3"});
}

TEST_F(SuperCollectionViewTest, ScrollEventsReachTheirBlocksWithoutTheDecelerateFlag) {
    // Twenty lines make 20 × 150 + 19 × 8 = 3152 points of content in a view 600 high, which
    // leaves the fling room to run.
    auto cv = makeGrid({60});
    cv->layoutIfNeeded();
    std::vector<std::string> events;
    // Counted and not logged, because the number of scroll events depends on the steps of the
    // movement and would make the order list unpredictable.
    int didScroll = 0;
    cv->scrollViewWillBeginDraggingInCV = [&](UIScrollView&) { events.push_back("willBeginDragging"); };
    cv->scrollViewDidScrollInCV = [&](UIScrollView&) { ++didScroll; };
    cv->scrollViewDidEndDragging = [&](UIScrollView&) { events.push_back("didEndDragging"); };
    cv->scrollViewWillBeginDeceleratingBlock = [&](UIScrollView&) {
        events.push_back("willBeginDecelerating");
    };
    cv->scrollViewDidEndDeceleratingBlock = [&](UIScrollView&) { events.push_back("didEndDecelerating"); };

    drag({200, 500}, {200, 200}, 0.2);  // a fling: released while moving
    advance(8);
    EXPECT_EQ(events, (std::vector<std::string>{"willBeginDragging", "didEndDragging",
                                                "willBeginDecelerating", "didEndDecelerating"}));
    EXPECT_GT(didScroll, 0);
    // The finger itself travels 300 points, so an offset beyond that shows that the content went
    // on moving after the release.
    EXPECT_GT(cv->contentOffset().y, 300);

    events.clear();
    // The last argument keeps the finger down after the movement, so the release can be sent
    // separately.
    drag({200, 400}, {200, 300}, 0.3, false);  // moved, then held still before lifting
    // Holding still lets the finger's speed fall away before it lifts, and without speed neither
    // of the two decelerating blocks may be called.
    advance(0.3);
    up(200, 300);
    advance(8);
    EXPECT_EQ(events, (std::vector<std::string>{"willBeginDragging", "didEndDragging"}));
}

TEST_F(SuperCollectionViewTest, NibConfigurationRegistersTheNibUnderTheDefaultIdWhenGivenNone) {
    // Puts a factory in the place of a nib file: the name given to the configuration leads to this
    // function, which creates the cell.
    UINib::registerNibNamed("StaticPaperCell", [](const CGRect& frame) {
        return std::make_shared<StaticPaperCollectionViewCell>(frame);
    });
    for (const std::string givenId : {"", "pickerCell"}) {
        auto cv = std::make_shared<SuperCollectionView>(CGRectMake(0, 0, 375, 600));
        cv->InitCVWithBGColor(UIColor::clearColor(), true, {375, 20}, {375, 20}, "h", "f", "StaticPaperCell",
                              givenId);
        // An empty id makes the view register its cell under this default name; any caller that
        // passes none has to dequeue with it.
        const std::string id = givenId.empty() ? "collectionViewCellIdentifier" : givenId;
        auto cell = cv->dequeueReusableCellWithReuseIdentifier(id, NSIndexPath::indexPathForItem(0, 0));
        // The type of the cell shows that it was made by the nib's factory and is not a plain cell
        // registered under the same id.
        EXPECT_NE(std::dynamic_pointer_cast<StaticPaperCollectionViewCell>(cell), nullptr) << id;
        // Both supplementary kinds are registered under the ids given.
        EXPECT_NE(cv->dequeueReusableSupplementaryViewOfKind(UICollectionElementKindSectionHeader, "h",
                                                             NSIndexPath::indexPathForItem(0, 0)),
                  nullptr);
        EXPECT_NE(cv->dequeueReusableSupplementaryViewOfKind(UICollectionElementKindSectionFooter, "f",
                                                             NSIndexPath::indexPathForItem(0, 0)),
                  nullptr);
    }

    // Empties the recorded lines, so that any line found afterwards was written by the
    // configuration that follows.
    SystemLog::clearRecorded();
    auto cv = std::make_shared<SuperCollectionView>(CGRectMake(0, 0, 375, 600));
    // An unknown nib is reported in the log while the configuration itself returns normally. The
    // failure comes with the first dequeue, which finds nothing registered under the default id
    // and throws.
    cv->InitCVWithBGColor(UIColor::clearColor(), false, {}, {}, "", "", "NoSuchNib", "");
    EXPECT_FALSE(SystemLog::recordedLines().empty());
    EXPECT_THROW(cv->dequeueReusableCellWithReuseIdentifier("collectionViewCellIdentifier",
                                                            NSIndexPath::indexPathForItem(0, 0)),
                 std::logic_error);
}

class SuperTableViewTest : public TouchTest {};

TEST_F(SuperTableViewTest, ConfigurationAndBlocks) {
    auto tv = std::make_shared<SuperTableView>(CGRectMake(0, 0, 375, 600));
    tv->contentInsetAdjustmentBehavior = UIScrollViewContentInsetAdjustmentBehavior::Never;
    // The cell id is left empty, so the class is registered under the default name that the row
    // block dequeues below.
    tv->InitTVWithBGColor(UIColor::whiteColor(), SuperTableView::cellClass<UITableViewCell>(), "", true,
                          false, UITableViewCellSeparatorStyle::None);
    EXPECT_TRUE(tv->showsVerticalScrollIndicator);
    EXPECT_FALSE(tv->showsHorizontalScrollIndicator);
    EXPECT_EQ(tv->separatorStyle(), UITableViewCellSeparatorStyle::None);
    ASSERT_NE(tv->tableFooterView(), nullptr);
    // A footer view is present but has no height, so it takes no space under the last row.
    EXPECT_EQ(tv->tableFooterView()->frame().size.height, 0);

    std::vector<std::string> log;
    tv->numberSections = [](UITableView&) { return NSInteger(2); };
    tv->numberRows = [](UITableView&, NSInteger) { return NSInteger(10); };
    tv->heightRow = [](UITableView&, const NSIndexPath&) { return CGFloat(50); };
    tv->cellForRow = [](UITableView& t, const NSIndexPath& p) {
        return t.dequeueReusableCellWithIdentifier("tableViewCellIdentifier", p);
    };
    // Records the rows as they are about to appear, which tells the rows on screen from those
    // merely counted.
    tv->willDisplayCellBlock = [&](UITableView&, UITableViewCell&, const NSIndexPath& p) {
        log.push_back("display " + ip(p));
    };
    window->addSubview(tv);
    tv->layoutIfNeeded();
    // Without header and footer blocks the sections lie back to back.
    EXPECT_EQ(tv->rectForRowAtIndexPath(NSIndexPath::indexPathForRow(0, 1)).origin.y, 500);
    // A height of 600 divided by 50 for each row gives twelve rows; the other eight must not be
    // created yet.
    EXPECT_EQ(log.size(), 12u);  // the rows on screen
    EXPECT_EQ(log.front(), "display 0.0");

    tv->heightHeaderInSection = [](UITableView&, NSInteger) { return CGFloat(30); };
    tv->viewHeaderInSection = [](UITableView&, NSInteger) { return std::make_shared<UIView>(); };
    std::vector<std::string> selected;
    tv->didSelectInTV = [&](UITableView&, const NSIndexPath& p) { selected.push_back(ip(p)); };
    // The header blocks were set after the first layout, so they take effect through this reload.
    tv->reloadData();
    tv->layoutIfNeeded();
    // The second section's first row lies below the first header, ten rows of 50 and the second
    // header, at 560 instead of the earlier 500.
    EXPECT_EQ(tv->rectForRowAtIndexPath(NSIndexPath::indexPathForRow(0, 1)).origin.y, 30 + 500 + 30);
    EXPECT_NE(tv->headerViewForSection(0), nullptr);
    // Row 1 covers 50 to 100 below the header, so 75 hits its middle.
    tap(100, 30 + 75);  // row 0.1
    advance(0.5);
    EXPECT_EQ(selected, std::vector<std::string>{"0.1"});

    int scrolled = 0, began = 0;
    tv->scrollViewDidScrollInTV = [&](UIScrollView&) { ++scrolled; };
    tv->scrollViewWillBeginDraggingInTV = [&](UIScrollView&) { ++began; };
    // With headers the content is 2 × (30 + 500) = 1060 points high, more than the view's 600, so
    // this drag really scrolls.
    drag({100, 300}, {100, 200}, 0.2);
    advance(5);
    // One drag begins once, however many scroll events it and the movement after it produce.
    EXPECT_EQ(began, 1);
    EXPECT_GT(scrolled, 0);
}

}  // namespace
