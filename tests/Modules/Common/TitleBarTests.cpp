// The paging title bars: title and underline places by layout type and screen width, selection by a
// tap on touch-down and by swiping the pages, the title bar following the selected title, and the
// featured two-page pager on device profiles.

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Common/PageControlSuperView.hpp"
#include "Common/PageControlTwoView.hpp"
#include "Graphics/UIFont.hpp"
#include "Support/TouchTestSupport.hpp"
#include "UIKit/UIScreen.hpp"

namespace {

// One recorder serves both kinds of pager: the single selectedAtIndexDelegate override answers for
// both interfaces. The callback that also carries the pager is kept in its own list, so a test can
// check that each callback fired the expected number of times.
struct SelectionLog : PageControlSuperViewDelegate, PageControlTwoViewDelegate {
    std::vector<NSInteger> indexes;
    std::vector<NSInteger> withPager;
    void selectedAtIndexDelegate(NSInteger index) override { indexes.push_back(index); }
    void selectedAtIndexDelegatePageView(NSInteger index, PageControlSuperView&) override {
        withPager.push_back(index);
    }
};

// Blank pages are enough, because the tests look only at their frames and at the scroll offset.
std::vector<UIViewPtr> pages(std::size_t n) {
    std::vector<UIViewPtr> out;
    for (std::size_t i = 0; i < n; ++i) out.push_back(std::make_shared<UIView>());
    return out;
}

class TitleBarTest : public TouchTest {
protected:
    // The screen is shared by all tests, and the featured pager test changes its profile. The
    // profile is saved once the base set-up has run and restored before the base tear-down, even
    // when an assertion ends the test early.
    void SetUp() override {
        TouchTest::SetUp();
        profile = UIScreen::mainScreen().profile();
    }
    void TearDown() override {
        UIScreen::mainScreen().setProfile(profile);
        TouchTest::TearDown();
    }

    // Titles are 15 points normally and 18 when selected, the title area is 44 high and the
    // underline is 20 by 2. The type picks the layout: these tests use 0 for packed titles, 1 for
    // three columns, 2 for evenly spaced titles, 4 for pills and 5 for a gradient underline. There
    // is one page per title.
    PageControlSuperViewPtr makeBar(const CGRect& frame, std::vector<std::string> titles, NSInteger type) {
        const std::size_t n = titles.size();
        return PageControlSuperView::initWithFrame(frame, titles, UIColor::grayColor(), UIColor::blackColor(),
                                                   15, 18, pages(n), 44, 0, 44, UIColor::redColor(),
                                                   CGSizeMake(20, 2), type);
    }
    // The centre of a title button in window coordinates.
    CGPoint centreOf(const UIButtonPtr& button) {
        // The button's bar must already be in the window, or the result is no use as a touch
        // position.
        const CGRect f = button->convertRectToView(button->bounds(), window.get());
        return {CGRectGetMidX(f), CGRectGetMidY(f)};
    }

    DeviceProfile profile;
};

TEST_F(TitleBarTest, TwoColumnTitlesAndPagesFollowTheScreenWidth) {
    for (const char* name : {"se", "8", "8plus"}) {
        const DeviceProfile* p = UIScreen::profileNamed(name);
        ASSERT_NE(p, nullptr);
        // Only the frame takes the size of the named profile; the main screen keeps its own. The
        // spacing checked below therefore has to come from the bar's width.
        const CGFloat w = p->size.width, h = p->size.height;
        auto bar = makeBar(CGRectMake(0, 0, w, h), {"动态壁纸", "静态壁纸"}, 2);
        const auto& buttons = bar->topBtnMuArr();
        ASSERT_EQ(buttons.size(), 2u);
        const CGRect first = buttons[0]->frame(), second = buttons[1]->frame();
        // Two titles of equal width leave three equal gaps. With a width of 375 and titles 75
        // wide, s = (375 - 150) / 3 = 75, which puts the titles at 75 and 225 and leaves 75 on the
        // right.
        const CGFloat lw = first.size.width, s = (w - 2 * lw) / 3;
        EXPECT_NEAR(first.origin.x, s, 1e-6) << name;
        EXPECT_NEAR(second.origin.x, s + lw + s, 1e-6) << name;
        EXPECT_NEAR(first.origin.y, (44 - first.size.height) / 2, 1e-6) << name;
        // The underline is centred 5 points under the selected title.
        const CGRect line = bar->bottomLineBtn()->frame();
        // Half of the width left over goes on each side: under a title 75 wide, the 20-point line
        // starts (75 - 20) / 2 = 27.5 points in.
        EXPECT_NEAR(line.origin.x, first.origin.x + (lw - 20) / 2, 1e-6) << name;
        EXPECT_NEAR(line.origin.y, CGRectGetMaxY(first) + 5, 1e-6) << name;
        EXPECT_EQ(line.size.width, 20);
        // Pages side by side under the title area; the bar does not scroll.
        EXPECT_EQ(bar->views[1]->frame().origin.x, w) << name;
        EXPECT_EQ(bar->views[1]->frame().origin.y, 44);
        EXPECT_EQ(bar->views[1]->frame().size.height, h - 44);
        EXPECT_EQ(bar->pageScrollView()->contentSize().width, 2 * w);
        EXPECT_EQ(bar->topScrollView()->contentSize().width, 19);
        // Title 0 is selected at creation and takes no touches.
        EXPECT_EQ(bar->selectedIndex(), 0);
        EXPECT_TRUE(buttons[0]->isSelected());
        EXPECT_FALSE(buttons[0]->isUserInteractionEnabled());
        EXPECT_EQ(buttons[0]->titleLabel()->font()->pointSize(), 18);
        EXPECT_EQ(buttons[1]->titleLabel()->font()->pointSize(), 15);
    }
}

TEST_F(TitleBarTest, SwipingThePagesSelectsTheTitleAndSettlingBackTellsTheDelegateAgain) {
    auto bar = makeBar(CGRectMake(0, 0, 375, 812), {"推荐", "最新", "最热"}, 2);
    window->addSubview(bar);
    auto log = std::make_shared<SelectionLog>();
    bar->delegate = log;

    drag({300, 400}, {60, 400}, 0.25);  // more than half a page to the left
    // Long enough for the pages to stop moving, so the offset below is the resting one: page 1 at
    // 375.
    advance(5);
    EXPECT_EQ(bar->pageScrollView()->contentOffset().x, 375);
    EXPECT_EQ(bar->selectedIndex(), 1);
    // One swipe must produce exactly one call of each delegate method, however many scroll events
    // it caused on the way.
    EXPECT_EQ(log->indexes, std::vector<NSInteger>{1});
    EXPECT_EQ(log->withPager, std::vector<NSInteger>{1});
    const CGRect title = bar->topBtnMuArr()[1]->frame();
    EXPECT_NEAR(bar->bottomLineBtn()->frame().origin.x, title.origin.x + (title.size.width - 20) / 2, 1e-6);
    EXPECT_TRUE(bar->topBtnMuArr()[1]->isSelected());
    EXPECT_FALSE(bar->topBtnMuArr()[0]->isSelected());

    // A short drag that settles on the same page reports the same index again.
    drag({200, 400}, {150, 400}, 0.5, false);
    advance(0.3);
    up(150, 400);
    advance(5);
    EXPECT_EQ(bar->pageScrollView()->contentOffset().x, 375);
    // The index has not changed, yet settling reports it once more. A delegate therefore has to
    // cope with the same index twice in a row.
    EXPECT_EQ(log->indexes, (std::vector<NSInteger>{1, 1}));
}

TEST_F(TitleBarTest, TitlesSelectOnTouchDownAndTheSelectedTitleIgnoresTaps) {
    auto bar = makeBar(CGRectMake(0, 0, 375, 812), {"推荐", "最新", "最热"}, 1);  // three columns
    window->addSubview(bar);
    auto log = std::make_shared<SelectionLog>();
    bar->delegate = log;

    const CGPoint third = centreOf(bar->topBtnMuArr()[2]);
    down(third.x, third.y);
    advance(0.2);  // the title bar is a scroll view: it holds a touch a moment before passing it on
    EXPECT_EQ(bar->selectedIndex(), 2);  // before the finger lifts
    // Page 2 starts at 2 x 375 = 750, so the pages have already moved along with the title.
    EXPECT_EQ(bar->pageScrollView()->contentOffset().x, 750);
    up(third.x, third.y);
    advance(0.5);

    tap(third.x, third.y);  // the selected title
    advance(0.5);
    // The single entry belongs to the touch-down. Neither lifting the finger nor the later tap on
    // the selected title, which takes no touches, may add another.
    EXPECT_EQ(log->indexes, std::vector<NSInteger>{2});
}

TEST_F(TitleBarTest, APackedBarScrollsToShowATitleBeyondItsWidth) {
    std::vector<std::string> titles;
    // Twelve titles of this length cannot fit in 375 points, which guarantees that some title
    // starts past the right edge.
    for (int i = 1; i <= 12; ++i) titles.push_back("分类标题" + std::to_string(i));
    auto bar = makeBar(CGRectMake(0, 0, 375, 812), titles, 0);
    const auto& buttons = bar->topBtnMuArr();
    // Packed from x = 19 with 26-point gaps; the bar scrolls as far as the last one.
    EXPECT_EQ(buttons[0]->frame().origin.x, 19);
    EXPECT_NEAR(buttons[1]->frame().origin.x, CGRectGetMaxX(buttons[0]->frame()) + 26, 1e-6);
    EXPECT_NEAR(bar->topScrollView()->contentSize().width, CGRectGetMaxX(buttons.back()->frame()) + 26, 1e-6);

    // Picks the first title that is entirely out of sight while the bar is unscrolled; its
    // position in the vector is also its index.
    const auto beyond = std::find_if(buttons.begin(), buttons.end(),
                                     [](const UIButtonPtr& b) { return b->frame().origin.x > 375; });
    ASSERT_NE(beyond, buttons.end());
    const CGRect f = (*beyond)->frame();
    bar->setSelectedIndex(beyond - buttons.begin());
    advance(0.3);
    // The bar stops with the title one title-width short of the right edge. For a title 80 wide at
    // x = 400 the offset is 400 - 375 + 160 = 185, so it shows from 215 to 295, with 80 points
    // free for its neighbour.
    EXPECT_NEAR(bar->topScrollView()->contentOffset().x, f.origin.x - 375 + 2 * f.size.width, 1e-6);

    // Title 1 starts within the first 375 points, so selecting it must bring the bar all the way
    // back to the start.
    bar->setSelectedIndex(1);
    advance(0.3);
    EXPECT_EQ(bar->topScrollView()->contentOffset().x, 0);
}

TEST_F(TitleBarTest, PillBarsShowOneGradientPillOrAGradientUnderline) {
    auto pills = makeBar(CGRectMake(0, 0, 375, 812), {"全部", "风景", "动漫", "情侣"}, 4);
    const auto& buttons = pills->topBtnMuArr();
    EXPECT_EQ(buttons[0]->frame().origin.x, 12);
    EXPECT_NEAR(buttons[1]->frame().origin.x, CGRectGetMaxX(buttons[0]->frame()) + 16, 1e-6);
    EXPECT_EQ(buttons[0]->frame().size.height, 44);
    // The order jumps forward over a title, reaches the last one and then goes back, so a pill
    // left behind on an earlier button would be caught.
    for (NSInteger selected : {0, 2, 3, 1}) {
        pills->setSelectedIndex(selected);
        int withGradient = 0;
        for (std::size_t i = 0; i < buttons.size(); ++i) {
            const auto& layers = buttons[i]->layer()->sublayers();
            // There is one gradient layer, moved from button to button. It has to be the first
            // sublayer, because sublayers are drawn in order and the title must appear on top of
            // it.
            const bool has = !layers.empty() && layers.front() == pills->btnBgLayer();
            withGradient += has;
            EXPECT_EQ(has, NSInteger(i) == selected);
        }
        EXPECT_EQ(withGradient, 1);
        // Titles differ in width, so the shared layer must be resized at each move as well as
        // moved.
        EXPECT_EQ(pills->btnBgLayer()->frame().size.width,
                  buttons[std::size_t(selected)]->frame().size.width);
    }

    auto underlined = makeBar(CGRectMake(0, 0, 375, 812), {"全部", "风景", "动漫"}, 5);
    for (NSInteger selected : {0, 2}) {
        underlined->setSelectedIndex(selected);
        const CGRect title = underlined->topBtnMuArr()[std::size_t(selected)]->frame();
        const CGRect line = underlined->bottomLineBtn()->frame();
        EXPECT_NEAR(line.origin.x, title.origin.x + 4.5, 1e-6);
        EXPECT_NEAR(line.size.width, title.size.width - 9, 1e-6);
        EXPECT_NEAR(line.origin.y, CGRectGetMaxY(title) - 10, 1e-6);
        EXPECT_EQ(line.size.height, 8);
        EXPECT_FALSE(underlined->bottomLineBtn()->isHidden());
    }
}

TEST_F(TitleBarTest, SteppingToTheNextTitleStopsAtTheLast) {
    // With a single title the first is also the last, so a step has nowhere to go and the
    // selection stays at 0.
    auto single = makeBar(CGRectMake(0, 0, 375, 812), {"唯一"}, 2);
    EXPECT_EQ(single->selectedIndex(), 0);
    EXPECT_TRUE(single->topBtnMuArr()[0]->isSelected());
    single->setAutoTriggerNextTitleWithNextIndex();
    EXPECT_EQ(single->selectedIndex(), 0);

    auto two = makeBar(CGRectMake(0, 0, 375, 812), {"一", "二"}, 2);
    auto log = std::make_shared<SelectionLog>();
    two->delegate = log;
    two->setAutoTriggerNextTitleWithNextIndex();
    // The first step goes from 0 to 1; this one finds no next title. It must neither wrap round to
    // 0 nor report index 1 again, hence the single log entry.
    two->setAutoTriggerNextTitleWithNextIndex();
    EXPECT_EQ(two->selectedIndex(), 1);
    EXPECT_EQ(two->pageScrollView()->contentOffset().x, 375);
    EXPECT_EQ(log->indexes, std::vector<NSInteger>{1});
}

TEST_F(TitleBarTest, FeaturedPagerBarSitsUnderTheStatusBarOfTheProfile) {
    struct Case {
        const char* profile;
        CGFloat top;
    };
    // Tops are 44 on the "x" and "xr" profiles and 20 on "8" and "se".
    for (const Case& c : {Case{"x", 44}, Case{"8", 20}, Case{"xr", 44}, Case{"se", 20}}) {
        const DeviceProfile* p = UIScreen::profileNamed(c.profile);
        ASSERT_NE(p, nullptr);
        // Set before the pager is created: the top inset is not among the arguments of
        // initWithFrame, which passes only the bar's height of 40.
        UIScreen::mainScreen().setProfile(*p);
        auto pager = PageControlTwoView::initWithFrame(CGRectMake(0, 0, p->size.width, p->size.height),
                                                       {"精选", "最新"}, pages(2), 40, 0);
        // The pager is never added to a window here, so layout has to be forced before the frames
        // are read.
        pager->layoutIfNeeded();
        const CGRect bar = pager->featuredTopView()->frame();
        EXPECT_EQ(bar.origin.y, c.top) << c.profile;
        EXPECT_EQ(bar.size.width, p->size.width) << c.profile;
        EXPECT_EQ(bar.size.height, 40) << c.profile;
        const CGRect featured = pager->featuredFeatureBtn()->frame();
        EXPECT_EQ(featured.origin.x, 19);
        // Half of the bar's height of 40: the title is centred vertically within the bar, whatever
        // the status bar above it measures.
        EXPECT_NEAR(CGRectGetMidY(featured), 20, 1e-6);
        EXPECT_NEAR(pager->featuredNewestBtn()->frame().origin.x, CGRectGetMaxX(featured) + 15, 1e-6);
        const CGRect line = pager->selectLineBtn()->frame();
        EXPECT_NEAR(CGRectGetMidX(line), CGRectGetMidX(featured), 1e-6) << c.profile;
        EXPECT_NEAR(line.origin.y, CGRectGetMaxY(featured) + 9, 1e-6);
        EXPECT_NEAR(CGRectGetMaxX(pager->searchBtn()->frame()), p->size.width - 28, 1e-6);
    }
}

TEST_F(TitleBarTest, FeaturedPagerFollowsTheSwipeAndReselectsOnATap) {
    auto pager =
        PageControlTwoView::initWithFrame(CGRectMake(0, 0, 375, 812), {"精选", "最新"}, pages(2), 40, 0);
    window->addSubview(pager);
    // The pages need their frames before the drag starts, otherwise there would be nothing to
    // scroll.
    window->layoutIfNeeded();
    auto log = std::make_shared<SelectionLog>();
    pager->delegate = log;

    drag({300, 500}, {60, 500}, 0.25);
    advance(5);
    // The selection changes the fonts and with them the title widths, so layout runs again before
    // the frames are compared.
    window->layoutIfNeeded();
    EXPECT_EQ(pager->selectedIndex(), 1);
    EXPECT_TRUE(pager->featuredNewestBtn()->isSelected());
    EXPECT_FALSE(pager->featuredFeatureBtn()->isSelected());
    EXPECT_EQ(pager->featuredNewestBtn()->titleLabel()->font()->pointSize(), 19);
    EXPECT_EQ(pager->featuredFeatureBtn()->titleLabel()->font()->pointSize(), 16);
    const CGRect newest = pager->featuredNewestBtn()->frame();
    EXPECT_NEAR(CGRectGetMidX(pager->selectLineBtn()->frame()), CGRectGetMidX(newest), 1e-6);

    const CGRect f =
        pager->featuredNewestBtn()->convertRectToView(pager->featuredNewestBtn()->bounds(), window.get());
    tap(CGRectGetMidX(f), CGRectGetMidY(f));  // the selected title: selected again
    advance(0.5);
    // The first entry comes from the swipe, the second from the tap. Unlike the selected title of
    // a PageControlSuperView bar, the selected title here still takes touches and reports its
    // index again.
    EXPECT_EQ(log->indexes, (std::vector<NSInteger>{1, 1}));
}

}  // namespace
