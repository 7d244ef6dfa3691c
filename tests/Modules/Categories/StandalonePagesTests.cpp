// The pages and views that no screen opens, driven directly: the hot static list page (first page at once,
// geometry, tap, the placeholder of an empty first page and its refresh), the featured list model, the
// featured container's buttons, and the category tile page (asked once, tile geometry, tap).

#include <gtest/gtest.h>

#include "Categories/FeaturedView.hpp"
#include "Categories/FeaturedViewModel.hpp"
#include "Categories/FineAvatarSubPageView.hpp"
#include "Categories/FirstTabBarSubStaticPageView.hpp"
#include "Categories/PaperSortSubPageView.hpp"
#include "CategoryScreenTestSupport.hpp"
#include "Graphics/UIImage.hpp"
#include "UIKit/UILabel.hpp"

namespace {

class StandalonePagesTest : public CategoryScreenTest {
protected:
    // Each call replaces the host. Pages are handed the current host when they are made, so this
    // has to come before the page.
    void showHost() {
        host = std::make_shared<UIViewController>();
        show(host);
    }
    UIViewControllerPtr host;
};

TEST_F(StandalonePagesTest, TheHotStaticPageAsksAtOnceMeasuresItsItemsAndHandsATapOn) {
    // The hot page takes the first id of this configured list, so requests are looked up under it.
    const std::string hot = BuildSettings::list("staticListIds").at(0);
    for (const char* profile : {"x", "se"}) {
        SCOPED_TRACE(profile);
        useProfile(profile);
        showHost();
        const CGRect screen = UIScreen::mainScreen().bounds();
        // Creating the page is enough to start its first request; no further call follows before
        // the wait for items.
        auto page = FirstTabBarSubStaticPageView::initWithFrame(screen, host);
        host->view()->addSubview(page);
        waitForItems(*page, 18);
        // Only the latest request is compared, because the log runs on over both profiles. The
        // request asks for 12 while the grid ends up with 18 items, so the two numbers must not be
        // taken for one another.
        EXPECT_EQ(requestsFor(hot).back(), (ListRequest{hot, 1, 12}));
        const bool tall = std::string(profile) == "x";
        EXPECT_EQ(page->collectionV->frame(),
                  CGRectMake(0, 0, screen.size.width, screen.size.height - (tall ? 83 : 49)));
        const auto cell = page->collectionV->cellForItemAtIndexPath({0, 2});
        ASSERT_NE(cell, nullptr);
        // Three columns share the width after 36 points of margins. At a width of 375 an item is
        // 113 wide and 185 high, and the tall profile adds 35 for a height of 220.
        const CGFloat w = (screen.size.width - 36) / 3;
        EXPECT_NEAR(cell->frame().size.width, w, 0.01);
        EXPECT_NEAR(cell->frame().size.height, w * 185 / 113 + (tall ? 35 : 0), 0.01);
        EXPECT_EQ(cell->contentView()->layer()->cornerRadius(), 5);

        std::vector<NSInteger> tapped;
        // The page is captured by reference and not by value: the page owns this block, and an
        // owning copy in it would keep the page alive through itself.
        page->tapCellSelectedBlock = [&](NSInteger index, bool, NSInteger, int pageNumber, int total,
                                         const FirstTabBarSubStaticPageView::PaperList& list, CGRect frame) {
            tapped.push_back(index);
            EXPECT_EQ(pageNumber, 1);
            EXPECT_EQ(total, 3);
            EXPECT_EQ(list, page->dataMuArr);
            // This page passes an empty frame, so a receiver gets no start position for a
            // transition from the tapped cell.
            EXPECT_EQ(frame, CGRectZero);
        };
        tapCell(page->collectionV, 2);
        EXPECT_EQ(tapped, std::vector<NSInteger>{2});
        EXPECT_TRUE(!page->nullView || page->nullView->isHidden());
    }
}

TEST_F(StandalonePagesTest, AnEmptyFirstStaticPageShowsThePlaceholderWhoseRefreshAsksAgain) {
    const std::string hot = BuildSettings::list("staticListIds").at(0);
    // Set before the page exists, because the page asks from within its creation.
    setFailing(hot, 1, true);
    showHost();
    auto page = FirstTabBarSubStaticPageView::initWithFrame(UIScreen::mainScreen().bounds(), host);
    host->view()->addSubview(page);
    // Waits for an answer rather than for items, since a failed first page brings none.
    waitForAnswer(*page);
    ASSERT_NE(page->nullView, nullptr);
    EXPECT_FALSE(page->nullView->isHidden());
    EXPECT_EQ(page->collectionV, nullptr) << "no grid under the placeholder";

    setFailing(hot, 1, false);
    // The button's action is called directly. It has to start the first page afresh, hide the
    // placeholder and build the grid that was not there before.
    page->nullView->tapRefreshBtnAction(*page->nullView->refreshBtn);
    waitForItems(*page, 18);
    EXPECT_TRUE(page->nullView->isHidden());
    EXPECT_EQ(page->collectionV->numberOfItemsInSection(0), 18);
    // One request for the failed first try and one for the refresh; the recovery does not ask
    // twice.
    EXPECT_EQ(requestsFor(hot).size(), 2u);
}

// The hot static page and the static category page keep the total they hold when an answer brings
// items but a total of 0: the list goes on to its next page.
TEST_F(StandalonePagesTest, AnAnswerWithItemsAndATotalOfZeroKeepsTheTotalHeld) {
    using StaticGrid = PagedWallpaperGridView<StaticPapersSuperModelPtr, StaticPaperCollectionViewCell>;
    const std::string hot = BuildSettings::list("staticListIds").at(0);
    showHost();
    const CGRect frame = UIScreen::mainScreen().bounds();
    const struct {
        const char* name;
        std::string list;
        // The two pages start differently: the first asks on creation, the second only after
        // extensionRequetNetData. Each closure hides that, so the loop can treat both alike.
        std::function<std::shared_ptr<StaticGrid>()> open;
    } pages[] = {
        {"hot static page", hot, [&] { return FirstTabBarSubStaticPageView::initWithFrame(frame, host); }},
        {"static category page", "c7",
         [&] {
             auto page = FineAvatarSubPageView::initWithFrame(frame, "c7", true, host);
             page->extensionRequetNetData();
             return page;
         }},
    };
    for (const auto& p : pages) {
        SCOPED_TRACE(p.name);
        totals[p.list] = 3;
        // The first answer says 3 pages and the second says 0. Taking over the 0 would end the
        // list after 36 items; keeping the 3 lets page 3 be asked, which brings the count to 54.
        answeredTotals[{p.list, 2}] = 0;
        auto page = p.open();
        host->view()->addSubview(page);
        waitForItems(*page, 18);
        page->requestNextPage();
        waitForItems(*page, 36);
        EXPECT_EQ(page->totalPageCount, 3);
        page->requestNextPage();
        waitForItems(*page, 54);
        EXPECT_EQ(requestsFor(p.list).back().page, 3);
        page->removeFromSuperview();
    }
}

TEST_F(StandalonePagesTest, TheFeaturedModelAsksTwelveAPageAndAnswersNothingOnAFailure) {
    // Keyed by list id because the two requests may be answered in either order; the wait ends
    // when both keys are present.
    std::map<std::string, std::pair<std::size_t, int>> answers;
    FeaturedViewModel::FeaturedModels got;
    FeaturedViewModel::getFeaturedListWithFeaturedId("f1", 2, [&](auto models, int total) {
        answers["f1"] = {models.size(), total};
        got = models;
    });
    setFailing("f2", 1, true);
    FeaturedViewModel::getFeaturedListWithFeaturedId("f2", 1, [&](auto models, int total) {
        answers["f2"] = {models.size(), total};
    });
    waitUntil([&] { return answers.size() == 2; });
    EXPECT_EQ(requestsFor("f1"), (std::vector<ListRequest>{{"f1", 2, 12}}));
    EXPECT_EQ(answers["f1"], (std::pair<std::size_t, int>{12, 3}));
    // A failure still calls back, with no models and a total of 0, so a caller waiting for the
    // answer is not left hanging.
    EXPECT_EQ(answers["f2"], (std::pair<std::size_t, int>{0, 0}));
    EXPECT_EQ(FeaturedViewModel::getCurrentImgUrl(3, got), visitUrl("f1", 2, 3));
    // With 12 models the valid indexes are 0 to 11. One past the end and a negative index both
    // give an empty address.
    EXPECT_EQ(FeaturedViewModel::getCurrentImgUrl(12, got), "");
    EXPECT_EQ(FeaturedViewModel::getCurrentImgUrl(-1, got), "");
}

TEST_F(StandalonePagesTest, TheFeaturedContainerHasItsPagerAndSixUnplacedButtons) {
    showHost();
    auto featured = std::make_shared<FeaturedView>(UIScreen::mainScreen().bounds());
    // Titles and views are handed over before createUIInFeaturedV, which passes them to the pager
    // it builds.
    featured->titls = {"精选", "最新"};
    featured->views = {std::make_shared<UIView>(), std::make_shared<UIView>()};
    host->view()->addSubview(featured);
    featured->createUIInFeaturedV();
    ASSERT_NE(featured->pageView, nullptr);
    EXPECT_EQ(featured->pageView->frame(), featured->bounds());
    EXPECT_EQ(featured->pageView->titleHeight, 62);
    EXPECT_EQ(featured->pageView->titles, featured->titls);

    // A null image marks a text button. Those are checked for their shadow, the others for the
    // name of their background image.
    const struct {
        UIButtonPtr button;
        const char* title;
        const char* image;
    } buttons[] = {{featured->collectBtn, "", "detail_operate_collectDis"},
                   {featured->collectTitleBtn, "喜欢", nullptr},
                   {featured->previewBtn, "", "detail_operate_preview"},
                   {featured->previewTitleBtn, "xxxx", nullptr},
                   {featured->downBtn, "", "featured_down"},
                   {featured->downTitleBtn, "下载", nullptr}};
    for (const auto& b : buttons) {
        ASSERT_NE(b.button, nullptr);
        EXPECT_EQ(b.button->frame(), CGRectZero);
        EXPECT_EQ(b.button->superview().get(), featured.get());
        EXPECT_EQ(b.button->titleForState(UIControlStateNormal), b.title);
        if (b.image) {
            ASSERT_NE(b.button->backgroundImageForState(UIControlStateNormal), nullptr) << b.image;
            EXPECT_EQ(b.button->backgroundImageForState(UIControlStateNormal)->name(), b.image);
        } else {
            EXPECT_EQ(b.button->layer()->shadowOffset(), CGSizeMake(0, -5));
        }
    }
    EXPECT_EQ(featured->collectBtn->backgroundImageForState(UIControlStateSelected)->name(),
              "detail_operate_collected");

    featured->featuredTopViewIsShow(false);
    EXPECT_TRUE(featured->pageView->featuredTopView()->isHidden());
    featured->featuredTopViewIsShow(true);
    EXPECT_FALSE(featured->pageView->featuredTopView()->isHidden());
}

TEST_F(StandalonePagesTest, TheCategoryTilePageAsksOnceAndHandsTheTappedCategoryOn) {
    struct Case {
        NSInteger type;
        std::vector<std::string> names;
    };
    // The type decides where the categories come from: both lists begin alike, so the second name
    // is what tells them apart.
    for (const Case& c : {Case{0, {"风景", "动漫"}}, Case{1, {"风景", "萌宠"}}}) {
        SCOPED_TRACE(c.type);
        showHost();
        auto page = PaperSortSubPageView::initWithFrame(UIScreen::mainScreen().bounds(), c.type);
        host->view()->addSubview(page);
        page->extensionRequetNetData();
        waitUntil([&] { return page->collectionV != nullptr; });
        // A second call on a page that already has its data must neither ask nor append. The pause
        // gives a stray answer time to arrive before the count is checked.
        page->extensionRequetNetData();
        advance(0.5);
        ASSERT_EQ(page->dataMuArr.size(), 2u);
        page->collectionV->layoutIfNeeded();
        const auto cell = page->collectionV->cellForItemAtIndexPath({0, 1});
        ASSERT_NE(cell, nullptr);
        // At a width of 375 this is 352 / 3 - 2, about 115.33, and the height follows as 115.33 *
        // 140 / 117, about 138.
        const CGFloat w = (375.0 - 23) / 3 - 2;
        EXPECT_NEAR(cell->frame().size.width, w, 0.01);
        EXPECT_NEAR(cell->frame().size.height, w * 140 / 117, 0.01);
        EXPECT_EQ(textsIn(*cell), std::vector<std::string>{c.names[1]});

        std::vector<std::pair<std::string, std::string>> tapped;
        page->tapCellSelectedBlock = [&](const std::string& id, const std::string& name) {
            tapped.push_back({id, name});
        };
        tapCell(page->collectionV, 1);
        ASSERT_EQ(tapped.size(), 1u);
        EXPECT_EQ(tapped[0].second, c.names[1]);
    }
    // Counted over both rounds, in which extensionRequetNetData runs four times: one type asks
    // this list once and the other does not ask it at all.
    EXPECT_EQ(sortRequests, 1);
}

}  // namespace
