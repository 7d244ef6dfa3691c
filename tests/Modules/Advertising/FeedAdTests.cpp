/*
 * Takes two feed ad managers and a draw-video feed from load to placement on the manual clock. A
 * test starts a load, advances the clock until the scripted SDK has answered, then offers cells to
 * the manager and looks at which ad view ended up in which cell. The delegates turn each callback
 * into a short string, so one comparison covers the number, order and flags of the reports.
 */
#include <gtest/gtest.h>

#include "AdTestSupport.hpp"
#include "Advertising/ABUFeedMgr.hpp"
#include "Advertising/BuadFeedMgr.hpp"
#include "Advertising/QVBuadDrawVideoFeed.hpp"
#include "Foundation/NSNotificationCenter.hpp"
#include "SDKs/Ads/ABUAdSDKManager.hpp"
#include "SDKs/UmengAnalytics.hpp"

namespace {

struct BuadFeedDelegate : BuadFeedMgrDelegate {
    std::vector<std::string> reports;
    std::vector<NSIndexPath> handed;
    void buadFeedMgrDelegateAdFailToLoadOrRenderFail(bool load) override {
        // The flag tells the two failures apart: true for a failed load, false for a failed
        // render.
        reports.push_back(load ? "fail:1" : "fail:0");
    }
    void buadFeedMgrDelegateAdViewRenderSuccessIsReloadSectionItem(
        bool reload, const std::vector<NSIndexPath>& paths) override {
        reports.push_back(reload ? "rendered:1" : "rendered:0");
        handed = paths;
    }
    void buadFeedMgrDelegateDislikeCurrentIndexpath(const NSIndexPath& p) override {
        reports.push_back("dislike");
    }
};

struct AbuFeedDelegate : ABUFeedMgrDelegate {
    std::vector<std::string> reports;
    void ABUFeedMgrDelegateAdFailToLoadOrRenderFail(bool load) override {
        reports.push_back(load ? "fail:1" : "fail:0");
    }
    void ABUFeedMgrDelegateAdViewRenderSuccessIsReloadSectionItem(
        bool reload, const std::vector<NSIndexPath>* paths) override {
        // The paths come by pointer and may be null; the trailing + or - records which it was.
        reports.push_back(std::string("rendered:") + (reload ? "1" : "0") + (paths ? "+" : "-"));
    }
    void ABUFeedMgrDelegateDislikeCurrentIndexpath(const NSIndexPath& p) override {
        reports.push_back("dislike");
    }
};

std::vector<std::string> feedLabels() {
    std::vector<std::string> out;
    for (auto& e : UmengAnalytics::recordedEvents())
        if (e.eventId == BuadFeedMgr::kEvent) out.push_back(e.label);
    return out;
}

class FeedAdTest : public AdManagerTest {
protected:
    // A visible cell's content view in the window.
    UIViewPtr visibleCell(CGFloat y) {
        auto cell = std::make_shared<UIView>(CGRectMake(12, y, 351, 300));
        // Being attached here is what makes the cell count as visible: a manager may take an ad
        // view back from a cell that has left its superview.
        root->view()->addSubview(cell);
        return cell;
    }
};

TEST_F(FeedAdTest, BuadFeedReportsOnceAllThreeRenderedWithTheEarlyCells) {
    auto mgr = std::make_shared<BuadFeedMgr>();
    auto delegate = std::make_shared<BuadFeedDelegate>();
    mgr->loadQVBuadFeedAdWithFeedId("949000001", root, 351, delegate);
    EXPECT_EQ(mgr->getBuadNativeExpressViewsFirstObjectAdViewHeight(), 0);
    auto early = visibleCell(0);
    // No ad has rendered yet, so the cell gets nothing and its path is remembered. Asking twice
    // for item 5 must leave one path, as the delegate's list shows below.
    EXPECT_FALSE(mgr->showBuadFeedAdWithContentView(early, NSIndexPath::indexPathForItem(5, 0)));
    EXPECT_FALSE(mgr->showBuadFeedAdWithContentView(early, NSIndexPath::indexPathForItem(5, 0)));
    advance(1);
    // Three ads are requested, but the delegate hears once, when they have rendered.
    EXPECT_EQ(delegate->reports, std::vector<std::string>{"rendered:0"});
    EXPECT_EQ(delegate->handed, std::vector<NSIndexPath>{NSIndexPath::indexPathForItem(5, 0)});
    // Handing the paths to the delegate empties the waiting list.
    EXPECT_TRUE(mgr->reloadIndexpaths.empty());
    // The result is the largest and last of the three heights, not the first as the method's name
    // suggests.
    EXPECT_EQ(mgr->getBuadNativeExpressViewsFirstObjectAdViewHeight(), 270);  // 250, 260, 270
    // The labels are the request count and the successful request count, each recorded once for
    // the load rather than once per ad.
    EXPECT_EQ(feedLabels(), (std::vector<std::string>{"请求次数", "请求成功次数"}));
    EXPECT_EQ(calls("BUNativeExpressAdManager.loadAdDataWithCount"),
              std::vector<std::string>{"BUNativeExpressAdManager.loadAdDataWithCount 949000001 3"});
}

TEST_F(FeedAdTest, BuadFeedPlacementNeverEmptiesAVisibleCell) {
    auto mgr = std::make_shared<BuadFeedMgr>();
    auto delegate = std::make_shared<BuadFeedDelegate>();
    mgr->loadQVBuadFeedAdWithFeedId("949000001", root, 351, delegate);
    advance(1);
    // A reference, so the indexes below read the manager's own list.
    const auto& views = mgr->useExpressAdViews;
    ASSERT_EQ(views.size(), 3u);

    // Items 5, 11, 17 sit at position 2: view 2 first, then view 0 (view 2 is in a cell), then view 1.
    auto a = visibleCell(0), b = visibleCell(300), c = visibleCell(600), d = visibleCell(900);
    // The position is the item modulo the three views: 5, 11, 17 and 23 all give 2, while 3 and 6
    // give 0.
    EXPECT_TRUE(mgr->showBuadFeedAdWithContentView(a, NSIndexPath::indexPathForItem(5, 0)));
    EXPECT_EQ(views[2]->superviewPtr(), a.get());
    EXPECT_EQ(views[2]->frame().origin, CGPointMake(0, 0));
    EXPECT_TRUE(mgr->showBuadFeedAdWithContentView(b, NSIndexPath::indexPathForItem(11, 0)));
    EXPECT_EQ(views[0]->superviewPtr(), b.get());
    EXPECT_TRUE(mgr->showBuadFeedAdWithContentView(c, NSIndexPath::indexPathForItem(17, 0)));
    EXPECT_EQ(views[1]->superviewPtr(), c.get());
    // No free view left: the fourth visible cell keeps its wallpaper, the others keep their ads.
    EXPECT_FALSE(mgr->showBuadFeedAdWithContentView(d, NSIndexPath::indexPathForItem(23, 0)));
    EXPECT_EQ(views[2]->superviewPtr(), a.get());

    // A cell scrolled away frees its view: position 0 moves view 0 to the cell displayed last.
    b->removeFromSuperview();
    // View 0 still has b as its superview, but b is no longer on screen, so the view may move.
    EXPECT_TRUE(mgr->showBuadFeedAdWithContentView(d, NSIndexPath::indexPathForItem(3, 0)));
    EXPECT_EQ(views[0]->superviewPtr(), d.get());
    // View 0 already sits in d itself. That does not count as taken, so a cell shown again for
    // another item keeps its ad.
    EXPECT_TRUE(mgr->showBuadFeedAdWithContentView(d, NSIndexPath::indexPathForItem(6, 0)));
    EXPECT_EQ(views[0]->superviewPtr(), d.get());
    // Six paths were offered and the last three remain: 23, 3 and 6. Item 23 is among them
    // although it got no view.
    EXPECT_EQ(mgr->indexpathMuArr.size(), 3u);
    EXPECT_EQ(mgr->indexpathMuArr.front(), NSIndexPath::indexPathForItem(23, 0));
}

TEST_F(FeedAdTest, BuadFeedFailures) {
    struct Case {
        const char* outcome;
        std::vector<std::string> reports;
        std::vector<std::string> labels;
    };
    // The second label is the failed request count in one case and the failed render count in the
    // other. A render failure records no successful request.
    for (const auto& c : {Case{"loadError", {"fail:1"}, {"请求次数", "请求失败次数"}},
                          Case{"renderError", {"fail:0"}, {"请求次数", "渲染失败次数"}}}) {
        SCOPED_TRACE(c.outcome);
        // Events pile up across rounds, so without this the second case would also see the labels
        // of the first.
        UmengAnalytics::clearRecordedEvents();
        useScenario({{"pangle", {{"outcome", c.outcome}}}});
        auto mgr = std::make_shared<BuadFeedMgr>();
        auto delegate = std::make_shared<BuadFeedDelegate>();
        mgr->loadQVBuadFeedAdWithFeedId("949000001", root, 351, delegate);
        advance(2);
        // One report for the whole load, although three ads were asked for.
        EXPECT_EQ(delegate->reports, c.reports);
        EXPECT_EQ(feedLabels(), c.labels);
    }
}

TEST_F(FeedAdTest, BuadFeedCountsAShownAdAndReportsADislike) {
    auto mgr = std::make_shared<BuadFeedMgr>();
    auto delegate = std::make_shared<BuadFeedDelegate>();
    mgr->loadQVBuadFeedAdWithFeedId("949000001", root, 351, delegate);
    advance(1);
    mgr->showBuadFeedAdWithContentView(visibleCell(0), NSIndexPath::indexPathForItem(0, 0));
    // Placing the view in a visible cell is what records this label, the count of effective
    // displays.
    EXPECT_EQ(feedLabels().back(), "有效展示次数");
    // Item 0 took view 0, so the dislike has to come from that view.
    std::static_pointer_cast<BUNativeExpressAdView>(mgr->useExpressAdViews[0])->dislike();
    EXPECT_EQ(delegate->reports.back(), "dislike");
}

TEST_F(FeedAdTest, AbuFeedLoadsAfterTheConfigurationAndReportsOnce) {
    useScenario({{"gromoreConfigDelay", 1.0}});
    ABUAdSDKManager::setupSDKWithAppId("5200001");
    auto mgr = std::make_shared<ABUFeedMgr>();
    auto delegate = std::make_shared<AbuFeedDelegate>();
    mgr->loadABUFeedMgrWithFeedId("102200001", root, 356, delegate);
    // The height follows from the width at a ratio of 1.78: 356 / 1.78 = 200. It is set at once,
    // before the configuration arrives.
    EXPECT_EQ(mgr->adManager->adUnit().adSize, CGSizeMake(356, 356 / 1.78));
    advance(0.5);
    // At 0.5 s the configuration, due at 1 s, is still outstanding, so the load must be waiting.
    EXPECT_TRUE(calls("ABUNativeAdsManager.loadAdDataWithCount").empty());
    advance(2);
    // The minus sign means null paths: no cell had asked for an ad before the render.
    EXPECT_EQ(delegate->reports, std::vector<std::string>{"rendered:0-"});
    EXPECT_FLOAT_EQ(mgr->getABUFeedAdViewHeight(), float(356 / 1.78));
    auto cell = visibleCell(0);
    EXPECT_TRUE(mgr->showABUFeedAdWithContentView(cell, NSIndexPath::indexPathForItem(4, 0)));
    EXPECT_EQ(mgr->useExpressAdViews[1]->superviewPtr(), cell.get());
    std::static_pointer_cast<ABUNativeAdView>(mgr->useExpressAdViews[1])->close();
    EXPECT_EQ(delegate->reports.back(), "dislike");
}

TEST_F(FeedAdTest, AbuFeedWithoutRenderedViewsPutsNothing) {
    useScenario({{"gromore", {{"outcome", "loadError"}}}});
    ABUAdSDKManager::setupSDKWithAppId("5200001");
    // Lets the configuration arrive first, so the failure below comes from the load alone.
    advance(1);
    auto mgr = std::make_shared<ABUFeedMgr>();
    auto delegate = std::make_shared<AbuFeedDelegate>();
    mgr->loadABUFeedMgrWithFeedId("102200001", root, 356, delegate);
    advance(2);
    EXPECT_EQ(delegate->reports, std::vector<std::string>{"fail:1"});
    // After a failed load there is no view to place, and the call must answer false rather than
    // index an empty list.
    EXPECT_FALSE(mgr->showABUFeedAdWithContentView(visibleCell(0), NSIndexPath::indexPathForItem(0, 0)));
}

TEST_F(FeedAdTest, DrawVideoFeedShowsTheChosenViewAndChecksTheIndex) {
    auto feed = std::make_shared<QVBuadDrawVideoFeed>();
    int rendered = 0;
    // Passing the feed as sender counts its own notifications and leaves out those of other feeds.
    auto token = NSNotificationCenter::defaultCenter().addObserverForName(
        QVBuadDrawVideoFeed::kNotificationRenderSuccess, feed.get(), nullptr,
        [&](const NSNotification&) { ++rendered; });
    feed->loadDrawVideoFeedWithDrawId("950000001", CGSizeMake(375, 812), root);
    EXPECT_EQ(feed->nativeExpressAdManager->slot().AdType, 9);
    advance(1);
    EXPECT_EQ(rendered, 1);
    auto container = visibleCell(0);
    feed->showDrawVideoFeedWithRandIndex(7, container);
    // Index 7 has no view, so the container stays as it was.
    EXPECT_TRUE(container->subviews().empty());
    feed->showDrawVideoFeedWithRandIndex(1, container);
    feed->showDrawVideoFeedWithRandIndex(2, container);
    // The second show replaces the view of the first instead of stacking on it.
    ASSERT_EQ(container->subviews().size(), 1u);
    EXPECT_EQ(container->subviews()[0], feed->expressAdViews()[2]);
    // The view fills the size given at the load, not the 351 by 300 container.
    EXPECT_EQ(container->subviews()[0]->frame(), CGRectMake(0, 0, 375, 812));
}

}  // namespace
