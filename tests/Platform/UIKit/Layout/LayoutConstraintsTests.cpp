/*
 * Checks layout made from relations between views: a block describes edges, sizes and centres
 * through a maker, and a layout pass of the superview turns them into frames. The fixture supplies
 * a 375 by 812 superview and a sibling placed by its frame, and a table of cases runs each block
 * through the same steps. The single tests then cover what a table cannot: changing, replacing and
 * removing relations, resizing, conflicts, circles and views that have gone. Frames are read only
 * after layoutIfNeeded, since making constraints just marks the superview. Problems are observed
 * through the recorded system log, which the fixture clears before each test.
 */
#include <algorithm>
#include <functional>
#include <string>

#include "Foundation/SystemLog.hpp"
#include "Graphics/UIGraphics.hpp"
#include "Support/TestSupport.hpp"
#include "UIKit/LayoutConstraints.hpp"
#include "UIKit/UIImageView.hpp"
#include "UIKit/UILabel.hpp"
#include "UIKit/UIView.hpp"

namespace {

// Scale 1 keeps points and pixels equal, so the image's size is the size asked for. The image must
// be taken before the context ends, and the end balances the begin so that no context is left open
// for later drawing.
UIImagePtr blankImage(CGSize size) {
    UIGraphicsBeginImageContextWithOptions(size, false, 1);
    auto image = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    return image;
}

// Counts lines, not occurrences: a line that holds the text twice adds one. The count covers the
// time since the log was last cleared, so a test that checks twice sees the earlier lines again.
std::size_t loggedLinesContaining(const std::string& text) {
    auto lines = SystemLog::recordedLines();
    return std::size_t(std::count_if(
        lines.begin(), lines.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; }));
}

// Uses EXPECT for each part so that one wrong value does not hide the others. The tolerance
// absorbs rounding in sums such as 210 + 27.4.
void expectFrame(const UIViewPtr& view, const CGRect& expected, const std::string& what = {}) {
    const CGRect f = view->frame();
    EXPECT_NEAR(f.origin.x, expected.origin.x, 1e-6) << what;
    EXPECT_NEAR(f.origin.y, expected.origin.y, 1e-6) << what;
    EXPECT_NEAR(f.size.width, expected.size.width, 1e-6) << what;
    EXPECT_NEAR(f.size.height, expected.size.height, 1e-6) << what;
}

// Views are built afresh for each test, so frames and constraints do not carry over from one test
// to the next.
class LayoutConstraintsTest : public ManualClockTest {
protected:
    // The base set-up runs first. The closing layout pass settles the new tree, so a later
    // needsLayout() that is true comes from what the test did and not from adding the sibling.
    void SetUp() override {
        ManualClockTest::SetUp();
        SystemLog::clearRecorded();
        superview = std::make_shared<UIView>(CGRectMake(0, 0, 375, 812));
        sibling = std::make_shared<UIView>(CGRectMake(10, 100, 200, 50));
        superview->addSubview(sibling);
        superview->layoutIfNeeded();
    }
    // The view joins the superview here, before it gets constraints, because makeConstraints
    // refuses a view that has no superview.
    UIViewPtr add(UIViewPtr view = nullptr) {
        if (!view) view = std::make_shared<UIView>();
        superview->addSubview(view);
        return view;
    }
    UIViewPtr superview;
    UIViewPtr sibling;  // placed by its frame
};

// The cases are built when the tests are registered, before a fixture exists. The superview and
// sibling are therefore handed to the block as arguments instead of being captured. The expected
// frame is in the superview's coordinates.
struct PlacementCase {
    std::string name;
    std::function<UIViewPtr(LayoutConstraintsTest&)> makeView;  // null: a plain view
    std::function<void(ConstraintMaker&, const UIViewPtr& superview, const UIViewPtr& sibling)> block;
    CGRect expected;
};

class PlacementTest : public LayoutConstraintsTest, public ::testing::WithParamInterface<PlacementCase> {};

// Runs one row: build the view, install its constraints, lay out, compare. The final log check
// makes a row fail when it reaches the right frame but the engine complained on the way, for
// example about a conflict.
TEST_P(PlacementTest, ResolvesIntoTheFrame) {
    const PlacementCase& c = GetParam();
    UIViewPtr view = add(c.makeView ? c.makeView(*this) : nullptr);
    makeConstraints(view, [&](ConstraintMaker& make) { c.block(make, superview, sibling); });
    EXPECT_TRUE(superview->needsLayout()) << "making constraints asks the superview for layout";
    superview->layoutIfNeeded();
    expectFrame(view, c.expected, c.name);
    EXPECT_EQ(loggedLinesContaining("LayoutConstraints"), 0u) << c.name;
}

// Gives a view with a content size of its own, for rows that leave out the width or height.
UIViewPtr imageViewOf(CGSize size) {
    return std::make_shared<UIImageView>(blankImage(size));
}

// The label's width comes from its text, which the rows for bounds then limit or widen.
UIViewPtr labelWithText(const std::string& text) {
    auto label = std::make_shared<UILabel>();
    label->setText(text);
    return label;
}

INSTANTIATE_TEST_SUITE_P(
    Table, PlacementTest,
    ::testing::Values(PlacementCase{"edges with insets", nullptr,
                                    [](ConstraintMaker& make, const UIViewPtr& sup, const UIViewPtr&) {
                                        // The insets run top, left, bottom, right. The width is
                                        // 375 - 20 - 40 = 315 and the height 812 - 10 - 30 = 772.
                                        make.edges().equalTo(sup).insets(UIEdgeInsetsMake(10, 20, 30, 40));
                                    },
                                    CGRectMake(20, 10, 315, 772)},
                      PlacementCase{"left and right inset, top and height numbers", nullptr,
                                    [](ConstraintMaker& make, const UIViewPtr& sup, const UIViewPtr&) {
                                        // An inset moves both edges inwards, unlike an offset,
                                        // which adds the same signed number to each: left is 12,
                                        // right is 375 - 12 = 363, so the width is 351.
                                        make.left().right().equalTo(sup).inset(12);
                                        // A plain number for an edge is measured from the
                                        // superview's same edge, while for a height it is the
                                        // height itself.
                                        make.top().equalTo(20);
                                        make.height().equalTo(44);
                                    },
                                    CGRectMake(12, 20, 351, 44)},
                      PlacementCase{"leading and trailing are left and right", nullptr,
                                    [](ConstraintMaker& make, const UIViewPtr& sup, const UIViewPtr&) {
                                        // The trailing edge needs a negative offset to move
                                        // inwards: 375 - 5 = 370, less the leading 5, leaves 365.
                                        make.leading().equalTo(sup).offset(5);
                                        make.trailing().equalTo(sup).offset(-5);
                                        make.top().bottom().equalTo(sup);
                                    },
                                    CGRectMake(5, 0, 365, 812)},
                      PlacementCase{"centred with a size", nullptr,
                                    [](ConstraintMaker& make, const UIViewPtr& sup, const UIViewPtr&) {
                                        // The superview's centre is (187.5, 406). Taking off half
                                        // the size, 50 and 25, gives the origin (137.5, 381).
                                        make.center().equalTo(sup);
                                        make.size().equalTo(CGSizeMake(100, 50));
                                    },
                                    CGRectMake(137.5, 381, 100, 50)},
                      PlacementCase{"centre offset by a point", nullptr,
                                    [](ConstraintMaker& make, const UIViewPtr&, const UIViewPtr&) {
                                        // A point given for the centre is a distance from the
                                        // superview's centre, not a position: (187.5 + 10, 406 -
                                        // 20) is (197.5, 386), and half of 50 off each gives
                                        // (172.5, 361).
                                        make.center().equalTo(CGPointMake(10, -20));
                                        make.width().height().equalTo(50);
                                    },
                                    CGRectMake(172.5, 361, 50, 50)},
                      PlacementCase{"right and bottom pulled in by negative offsets", nullptr,
                                    [](ConstraintMaker& make, const UIViewPtr& sup, const UIViewPtr&) {
                                        // With no left or top, the origin follows from the far
                                        // edges: 375 - 15 - 60 = 300 and 812 - 34 - 60 = 718.
                                        make.right().equalTo(sup).offset(-15);
                                        make.bottom().equalTo(sup).offset(-34);
                                        make.size().equalTo(CGSizeMake(60, 60));
                                    },
                                    CGRectMake(300, 718, 60, 60)},
                      PlacementCase{"below a sibling with an offset", nullptr,
                                    [](ConstraintMaker& make, const UIViewPtr&, const UIViewPtr& sib) {
                                        // The sibling ends at 100 + 50 = 150, so the view starts
                                        // at 160. Without a named attribute, as for left below,
                                        // the sibling's same attribute is used.
                                        make.top().equalTo(sib, Attr::Bottom).offset(10);
                                        make.left().equalTo(sib);
                                        make.size().equalTo(CGSizeMake(80, 30));
                                    },
                                    CGRectMake(10, 160, 80, 30)},
                      PlacementCase{"right of a sibling, centred on it vertically", nullptr,
                                    [](ConstraintMaker& make, const UIViewPtr&, const UIViewPtr& sib) {
                                        // The sibling's right edge is 10 + 200 = 210, which gives
                                        // 237.4. Its vertical centre is 125, so a height of 20
                                        // starts at 115.
                                        make.left().equalTo(sib, Attr::Right).offset(27.4);
                                        make.centerY().equalTo(sib);
                                        make.width().height().equalTo(20);
                                    },
                                    CGRectMake(237.4, 115, 20, 20)},
                      PlacementCase{"equal width at half, equal height", nullptr,
                                    [](ConstraintMaker& make, const UIViewPtr& sup, const UIViewPtr& sib) {
                                        // The multiplier acts on the sibling's width, 200 * 0.5 =
                                        // 100, and leaves the separate height relation at 50.
                                        make.width().equalTo(sib).multipliedBy(0.5);
                                        make.height().equalTo(sib);
                                        make.left().top().equalTo(sup);
                                    },
                                    CGRectMake(0, 0, 100, 50)},
                      PlacementCase{"size of a sibling plus a size offset", nullptr,
                                    [](ConstraintMaker& make, const UIViewPtr& sup, const UIViewPtr& sib) {
                                        // The offset is added per dimension: 200 + 24 = 224 and 50
                                        // + 20 = 70.
                                        make.size().equalTo(sib).sizeOffset(CGSizeMake(24, 20));
                                        make.left().top().equalTo(sup);
                                    },
                                    CGRectMake(0, 0, 224, 70)},
                      PlacementCase{"size from an image's size", nullptr,
                                    [](ConstraintMaker& make, const UIViewPtr& sup, const UIViewPtr&) {
                                        // Here the size is a fixed number read from an image,
                                        // while the view itself is plain. Centring gives 187.5 -
                                        // 20 = 167.5.
                                        make.size().equalTo(blankImage(CGSizeMake(40, 30))->size());
                                        make.centerX().equalTo(sup);
                                        make.top().equalTo(sup).offset(8);
                                    },
                                    CGRectMake(167.5, 8, 40, 30)},
                      PlacementCase{"an image view takes its image's size when none is given",
                                    [](LayoutConstraintsTest&) { return imageViewOf(CGSizeMake(40, 30)); },
                                    [](ConstraintMaker& make, const UIViewPtr& sup, const UIViewPtr&) {
                                        // No width or height is given, so both come from the
                                        // image, and the centre relation needs that width: 187.5 -
                                        // 40 / 2 = 167.5.
                                        make.centerX().equalTo(sup);
                                        make.top().equalTo(sup);
                                    },
                                    CGRectMake(167.5, 0, 40, 30)},
                      PlacementCase{
                          "at most: a long label is held to the limit",
                          [](LayoutConstraintsTest&) { return labelWithText("一段很长很长的说明文字"); },
                          [](ConstraintMaker& make, const UIViewPtr& sup, const UIViewPtr&) {
                              // One offset after two chained attributes applies to both, so left
                              // and top are each 10.
                              make.left().top().equalTo(sup).offset(10);
                              // The text alone is wider than 100, so the bound decides the width.
                              // For a shorter text it would have no effect.
                              make.width().lessThanOrEqualTo(100);
                              make.height().equalTo(20);
                          },
                          CGRectMake(10, 10, 100, 20)},
                      PlacementCase{"at least: a short label is widened",
                                    [](LayoutConstraintsTest&) { return labelWithText("Hi"); },
                                    [](ConstraintMaker& make, const UIViewPtr& sup, const UIViewPtr&) {
                                        make.left().top().equalTo(sup);
                                        // The mirror case: the text alone is narrower than 80, so
                                        // the lower bound sets the width.
                                        make.width().greaterThanOrEqualTo(80);
                                        make.height().equalTo(20);
                                    },
                                    CGRectMake(0, 0, 80, 20)},
                      PlacementCase{"at least an edge: a centred wide image shrinks to keep its margins",
                                    [](LayoutConstraintsTest&) { return imageViewOf(CGSizeMake(400, 20)); },
                                    [](ConstraintMaker& make, const UIViewPtr& sup, const UIViewPtr&) {
                                        // The image wants 400, which would put its left edge at
                                        // 187.5 - 200 = -12.5. Keeping the centre and a left edge
                                        // of at least 10 allows a half width of 177.5, so the
                                        // width becomes 355. The image's own size yields to the
                                        // relations.
                                        make.centerX().top().equalTo(sup);
                                        make.left().greaterThanOrEqualTo(sup).offset(10);
                                    },
                                    CGRectMake(10, 0, 355, 20)},
                      PlacementCase{"an at-most bound that holds changes nothing",
                                    [](LayoutConstraintsTest&) { return imageViewOf(CGSizeMake(40, 30)); },
                                    [](ConstraintMaker& make, const UIViewPtr& sup, const UIViewPtr&) {
                                        make.left().top().equalTo(sup);
                                        // The limit is 375 - 20 = 355. The image's width of 40 is
                                        // already below it, so the bound must not stretch the view
                                        // to the limit.
                                        make.width().lessThanOrEqualTo(sup).offset(-20);
                                    },
                                    CGRectMake(0, 0, 40, 30)},
                      PlacementCase{"an optional equality gives way to a required bound", nullptr,
                                    [](ConstraintMaker& make, const UIViewPtr& sup, const UIViewPtr&) {
                                        make.left().top().equalTo(sup);
                                        // The wish for 500 has a lower priority than the bound of
                                        // 375, so the width ends at 375. The row also expects an
                                        // empty log: an optional relation that gives way is no
                                        // conflict.
                                        make.width().equalTo(500).priorityHigh();
                                        make.width().lessThanOrEqualTo(sup);
                                        make.height().equalTo(10);
                                    },
                                    CGRectMake(0, 0, 375, 10)}),
    [](const ::testing::TestParamInfo<PlacementCase>& info) {
        std::string name;
        // Test names may hold only letters, digits and underscores, so "edges with insets" becomes
        // edges_with_insets. Names that differ only in punctuation would collide. The cast is
        // needed because isalnum is undefined for negative char values.
        for (char ch : info.param.name) name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
        return name;
    });

// A view's frame can be solved only after the views it refers to. Solving in subview order would
// place the third row against a second row that has no frame yet.
TEST_F(LayoutConstraintsTest, ResolvesInDependencyOrderWhateverTheOrderOfSubviews) {
    // Added bottom-up: the last row depends on the middle one, which depends on the first.
    auto third = add(), second = add(), first = add();
    makeConstraints(third, [&](ConstraintMaker& make) {
        make.top().equalTo(second, Attr::Bottom).offset(5);
        make.left().right().height().equalTo(second);
    });
    // The chain adds up as 20 + 93.75 + 5 = 118.75 for the second row and 118.75 + 93.75 + 5 =
    // 217.5 for the third.
    makeConstraints(second, [&](ConstraintMaker& make) {
        make.top().equalTo(first, Attr::Bottom).offset(5);
        make.left().right().height().equalTo(first);
    });
    makeConstraints(first, [&](ConstraintMaker& make) {
        make.top().left().equalTo(superview).offset(20);
        // The order matters within one view too: the width, 375 * 0.5 = 187.5, has to be known
        // before the height takes half of it, 93.75.
        make.width().equalTo(superview).multipliedBy(0.5);
        make.height().equalTo(first, Attr::Width).dividedBy(2);  // aspect ratio against its own width
    });
    superview->layoutIfNeeded();
    expectFrame(first, CGRectMake(20, 20, 187.5, 93.75));
    expectFrame(second, CGRectMake(20, 118.75, 187.5, 93.75));
    expectFrame(third, CGRectMake(20, 217.5, 187.5, 93.75));
}

// The badge hangs on a view that itself follows the superview, so the new size has to pass through
// two steps.
TEST_F(LayoutConstraintsTest, FollowsTheSuperviewWhenItIsResized) {
    auto view = add();
    makeConstraints(view, [&](ConstraintMaker& make) { make.edges().equalTo(superview).inset(10); });
    auto badge = add();
    makeConstraints(badge, [&](ConstraintMaker& make) {
        make.right().bottom().equalTo(view);
        make.size().equalTo(CGSizeMake(20, 20));
    });
    superview->layoutIfNeeded();
    expectFrame(view, CGRectMake(10, 10, 355, 792));
    // The new size alone must ask for layout; no constraint is touched. The view becomes 414 - 20
    // = 394 by 896 - 20 = 876, and the badge's origin is 10 + 394 - 20 = 384 and 10 + 876 - 20 =
    // 866.
    superview->setFrame(CGRectMake(0, 0, 414, 896));
    EXPECT_TRUE(superview->needsLayout());
    superview->layoutIfNeeded();
    expectFrame(view, CGRectMake(10, 10, 394, 876));
    expectFrame(badge, CGRectMake(384, 866, 20, 20));
}

TEST_F(LayoutConstraintsTest, RemakeReplacesEveryConstraintOfTheView) {
    auto view = add();
    makeConstraints(view, [&](ConstraintMaker& make) {
        make.left().top().equalTo(superview).offset(10);
        make.size().equalTo(CGSizeMake(50, 50));
    });
    superview->layoutIfNeeded();
    expectFrame(view, CGRectMake(10, 10, 50, 50));
    // The new origin follows from the far edges: 375 - 10 - 263 = 102 and 812 - 10 - 50 = 752.
    remakeConstraints(view, [&](ConstraintMaker& make) {
        make.right().bottom().equalTo(superview).offset(-10);
        make.size().equalTo(CGSizeMake(263, 50));
    });
    // A size counts as two constraints, width and height, which with right and bottom makes four.
    EXPECT_EQ(installedConstraints(*view).size(), 4u) << "the old left and top are gone";
    superview->layoutIfNeeded();
    expectFrame(view, CGRectMake(102, 752, 263, 50));
    // A left of 10 kept from before would clash with the new relations, since 10 + 263 is 273 and
    // not 365. The empty log shows that it is gone.
    EXPECT_EQ(loggedLinesContaining("LayoutConstraints"), 0u) << "no conflict with the dropped ones";
}

// An update finds the installed constraint with the same relation and changes its constant.
// Relations that the block does not mention, here the width of 50, stay as they are.
TEST_F(LayoutConstraintsTest, UpdateChangesConstantsOfTheSameRelations) {
    auto view = add();
    makeConstraints(view, [&](ConstraintMaker& make) {
        make.top().equalTo(sibling, Attr::Bottom).offset(10);
        make.left().equalTo(superview).offset(0);
        make.size().equalTo(CGSizeMake(50, 40));
    });
    superview->layoutIfNeeded();
    // The returned list follows the order in the block, so kept[0] is the top and kept[1] the
    // height. The top becomes 150 + 30 = 180.
    auto kept = updateConstraints(view, [&](ConstraintMaker& make) {
        make.top().equalTo(sibling, Attr::Bottom).offset(30);
        make.height().equalTo(60);
        make.left().equalTo(20);  // a number relates to the superview: the same relation as above
    });
    EXPECT_EQ(installedConstraints(*view).size(), 4u) << "no relation was added";
    superview->layoutIfNeeded();
    expectFrame(view, CGRectMake(20, 180, 50, 60));

    // A kept constraint changes later, and the superview lays out again.
    kept[0]->offset(0);
    // Changing the constant through the kept handle is enough to mark the superview; with an
    // offset of 0 the top returns to the sibling's bottom, 150.
    EXPECT_TRUE(superview->needsLayout());
    superview->layoutIfNeeded();
    expectFrame(view, CGRectMake(20, 150, 50, 60));

    // Removing a relation does not reset what it produced. The plain view has no content size to
    // fall back on, so the last height of 60 remains, and top, left and width are the three
    // constraints left.
    kept[1]->uninstall();
    superview->layoutIfNeeded();
    EXPECT_EQ(view->frame().size.height, 60) << "without a height relation the view keeps its height";
    EXPECT_EQ(installedConstraints(*view).size(), 3u);
}

// Both labels lack some size relation, so their text has to fill in the missing dimension.
TEST_F(LayoutConstraintsTest, LabelsFollowTheirTextAndWrapAtTheirWidth) {
    auto label = std::static_pointer_cast<UILabel>(add(labelWithText("短")));
    makeConstraints(label, [&](ConstraintMaker& make) { make.center().equalTo(superview); });
    superview->layoutIfNeeded();
    // Kept as a number because the same label gets a longer text next, and the two widths are
    // compared.
    const CGFloat shortWidth = label->frame().size.width;
    label->setText("一段很长很长的说明文字");
    EXPECT_TRUE(superview->needsLayout()) << "a new text asks the superview for layout";
    superview->layoutIfNeeded();
    EXPECT_NEAR(label->frame().size.width, label->intrinsicContentSize().width, 1e-6);
    EXPECT_GT(label->frame().size.width, shortWidth);
    // The label grows to both sides: its centre stays at 375 / 2 although its width has changed.
    EXPECT_NEAR(label->center().x, 187.5, 1e-6);

    auto notes = std::make_shared<UILabel>();
    // Zero means no limit on the number of lines, so the height can grow with the wrapped text.
    notes->setNumberOfLines(0);
    notes->setText(
        "1. 更新了太多人吐槽的界面。\n2. 优化了更加流畅的壁纸体验。\n3. "
        "增加了最新的壁纸内容，快来升级体验吧。");
    add(notes);
    // Left and right fix the width at 314.5. The height is left open and must be measured at that
    // width, so the width has to be solved first.
    makeConstraints(notes, [&](ConstraintMaker& make) {
        make.left().equalTo(superview).offset(26);
        make.right().equalTo(superview).offset(-34.5);
        make.top().equalTo(label, Attr::Bottom).offset(8);
    });
    superview->layoutIfNeeded();
    EXPECT_NEAR(notes->frame().size.width, 375 - 26 - 34.5, 1e-6);
    // The zero height passed here does not act as a limit, as the next check on the same height
    // shows.
    EXPECT_NEAR(notes->frame().size.height, notes->sizeThatFits({notes->frame().size.width, 0}).height, 1e-6);
    // The two line breaks in the text give at least three lines. One point is taken off to allow
    // for rounding.
    EXPECT_GT(notes->frame().size.height, 3 * notes->font()->lineHeight() - 1) << "wraps into lines";
}

// When required relations contradict each other, the one made first is kept and the later one is
// logged and dropped. The order inside the block is thus part of what is tested.
TEST_F(LayoutConstraintsTest, ConflictsAreLoggedOnceAndTheRestResolves) {
    auto view = add();
    makeConstraints(view, [&](ConstraintMaker& make) {
        make.left().top().equalTo(superview);
        make.width().equalTo(100);
        make.width().equalTo(200);  // contradicts the first
        make.height().equalTo(30);
        // Left 0 and width 100 put the right edge at 100, while this asks for 365. With the second
        // width, that makes the two logged conflicts.
        make.right().equalTo(superview).offset(-10);  // contradicts left + width
    });
    superview->layoutIfNeeded();
    expectFrame(view, CGRectMake(0, 0, 100, 30));
    EXPECT_EQ(loggedLinesContaining("conflicts"), 2u);
    // The resize forces a second pass in which both contradictions still exist, since the right
    // edge would now have to be 310. The count must stay at two.
    superview->setFrame(CGRectMake(0, 0, 320, 568));
    superview->layoutIfNeeded();
    EXPECT_EQ(loggedLinesContaining("conflicts"), 2u) << "each conflict is told once";
}

// Covers two ways a target can be unusable: it lives in another tree, or it has been destroyed. In
// both cases only the relation concerned is dropped.
TEST_F(LayoutConstraintsTest, RelationsToViewsThatAreGoneOrElsewhereAreLeftOut) {
    auto view = add();
    auto temporary = add();
    // The target has no constraints, so its own frame is used: its bottom is 300 + 10 = 310.
    temporary->setFrame(CGRectMake(0, 300, 10, 10));
    auto stranger = std::make_shared<UIView>(CGRectMake(0, 0, 50, 50));  // in no tree of ours
    makeConstraints(view, [&](ConstraintMaker& make) {
        make.top().equalTo(temporary, Attr::Bottom);
        make.left().equalTo(stranger, Attr::Right);
        make.size().equalTo(CGSizeMake(40, 40));
    });
    superview->layoutIfNeeded();
    EXPECT_EQ(view->frame().origin.y, 310);
    EXPECT_EQ(loggedLinesContaining("outside the superview's tree"), 1u);

    // Leaving the superview and resetting the local pointer together destroy the view. The message
    // checked below therefore also shows that a constraint does not keep its target alive.
    temporary->removeFromSuperview();
    temporary.reset();
    // Asks for a pass explicitly, so the check does not depend on whether removing a subview
    // already did.
    superview->setNeedsLayout();
    superview->layoutIfNeeded();
    EXPECT_EQ(view->frame().size, CGSizeMake(40, 40)) << "the rest still resolves";
    EXPECT_EQ(loggedLinesContaining("no longer exists"), 1u);
}

// Each view's left edge waits for the other's right edge, so no order of solving satisfies both.
// One relation has to read a current frame instead.
TEST_F(LayoutConstraintsTest, CircularRelationsResolveAgainstCurrentFramesWithoutHanging) {
    auto a = add(), b = add();
    a->setFrame(CGRectMake(0, 0, 10, 10));
    b->setFrame(CGRectMake(0, 0, 10, 10));
    makeConstraints(a, [&](ConstraintMaker& make) {
        make.left().equalTo(b, Attr::Right);
        // The multiplier applies to all three attributes: the top stays 0 because the superview's
        // top is 0, and the width is 37.5.
        make.top().width().height().equalTo(superview).multipliedBy(0.1);
    });
    makeConstraints(b, [&](ConstraintMaker& make) {
        make.left().equalTo(a, Attr::Right);
        make.top().width().height().equalTo(a);
    });
    superview->layoutIfNeeded();
    EXPECT_EQ(a->frame().size.width, 37.5);
    EXPECT_EQ(loggedLinesContaining("circular"), 1u) << "one relation breaks the circle";
    // This holds only if b was solved from a's new frame, so the relation that gave way is a's
    // left edge. Had b used a's old right edge, it would stand at 10.
    EXPECT_EQ(b->frame().origin.x, a->frame().origin.x + 37.5);
}

// Bad input is logged and skipped, and usable relations from the same block still take effect.
TEST_F(LayoutConstraintsTest, AViewWithoutASuperviewOrARelationIsRefused) {
    auto loose = std::make_shared<UIView>();
    EXPECT_TRUE(makeConstraints(loose, [](ConstraintMaker& make) { make.edges().equalTo(10); }).empty());
    EXPECT_EQ(loggedLinesContaining("without a superview"), 1u);

    auto view = add();
    // Four different numbers make it visible which parts were touched. Only the width changes,
    // from 3 to 1; left, top and height keep their values because their relations were refused or
    // never made.
    view->setFrame(CGRectMake(1, 2, 3, 4));
    makeConstraints(view, [&](ConstraintMaker& make) {
        make.left();                              // no relation
        make.top().equalTo(UIViewPtr());          // no view
        make.width().equalTo(CGPointMake(1, 1));  // a point for a size is taken as its x
        make.left().equalTo(CGSizeMake(1, 1));    // an edge cannot take a size
    });
    superview->layoutIfNeeded();
    expectFrame(view, CGRectMake(1, 2, 1, 4));
    // A lower bound, for the three refused relations. The log has not been cleared since the loose
    // view was refused above.
    EXPECT_GE(loggedLinesContaining("LayoutConstraints"), 3u);
}

// Constraints belong to the view's place under its old superview, so leaving it removes them for
// good, and joining another parent does not bring them back.
TEST_F(LayoutConstraintsTest, ChildrenThatMoveAwayLeaveTheirConstraintsBehind) {
    auto view = add();
    makeConstraints(view, [&](ConstraintMaker& make) { make.edges().equalTo(superview); });
    superview->layoutIfNeeded();
    auto other = std::make_shared<UIView>(CGRectMake(0, 0, 100, 100));
    view->removeFromSuperview();
    other->addSubview(view);
    EXPECT_TRUE(installedConstraints(*view).empty());
    // Both parents are laid out, since either could still move the view. Edges applied in the new
    // parent would have shrunk it to 100 by 100.
    superview->layoutIfNeeded();
    other->layoutIfNeeded();
    EXPECT_EQ(view->frame().size, CGSizeMake(375, 812)) << "untouched in its new place";
}

}  // namespace
