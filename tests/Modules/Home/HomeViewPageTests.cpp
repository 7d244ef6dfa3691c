// The home page's upper part: geometry on every device profile, the banner carousel's ring and timer,
// the live row, the page's scroll rule, the network-lost start and the once-per-launch version check.

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Foundation/NSStringUtils.hpp"
#include "Support/HomeViewTestSupport.hpp"
#include "SDKs/UmengAnalytics.hpp"

namespace {

void expectRect(const CGRect& actual, const CGRect& expected, const std::string& what) {
    const std::string shown =
        what + ": " + NSStringFromCGRect(actual) + ", expected " + NSStringFromCGRect(expected);
    EXPECT_NEAR(actual.origin.x, expected.origin.x, 0.01) << shown;
    EXPECT_NEAR(actual.origin.y, expected.origin.y, 0.01) << shown;
    EXPECT_NEAR(actual.size.width, expected.size.width, 0.01) << shown;
    EXPECT_NEAR(actual.size.height, expected.size.height, 0.01) << shown;
}

// The frame lies across the screen's width, from its left edge to its right.
void expectInsideWidth(const CGRect& frame, CGFloat width, const std::string& what) {
    EXPECT_GE(frame.origin.x, -0.01) << what << ": " << NSStringFromCGRect(frame);
    EXPECT_LE(CGRectGetMaxX(frame), width + 0.01) << what << ": " << NSStringFromCGRect(frame);
}

TEST_F(HomeViewTest, PageGeometryFollowsTheDeviceProfile) {
    // The screen-size rules: "tall" is at least 375 × 812. The controller makes the view 49 pt shorter
    // than the screen (83 on tall screens); tall screens move the search button down to 56.5, add 35 to
    // every live item's height and take T = 34 off the page; C is the page's per-screen extra.
    struct Case {
        const char* profile;
        CGFloat width, viewHeight, searchTop, itemExtra, T, C;
    };
    const Case cases[] = {
        {"375x812", 375, 812 - 83, 56.5, 35, 34, 115},  // tall
        {"375x667", 375, 667 - 49, 32.5, 0, 0, 45},     // C named for this size
        {"414x736", 414, 736 - 49, 32.5, 0, 0, 70},     // and this one
        {"414x896", 414, 896 - 83, 56.5, 35, 34, 150},  // tall, with its own C
        {"320x568", 320, 568 - 49, 32.5, 0, 0, 0},      // neither tall nor named: no C
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.profile);
        useProfile(c.profile);
        buildAndLoad();
        const CGFloat W = c.width;
        // Live items t × h, t = (W − 36) / 3 − 1 (112 on 375, 125 on 414), h = t × 185 / 113 (+ 35);
        // image buttons v × b, v = (W − 33) / 2 (171 on 375, 190.5 on 414), b = v × 82 / 171.
        const CGFloat t = (W - 36) / 3 - 1;
        const CGFloat h = t * 185 / 113 + c.itemExtra;
        const CGFloat v = (W - 33) / 2;
        const CGFloat b = v * 82 / 171;
        const CGFloat pageHeight = h + 400 + (b + 30) + 46 + (3 * h + 101) - c.T - 49 + c.C;

        expectRect(view->frame(), CGRectMake(0, 0, W, c.viewHeight), "view");
        expectRect(view->contentSV->frame(), CGRectMake(0, 0, W, c.viewHeight), "page");
        expectRect(view->searchBarBtn->frame(), CGRectMake(12, c.searchTop, W - 24, 35), "search");
        const CGFloat carouselHeight = W * 160 / 351;
        const CGFloat carouselTop = c.searchTop + 35 + 15;
        expectRect(view->carouselSV->frame(), CGRectMake(0, carouselTop, W, carouselHeight), "carousel");
        EXPECT_EQ(view->carouselBtnMuArr.size(), 3u);
        expectRect(view->carouselBtnMuArr[1]->frame(), CGRectMake(W + 12, 0, W - 24, carouselHeight),
                   "page 1");

        const CGFloat entryTop = carouselTop + carouselHeight + 20;
        const std::vector<UIButtonPtr> entries{view->paperSortBtn, view->themePaperBtn, view->widgetBtn,
                                               view->fontBtn, view->couplesGroupBtn};
        const std::vector<UILabelPtr> captions{view->paperSortLab, view->themePaperLab, view->widgetLab,
                                               view->fontLab, view->couplesGroupLab};
        for (std::size_t i = 0; i < entries.size(); ++i) {
            expectRect(entries[i]->frame(), CGRectMake(W / 5 * CGFloat(i), entryTop, W / 5, 54), "entry");
            EXPECT_NEAR(CGRectGetMaxY(captions[i]->frame()), entryTop + 54, 0.01) << captions[i]->text();
            expectInsideWidth(captions[i]->frame(), W, captions[i]->text());
        }
        EXPECT_EQ(view->paperSortLab->text(), "壁纸分类");
        EXPECT_EQ(view->couplesGroupLab->text(), "情侣套图");
        EXPECT_FALSE(view->paperSortLab->isUserInteractionEnabled());

        // The header, its line and "查看更多" with its arrow at the right edge.
        const CGRect top = view->topLab->frame();
        EXPECT_NEAR(top.origin.y, CGRectGetMaxY(view->paperSortLab->frame()) + 20, 0.01);
        EXPECT_NEAR(top.origin.x, 12, 0.01);
        EXPECT_NEAR(CGRectGetMaxX(top), W, 0.01);
        const CGRect des = view->liveDesLab->frame();
        EXPECT_NEAR(des.origin.y, CGRectGetMaxY(top) + 8, 0.01);
        const CGRect arrow = view->liveChangeIconBtn->frame();
        EXPECT_NEAR(CGRectGetMaxX(arrow), W, 0.01);
        EXPECT_NEAR(CGRectGetMidY(arrow), CGRectGetMidY(des), 0.01);
        expectInsideWidth(view->liveChangeBtn->frame(), W, "查看更多");

        // The live row: three items of t × h, 12 from the sides, 6 apart.
        auto& row = *view->liveCollectionView;
        row.layoutIfNeeded();
        expectRect(row.frame(), CGRectMake(0, CGRectGetMaxY(des) + 15, W, h + 6), "live row");
        EXPECT_EQ(row.numberOfItemsInSection(0), 3);
        // The flow layout spreads the line's spare 3 pt between the items.
        for (NSInteger i = 0; i < 3; ++i) {
            auto attributes = row.layoutAttributesForItemAtIndexPath(NSIndexPath::indexPathForItem(i, 0));
            ASSERT_TRUE(attributes);
            expectRect(attributes->frame, CGRectMake(12 + (t + 7.5) * CGFloat(i), 0, t, h), "row item");
        }

        const CGFloat buttonsTop = CGRectGetMaxY(row.frame()) + 15;
        expectRect(view->staticPaperBtn->frame(), CGRectMake(12, buttonsTop, v, b), "static button");
        expectRect(view->avatarBtn->frame(), CGRectMake(12 + v + 9, buttonsTop, v, b), "avatar button");
        EXPECT_NEAR(CGRectGetMaxX(view->avatarBtn->frame()), W - 12, 0.01);
        expectRect(view->livepaperListTopSV->frame(), CGRectMake(0, buttonsTop + b + 31, W, 30), "strip");

        EXPECT_NEAR(view->contentSV->contentSize().height, pageHeight, 0.01);
        EXPECT_NEAR(view->contentSVContentV->frame().size.height, pageHeight, 0.01);
        const CGRect grid = view->liveHotCollectView->frame();
        EXPECT_NEAR(grid.origin.y, buttonsTop + b + 31 + 30 + 11.5, 0.01);
        EXPECT_NEAR(CGRectGetMaxY(grid), pageHeight, 0.01);
        EXPECT_EQ(grid.size.width, W);
        auto feedItem =
            view->liveHotCollectView->layoutAttributesForItemAtIndexPath(NSIndexPath::indexPathForItem(4, 0));
        ASSERT_TRUE(feedItem);
        expectRect(feedItem->frame, CGRectMake(12 + t + 7.5, h + 6, t, h), "feed item 4");

        view->removeFromSuperview();
        view.reset();
    }
}

// The page shown by the carousel is the one under its offset; it shows the banner at its index.
NSInteger shownBanner(const SecondTabBarView& view) {
    const CGFloat w = view.carouselSV->bounds().size.width;
    const auto page = std::size_t(std::lround(view.carouselSV->contentOffset().x / w));
    return page < view.carouselBtnMuArr.size() ? view.carouselBtnMuArr[page]->btnIndex : -1;
}

TEST_F(HomeViewTest, CarouselTurnsThroughTheFirstThreeBannersEveryFourSeconds) {
    struct Case {
        int banners;
        std::size_t pages;
        std::vector<NSInteger> shown;  // at start and after each of three turns
    };
    const Case cases[] = {
        {3, 3, {0, 1, 2, 0}},
        {5, 5, {0, 1, 2, 0}},
        // One or two banners: the missing ones keep a local picture and do nothing when tapped.
        {2, 2, {0, 1, 2, 0}},
        {1, 1, {2, 0, 1, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.banners);
        bannerCount = c.banners;
        buildAndLoad();
        std::vector<std::string> taps;
        view->tapTopBannerBtnBlock = [&](NSInteger index, const std::string& name, const std::string& id) {
            taps.push_back(std::to_string(index) + " " + name + " " + id);
        };
        ASSERT_EQ(view->carouselBtnMuArr.size(), c.pages);
        for (std::size_t turn = 0; turn < c.shown.size(); ++turn) {
            EXPECT_EQ(shownBanner(*view), c.shown[turn]) << "turn " << turn;
            // Pages beyond the third always show the third page's banner.
            for (std::size_t p = 3; p < view->carouselBtnMuArr.size(); ++p)
                EXPECT_EQ(view->carouselBtnMuArr[p]->btnIndex, view->carouselBtnMuArr[2]->btnIndex);
            taps.clear();
            const CGFloat w = view->carouselSV->bounds().size.width;
            const auto page = std::size_t(std::lround(view->carouselSV->contentOffset().x / w));
            view->carouselBtnMuArr[page]->sendActionsForControlEvents(UIControlEventTouchUpInside);
            const NSInteger k = c.shown[turn];
            if (k < c.banners)
                EXPECT_EQ(taps, std::vector<std::string>{std::to_string(k) + " 横幅" + std::to_string(k) +
                                                         " banner-" + std::to_string(k)});
            else
                EXPECT_TRUE(taps.empty());
            advance(4);  // the tick starts a 1 s slide
            advance(1);
        }
        view->removeFromSuperview();
        view.reset();
    }
}

// Without an answer the carousel keeps its three local pages; an answer without banners empties it.
TEST_F(HomeViewTest, FailedBannerRequestKeepsTheLocalPagesAndAnEmptyAnswerEmptiesTheCarousel) {
    struct Case {
        const char* name;
        bool fails;
        std::vector<std::string> images;  // the local pictures of the pages, in page order
    };
    const Case cases[] = {
        {"failed", true, {"carousel_banner_img3", "carousel_banner_img1", "carousel_banner_img2"}},
        {"empty answer", false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        bannersFail = c.fails;
        bannerCount = 0;
        // The banners are asked first and the feed's page only after the hot tags' answer, so the
        // banner answer is in by the time the feed is loaded.
        buildAndLoad();
        if (!c.fails) waitUntil([&] { return view->carouselBtnMuArr.empty(); });
        std::vector<std::string> taps;
        view->tapTopBannerBtnBlock = [&](NSInteger index, const std::string&, const std::string&) {
            taps.push_back(std::to_string(index));
        };
        const CGFloat w = view->carouselSV->bounds().size.width;
        for (int turn = 0; turn < 2; ++turn) {
            std::vector<std::string> images;
            for (const auto& page : view->carouselBtnMuArr) {
                const auto image = page->backgroundImageForState(UIControlStateNormal);
                images.push_back(image ? image->name() : "");
                page->sendActionsForControlEvents(UIControlEventTouchUpInside);
            }
            EXPECT_EQ(images, c.images) << "turn " << turn;
            EXPECT_EQ(view->carouselSV->contentSize().width, w * CGFloat(c.images.size()));
            EXPECT_TRUE(taps.empty());
            advance(5);  // a tick and its slide: the local pictures stay on their pages
        }
        EXPECT_TRUE(view->carouselDataMuArr.empty());
        view->removeFromSuperview();
        view.reset();
    }
}

TEST_F(HomeViewTest, CarouselPausesWhileThePageIsScrolledDownAndTheGoTopButtonFollows) {
    buildAndLoad();
    std::vector<bool> hides;
    view->tapHiddenGoTopBtnBlock = [&](bool hide) { hides.push_back(hide); };
    EXPECT_EQ(shownBanner(*view), 0);

    view->contentSV->setContentOffset(CGPointMake(0, 120));
    EXPECT_FALSE(view->isStartTimer);
    advance(12);
    EXPECT_EQ(shownBanner(*view), 0);

    view->contentSV->setContentOffset(CGPointMake(0, 0));
    EXPECT_TRUE(view->isStartTimer);
    advance(1.01);  // resumed at once: the tick fires now and its slide ends a second later
    EXPECT_EQ(shownBanner(*view), 1);
    EXPECT_EQ(hides, (std::vector<bool>{false, true}));

    // The feed scrolls only once the page is within 5 pt of its bottom.
    auto& page = *view->contentSV;
    const CGFloat bottom = page.contentSize().height - page.frame().size.height;
    page.setContentOffset(CGPointMake(0, bottom - 6));
    EXPECT_FALSE(view->liveHotCollectView->isScrollEnabled());
    page.setContentOffset(CGPointMake(0, bottom - 4.9));
    EXPECT_TRUE(view->liveHotCollectView->isScrollEnabled());

    // Back to the top: page and feed.
    view->liveHotCollectView->setContentOffset(CGPointMake(0, 300));
    view->tapGoTopBtnAction();
    EXPECT_EQ(page.contentOffset().y, 0);
    EXPECT_EQ(view->liveHotCollectView->contentOffset().y, 0);
    EXPECT_FALSE(view->liveHotCollectView->isScrollEnabled());
    EXPECT_TRUE(hides.back());
}

TEST_F(HomeViewTest, LiveRowShowsThreeItemsOfTheFirstPageAndOpensTheLiveSorts) {
    buildAndLoad();
    const auto asked = requestsFor("/liveWallpaper/list.do");
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(asked.front().list, "1");
    EXPECT_EQ(asked.front().page, "1");
    EXPECT_EQ(asked.front().pageSize, "12");
    EXPECT_EQ(view->liveDataMuArr.size(), 12u);
    view->liveCollectionView->layoutIfNeeded();
    EXPECT_EQ(view->liveCollectionView->visibleCells().size(), 3u);

    int lookMore = 0;
    view->tapLiveCellLookMoreBlock = [&](bool yes) { lookMore += yes ? 1 : 100; };
    view->liveCollectionView->didSelectItem(*view->liveCollectionView, NSIndexPath::indexPathForItem(2, 0));
    view->liveChangeIconBtn->sendActionsForControlEvents(UIControlEventTouchUpInside);
    EXPECT_EQ(lookMore, 2);
    int changeEvents = 0;
    for (const auto& e : UmengAnalytics::recordedEvents())
        if (e.eventId == "FirstTabTapChangeEvent" && e.label == "点击动态壁纸查看更多") ++changeEvents;
    EXPECT_EQ(changeEvents, 2);
}

TEST_F(HomeViewTest, FailedLiveRowKeepsPlaceholdersAndToasts) {
    liveRowFails = true;
    build();
    waitUntil([&] { return onScreen("动态壁纸请求失败~"); });
    EXPECT_TRUE(view->liveDataMuArr.empty());
    EXPECT_EQ(view->livePage, 1);  // the row is asked for once: the failure only toasts
    view->liveCollectionView->layoutIfNeeded();
    const auto cells = view->liveCollectionView->visibleCells();
    ASSERT_EQ(cells.size(), 3u);
    EXPECT_EQ(cells[0]->contentView()->subviews().size(), 1u);  // the placeholder picture

    int lookMore = 0;
    view->tapLiveCellLookMoreBlock = [&](bool) { ++lookMore; };
    view->liveCollectionView->didSelectItem(*view->liveCollectionView, NSIndexPath::indexPathForItem(0, 0));
    EXPECT_EQ(lookMore, 0);
    EXPECT_TRUE(onScreen("当前没有动态壁纸哦~"));
}

TEST_F(HomeViewTest, WithoutNetworkThePlaceholderRefreshBuildsThePageOnly) {
    Reachability::setStatusOverride(NotReachable);
    PublicUserInfo::getInfo().versionupdatepear = true;
    PublicUserInfo::getInfo().livepapermorefeedpear = true;
    PublicUserInfo::getInfo().livepapermorefeedtype = 1;
    build();
    ASSERT_TRUE(view->nullView);
    EXPECT_FALSE(view->contentSV);
    // The controls the controller wires exist already, outside any tree.
    for (const auto& control :
         {view->searchBarBtn, view->paperSortBtn, view->themePaperBtn, view->widgetBtn, view->fontBtn,
          view->couplesGroupBtn, view->staticPaperBtn, view->avatarBtn}) {
        ASSERT_TRUE(control);
        EXPECT_EQ(control->superviewPtr(), nullptr);
    }
    int searches = 0;
    view->searchBarBtn->addTarget([&](UIControl&) { ++searches; }, UIControlEventTouchUpInside);

    Reachability::setStatusOverride(ReachableViaWiFi);
    NSUserDefaults::standardUserDefaults().setBool(true, "adConfigIsRequestUserDefault");
    view->nullView->refreshBtn->sendActionsForControlEvents(UIControlEventTouchUpInside);
    waitUntil([&] { return view->liveHotDataMuArr.size() == 24 && !view->liveDataMuArr.empty(); });
    EXPECT_TRUE(view->nullView->isHidden());
    ASSERT_TRUE(view->contentSV);
    EXPECT_EQ(view->searchBarBtn->superviewPtr(), view->contentSVContentV.get());
    view->searchBarBtn->sendActionsForControlEvents(UIControlEventTouchUpInside);
    EXPECT_EQ(searches, 1);
    EXPECT_FALSE(view->buadFeedMgr);
    EXPECT_TRUE(requestsFor("/lookup").empty());
    EXPECT_FALSE(NSUserDefaults::standardUserDefaults().boolForKey(SecondTabBarView::kCheckNewVersionKey));
}

TEST_F(HomeViewTest, VersionCheckRunsOncePerLaunchAndShowsTheDialogForANewerVersion) {
    PublicUserInfo::getInfo().versionupdatepear = true;
    buildAndLoad();
    waitUntil([&] { return view->versionUpdateV != nullptr; });
    EXPECT_EQ(view->versionUpdateV->superviewPtr(), view.get());
    EXPECT_TRUE(NSUserDefaults::standardUserDefaults().boolForKey(SecondTabBarView::kCheckNewVersionKey));
    EXPECT_EQ(requestsFor("/lookup").size(), 1u);

    auto second = SecondTabBarView::initWithFrame(CGRectMake(0, 0, 375, 729), controller);
    waitUntil([&] { return second->liveHotDataMuArr.size() == 24; });
    EXPECT_EQ(requestsFor("/lookup").size(), 1u);
    EXPECT_FALSE(second->versionUpdateV);
}

}  // namespace
