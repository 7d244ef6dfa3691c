// The sort view and the static-wallpaper screen that no screen opens, driven directly: the sort view's
// entry bar and its two-column category grid (or the empty image), the category look-ups, and the
// static-wallpaper screen's search bar, its "热门" / "最新" pager and its page views.

#include <gtest/gtest.h>

#include "Categories/SortView.hpp"
#include "Categories/SortViewModel.hpp"
#include "Categories/StaticPaperViewController.hpp"
#include "CategoryScreenTestSupport.hpp"
#include "SDKs/UmengAnalytics.hpp"
#include "Search/StaticPaperSearchViewController.hpp"

namespace {

using PageViews = std::vector<std::pair<AnalyticsRecord::Kind, std::string>>;
constexpr auto Begin = AnalyticsRecord::Kind::PageBegin;
constexpr auto End = AnalyticsRecord::Kind::PageEnd;

// Drops the custom events and keeps each page begin and end in recorded order, so comparing the
// result with a literal list checks the sequence as well as the names.
PageViews pageViews() {
    PageViews out;
    for (const auto& record : UmengAnalytics::recordedEvents())
        if (record.kind != AnalyticsRecord::Kind::Event) out.emplace_back(record.kind, record.page);
    return out;
}

class SortAndStaticPaperTest : public CategoryScreenTest {
protected:
    // The look-up answers through a callback, so the models are copied out of it and the wait has
    // to end before the return. The lambda writes to locals by reference and must not run after
    // this function has left.
    SortViewModel::SortModels loadSorts() {
        bool done = false;
        SortViewModel::SortModels models;
        SortViewModel::getSortModelNetDataArr([&](auto answer) {
            models = answer;
            done = true;
        });
        waitUntil([&] { return done; });
        return models;
    }
    // The host is kept in the fixture so that it outlives this call. The view joins the host's
    // tree before createSortView builds its parts, and the layout pass afterwards gives the frames
    // the tests read.
    SortViewPtr showSortView() {
        host = std::make_shared<UIViewController>();
        show(host);
        auto view = std::make_shared<SortView>(UIScreen::mainScreen().bounds());
        host->view()->addSubview(view);
        view->createSortView();
        view->layoutIfNeeded();
        return view;
    }
    UIViewControllerPtr host;
};

TEST_F(SortAndStaticPaperTest, SortViewPutsTheEntryBarOverATwoColumnGrid) {
    for (const char* profile : {"se", "8", "x"}) {
        SCOPED_TRACE(profile);
        useProfile(profile);
        const CGSize screen = UIScreen::mainScreen().bounds().size;
        // The "x" profile has a top inset of 44 and a tab bar of 83; the other two use 20 and 49.
        // Each expected frame below switches on this flag.
        const bool tall = std::string(profile) == "x";
        auto view = showSortView();
        ASSERT_NE(view->searchV, nullptr);
        EXPECT_EQ(view->searchV->frame(),
                  CGRectMake(0, tall ? 44 : 20, screen.width, view->searchV->searchBtnHeight));
        // The bar scales with the screen width and then adds a fixed 17: a width of 375 gives 40 +
        // 17 = 57.
        EXPECT_FLOAT_EQ(view->searchV->searchBtnHeight, float(screen.width) * 40 / 375 + 17);
        EXPECT_EQ(view->searchV->searchLab->text(), "搜索想要的壁纸");
        ASSERT_NE(view->buadBannerView, nullptr);

        // The models go in before the grid is asked for, because createCollectionViewWithRefresh
        // chooses between grid and empty image by what modelDataArr holds at that moment.
        view->modelDataArr = loadSorts();
        ASSERT_EQ(view->modelDataArr.size(), 2u);
        view->createCollectionViewWithRefresh();
        view->layoutIfNeeded();
        ASSERT_NE(view->mainCollectionView, nullptr);
        const CGRect grid = view->mainCollectionView->frame();
        // The grid begins 5 points under the bar and ends at the tab bar. On 375 x 667 the bar
        // ends at 20 + 57 = 77, so the grid starts at 82 and is 667 - 49 - 77 - 5 = 536 high.
        EXPECT_EQ(grid,
                  CGRectMake(0, CGRectGetMaxY(view->searchV->frame()) + 5, screen.width,
                             screen.height - (tall ? 83 : 49) - CGRectGetMaxY(view->searchV->frame()) - 5));
        // The grid needs a layout pass of its own before it can be asked for cells.
        view->mainCollectionView->layoutIfNeeded();
        const auto first = view->mainCollectionView->cellForItemAtIndexPath({0, 0});
        const auto second = view->mainCollectionView->cellForItemAtIndexPath({0, 1});
        ASSERT_NE(first, nullptr);
        ASSERT_NE(second, nullptr);
        // The 36 points are two edges and one middle space of 12 each. On 375 x 667 an item is
        // 169.5 x 224, and the second one starts at 24 + 169.5 = 193.5.
        const CGSize item = CGSizeMake((screen.width - 36) / 2, screen.height * 224 / 667);
        EXPECT_EQ(first->frame(), CGRectMake(12, 0, item.width, item.height));
        EXPECT_EQ(second->frame(), CGRectMake(24 + item.width, 0, item.width, item.height))
            << "two columns side by side";
        EXPECT_EQ(textsIn(*second), std::vector<std::string>{"动漫"});
        EXPECT_TRUE(!view->resultNilIV || view->resultNilIV->isHidden());
    }
}

TEST_F(SortAndStaticPaperTest, SortViewWithoutCategoriesShowsTheEmptyImage) {
    sorts.clear();
    auto view = showSortView();
    view->modelDataArr = loadSorts();
    EXPECT_TRUE(view->modelDataArr.empty());
    view->createCollectionViewWithRefresh();
    view->layoutIfNeeded();
    EXPECT_EQ(view->mainCollectionView, nullptr);
    ASSERT_NE(view->resultNilIV, nullptr);
    EXPECT_FALSE(view->resultNilIV->isHidden());
    // The one request is the one loadSorts makes: neither showing the view nor building the empty
    // image asks again.
    EXPECT_EQ(sortRequests, 1);
}

TEST_F(SortAndStaticPaperTest, CategoryLookUpsGiveTheIdAndNameAtAnIndex) {
    const auto models = loadSorts();
    // With two models, index 2 is one past the end and -1 lies before the start. Both give empty
    // strings, so a caller can pass an index without checking it first.
    const struct {
        long index;
        const char* id;
        const char* name;
    } cases[] = {{0, "s1", "风景"}, {1, "s2", "动漫"}, {2, "", ""}, {-1, "", ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(SortViewModel::getTypeIdWithDataArr(models, c.index), c.id);
        EXPECT_EQ(SortViewModel::getSortNameWithDataArr(models, c.index), c.name);
    }
}

TEST_F(SortAndStaticPaperTest, StaticPaperScreenPlacesItsBarPagerAndPages) {
    for (const char* profile : {"8", "x"}) {
        SCOPED_TRACE(profile);
        useProfile(profile);
        const CGSize screen = UIScreen::mainScreen().bounds().size;
        const bool tall = std::string(profile) == "x";
        auto screenVC = std::make_shared<StaticPaperViewController>();
        push(screenVC);
        EXPECT_TRUE(screenVC->view()->backgroundColor()->isEqual(
            *UIColor::colorWithRed(22 / 255.0, 25 / 255.0, 34 / 255.0, 1)));

        ASSERT_NE(screenVC->staticPaperV, nullptr);
        EXPECT_EQ(screenVC->staticPaperV->frame(), screenVC->view()->bounds());
        const auto& bar = screenVC->staticPaperV->searchBarV;
        ASSERT_NE(bar, nullptr);
        screenVC->view()->layoutIfNeeded();
        EXPECT_EQ(bar->frame(), CGRectMake(12, tall ? 44 : 20, screen.width - 24, 66));

        const auto& pager = screenVC->pageView;
        ASSERT_NE(pager, nullptr);
        // The pager starts 54 points below the top inset while the bar is 66 high, so the two
        // overlap by 12: on "8" the bar ends at 20 + 66 = 86 and the pager begins at 74.
        const CGFloat y = tall ? 98 : 74;
        EXPECT_EQ(pager->frame(), CGRectMake(0, y, screen.width, screen.height - y - 49));
        EXPECT_EQ(pager->titles, (std::vector<std::string>{"热门", "最新"}));
        EXPECT_EQ(pager->titleHeight, 35);
        EXPECT_EQ(pager->subViewTopDis, 35);
        EXPECT_EQ(pager->topTitleLayoutType, 2);
        EXPECT_EQ(pager->bottomLineBtnSize, CGSizeMake(13, 3));
        ASSERT_EQ(pager->views.size(), 2u);
        for (NSInteger type : {0, 1}) {
            auto page =
                std::dynamic_pointer_cast<StaticPaperSubCollectionView>(pager->views[std::size_t(type)]);
            ASSERT_NE(page, nullptr);
            EXPECT_EQ(page->staticpaperSubType, type);
            // A page is measured from the bar's lower edge (86 or 110), not from the pager's top.
            // On 375 x 667 that gives 667 - 86 - 35 - 49 = 497, which is 12 less than the room
            // under the pager's titles.
            EXPECT_EQ(page->frame().size,
                      CGSizeMake(screen.width, screen.height - (tall ? 110 : 86) - 35 - 49));
        }
        auto hot = std::dynamic_pointer_cast<StaticPaperSubCollectionView>(pager->views[0]);
        EXPECT_EQ(hot->mainCollectV, nullptr) << "the hot page is handed no list";
        navigation->popViewControllerAnimated(false);
        advance(1);
    }
}

TEST_F(SortAndStaticPaperTest, StaticPaperScreenLogsItsPagesAsTheyAreSelected) {
    auto screenVC = std::make_shared<StaticPaperViewController>();
    // Cleared between construction and push, so the list holds just what the push itself logs: the
    // screen first, then the page selected at the start.
    UmengAnalytics::clearRecordedEvents();
    push(screenVC);
    EXPECT_EQ(pageViews(), (PageViews{{Begin, "静态壁纸页"}, {Begin, "静态壁纸热门页"}}));

    UmengAnalytics::clearRecordedEvents();
    screenVC->pageView->setSelectedIndex(1);
    advance(0.5);
    // A switch logs the begin of the chosen page first and then an end for both other names,
    // whether or not they had begun. The same pattern holds in the other direction.
    EXPECT_EQ(pageViews(),
              (PageViews{{Begin, "静态壁纸最新页"}, {End, "静态壁纸热门页"}, {End, "静态壁纸精选页"}}));

    UmengAnalytics::clearRecordedEvents();
    screenVC->pageView->setSelectedIndex(0);
    advance(0.5);
    EXPECT_EQ(pageViews(),
              (PageViews{{Begin, "静态壁纸热门页"}, {End, "静态壁纸最新页"}, {End, "静态壁纸精选页"}}));

    UmengAnalytics::clearRecordedEvents();
    navigation->popViewControllerAnimated(false);
    advance(1);
    // Leaving ends the screen and then all three page names, in a fixed order that does not depend
    // on which page was selected.
    EXPECT_EQ(
        pageViews(),
        (PageViews{
            {End, "静态壁纸页"}, {End, "静态壁纸热门页"}, {End, "静态壁纸最新页"}, {End, "静态壁纸精选页"}}));
}

TEST_F(SortAndStaticPaperTest, AWordTypedInTheBarOpensTheStaticResults) {
    auto screenVC = std::make_shared<StaticPaperViewController>();
    push(screenVC);
    const auto& field = screenVC->staticPaperV->searchBarV->searchTF;

    ASSERT_TRUE(field->becomeFirstResponder());
    window->handleTextInput("\n");
    advance(1);
    EXPECT_EQ(navigation->topViewController(), screenVC) << "an empty text opens nothing";

    // Focus is taken again, so the second try does not depend on whether the empty return ended
    // the editing.
    ASSERT_TRUE(field->becomeFirstResponder());
    window->handleTextInput("猫");
    window->handleTextInput(" ");
    window->handleTextInput("\n");
    advance(1);
    auto results =
        std::dynamic_pointer_cast<StaticPaperSearchViewController>(navigation->topViewController());
    ASSERT_NE(results, nullptr);
    // The trailing space survives: the text reaches the results screen untrimmed.
    EXPECT_EQ(results->searchStr, "猫 ");
    EXPECT_FALSE(field->isEditing());
}

}  // namespace
