// The mine tab: its layout by device, where each entry leads, the page view and show events, the lost
// network toast, the store rating with its fallback, the QQ group card, and the banner above the tab
// bar (rendered, failed, another manager's notices, no slot).

#include <gtest/gtest.h>

#include "Common/Html5ViewController.hpp"
#include "Common/SuggestViewController.hpp"
#include "Common/UIBaseNavigationController.hpp"
#include "Creation/MyMakeVideoViewController.hpp"
#include "MineShare/MyCollectViewController.hpp"
#include "MineShare/MyTutorialViewController.hpp"
#include "MineShare/MyViewController.hpp"
#include "Modules/MineShare/Mine/MineTestSupport.hpp"
#include "Platform/Network/LoopbackServer.hpp"
#include "Support/ContainmentTestSupport.hpp"
#include "UIKit/UINavigationController.hpp"

namespace mine_test {
namespace {

// The mine tab is opened as the root of a navigation stack, and the tests compare its frames, the
// screens its entries lead to and the events it records. Device profile, banner slot, network
// state and ad outcome are all set before open(), because the tab reads them while it loads and
// appears. The banner reports back later through notifications, so those tests take the frames
// right after opening, let time pass and compare again.
class MineTabTest : public MineTest {
protected:
    void TearDown() override {
        if (navigation && navigation->presentedViewController())
            navigation->dismissViewControllerAnimated(false);
        // Runs queued work while the tab and its stack still exist.
        RunLoop::main().drain();
        mine.reset();
        navigation.reset();
        MineTest::TearDown();
    }

    MyViewController& open() {
        mine = std::make_shared<MyViewController>();
        navigation = UIBaseNavigationController::initWithRootViewController(mine);
        show(navigation);
        // Kept short so that tests can look at the tab before its banner has rendered or failed;
        // they then advance by a full second to see the outcome.
        advance(0.1);
        return *mine;
    }
    void tapEntry(const UIButtonPtr& button) {
        // The action is sent to the button directly, so the entry works even where its row is
        // scrolled out of view or covered by the banner.
        button->sendActionsForControlEvents(UIControlEventTouchUpInside);
        advance(1);
    }
    void useBanner(const std::string& slot = "945000001") {
        // Has to be called before open(): the tab decides while loading whether it requests a
        // banner.
        PublicUserInfo::getInfo().buad_my_bannerId = slot;
    }

    std::shared_ptr<MyViewController> mine;
    std::shared_ptr<UINavigationController> navigation;
};

// --- Layout -----------------------------------------------------------------------------------------------

TEST_F(MineTabTest, LayoutByDevice) {
    // The list ends at the tab bar: 49 points, plus 34 at the bottom on the two tall devices,
    // which makes the 83 of their tabBar column. The banner column is the container's height
    // before any ad has rendered. The two shorter screens get 50 points of extra content to
    // scroll.
    const struct {
        const char* device;
        CGSize screen;
        CGFloat iconTop;
        CGFloat viewHeight;
        CGFloat tabBar;
        CGFloat banner;
        CGFloat extraContent;
    } cases[] = {
        {"xr", {414, 896}, 105.5, 896 - 49 - 34, 83, 70, 0},
        {"x", {375, 812}, 75.5, 812 - 49 - 34, 83, 70, 0},
        {"8", {375, 667}, 55.5, 667 - 49, 49, 50, 50},
        {"se", {320, 568}, 55.5, 568 - 49, 49, 70, 50},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.device);
        useProfile(c.device);
        useBanner();
        auto& tab = open();
        const MyView& view = *tab.myView;
        const CGFloat w = c.screen.width;
        EXPECT_EQ(view.frame(), CGRectMake(0, 0, w, c.viewHeight));
        EXPECT_EQ(view.contentSV->frame(), view.bounds());
        EXPECT_FALSE(view.contentSV->showsVerticalScrollIndicator);
        EXPECT_EQ(view.contentSV->contentSize(), CGSizeMake(w, c.viewHeight + c.extraContent));
        EXPECT_EQ(view.topIV->frame(), CGRectMake(0, 0, w, UIImage::imageNamed("my_topIV")->size().height));

        EXPECT_DOUBLE_EQ(view.topIconIV->frame().origin.y, c.iconTop);
        // The icon lies outside the card's coordinates, so its x is the card's margin of 15 plus
        // the 25.5 inset used within the card.
        EXPECT_DOUBLE_EQ(view.topIconIV->frame().origin.x, 15 + 25.5);
        EXPECT_EQ(view.topContentV->frame(), CGRectMake(15, c.iconTop + 14.5, w - 30, 148));
        EXPECT_EQ(view.topLab->text(), "欢迎回来");
        EXPECT_DOUBLE_EQ(view.topLab->frame().origin.y, 13.5);
        // The label is placed within the card while the icon's frame is not; adding the card's x
        // of 15 brings both into the same coordinates.
        EXPECT_DOUBLE_EQ(view.topLab->frame().origin.x + 15, CGRectGetMaxX(view.topIconIV->frame()) + 19);
        EXPECT_EQ(view.topLineIV->frame(), CGRectMake(25.5, 73.5, w - 30 - 51, 1));
        // Where the entries' texts fit their halves of the card the entries stay put; on the 320-point
        // screen both move left alike (see MineCardContainmentTest).
        const CGFloat entryX = w >= 375 ? 25.5 : view.collectBtn->frame().origin.x;
        EXPECT_LE(entryX, 25.5);
        // Each entry is (375 - 51) / 2 = 162 wide on a 375-point screen and fills the card from
        // below the divider, at 74.5, to its bottom at 148.
        EXPECT_EQ(view.collectBtn->frame(), CGRectMake(entryX, 74.5, (w - 51) / 2, 148 - 74.5));
        // The right entry keeps the same distance from the centre line as the left one keeps from
        // the card's edge.
        EXPECT_DOUBLE_EQ(view.myMakeBtn->frame().origin.x,
                         CGRectGetMaxX(view.centerLineIV->frame()) + entryX);
        EXPECT_EQ(textsIn(*view.collectBtn), (std::vector<std::string>{"我的收藏", "你喜欢的都在这里"}));
        EXPECT_EQ(textsIn(*view.myMakeBtn), (std::vector<std::string>{"我的制作", "你的制作都在这里"}));

        const UIButtonPtr rows[] = {view.dodoradadUetTutorialBtn,
                                    view.rateAppBtn,
                                    view.suggestBtn,
                                    view.qqContactBtn,
                                    view.privacyBtn,
                                    view.userServiceBtn};
        const char* titles[] = {"设置教程", "鼓励一下", "意见反馈", "联系我们", "隐私政策", "用户协议"};
        // The rows follow the card without gaps. On the x profile the card ends at 75.5 + 14.5 +
        // 148 = 238, so the first row starts at 253 and the sixth ends at 253 + 6 * 55 = 583.
        CGFloat top = CGRectGetMaxY(view.topContentV->frame()) + 15;
        for (int i = 0; i < 6; ++i) {
            EXPECT_EQ(rows[i]->frame(), CGRectMake(0, top + 55 * i, w, 55)) << titles[i];
            EXPECT_EQ(textsIn(*rows[i]), std::vector<std::string>{titles[i]});
        }

        ASSERT_TRUE(tab.bannerContentV);
        EXPECT_FALSE(tab.bannerContentV->isHidden());
        // The container's bottom edge touches the tab bar's top: on the x profile it starts at 812
        // - 83 - 70 = 659.
        EXPECT_EQ(tab.bannerContentV->frame(),
                  CGRectMake(0, c.screen.height - c.tabBar - c.banner, w, c.banner));
        // The last subview is drawn in front, so the container must be added after the list or the
        // rows would cover it.
        EXPECT_EQ(tab.view()->subviews().back(), tab.bannerContentV) << "over the list";
    }
}

// On every screen size the welcome card holds what it shows: the greeting, the dividers and both
// entries' icons and whole texts, each entry's on its side of the divider, as a user sees them.
class MineCardContainmentTest : public MineTabTest, public testing::WithParamInterface<const char*> {};

TEST_P(MineCardContainmentTest, TheCardHoldsItsEntries) {
    using namespace containment;
    useProfile(GetParam());
    auto& tab = open();
    // Frames are measured directly below, so pending layout has to be finished first.
    window->layoutIfNeeded();
    const MyView& view = *tab.myView;
    const UIView& card = *view.topContentV;
    // The entries' buttons reach past the card by design; everything they show lies inside it.
    expectContained(card, {view.collectBtn.get(), view.myMakeBtn.get()});
    // The divider and the entries' contents have different parents, so their frames are compared
    // in screen coordinates.
    const CGRect divider = onScreen(*view.centerLineIV);
    for (const auto& shown : view.collectBtn->subviews())
        EXPECT_LE(CGRectGetMaxX(onScreen(*shown)), CGRectGetMinX(divider))
            << nameOf(*shown) << " over the divider";
    for (const auto& shown : view.myMakeBtn->subviews())
        EXPECT_GE(CGRectGetMinX(onScreen(*shown)), CGRectGetMaxX(divider))
            << nameOf(*shown) << " over the divider";
    // The checks above only relate things to the card; this one makes sure that the card itself is
    // not cut off by the screen.
    EXPECT_PRED2(contains, UIScreen::mainScreen().bounds(), onScreen(card));
}

INSTANTIATE_TEST_SUITE_P(Profiles, MineCardContainmentTest,
                         testing::ValuesIn(containment::kContainmentProfiles),
                         containment::profileName);

// --- Entries ----------------------------------------------------------------------------------------------

TEST_F(MineTabTest, EveryEntryPushesItsScreen) {
    auto& tab = open();
    const MyView& view = *tab.myView;
    struct Entry {
        const char* name;
        UIButtonPtr button;
        std::function<bool(const UIViewControllerPtr&)> isExpected;
    };
    // Builds the check for a web page entry. The URL must also be non-empty: it is compared with
    // the same build setting the page is expected to use, so with that setting absent two empty
    // strings would match.
    auto webPage = [](const char* title, const char* setting) {
        return [title, setting](const UIViewControllerPtr& top) {
            auto page = std::dynamic_pointer_cast<Html5ViewController>(top);
            return page && page->title() == title && page->requestUrl == BuildSettings::string(setting) &&
                   !page->requestUrl.empty();
        };
    };
    // All the buttons belong to one opened tab, so each round has to return to it before the next
    // entry is tapped.
    const Entry entries[] = {
        {"favourites", view.collectBtn,
         [](const UIViewControllerPtr& top) {
             return bool(std::dynamic_pointer_cast<MyCollectViewController>(top));
         }},
        {"my makes", view.myMakeBtn,
         [](const UIViewControllerPtr& top) {
             return bool(std::dynamic_pointer_cast<MyMakeVideoViewController>(top));
         }},
        {"tutorial", view.dodoradadUetTutorialBtn,
         [](const UIViewControllerPtr& top) {
             return bool(std::dynamic_pointer_cast<MyTutorialViewController>(top));
         }},
        {"feedback", view.suggestBtn,
         [](const UIViewControllerPtr& top) {
             return bool(std::dynamic_pointer_cast<SuggestViewController>(top));
         }},
        {"privacy", view.privacyBtn, webPage("隐私政策", "privacyPolicyUrl")},
        {"agreement", view.userServiceBtn, webPage("用户协议", "userAgreementUrl")},
    };
    for (const auto& entry : entries) {
        SCOPED_TRACE(entry.name);
        tapEntry(entry.button);
        // Exactly one screen was pushed on top of the tab; an entry that pushed twice would give
        // 3.
        ASSERT_EQ(navigation->viewControllers().size(), 2u);
        EXPECT_TRUE(entry.isExpected(navigation->topViewController()));
        navigation->popViewControllerAnimated(false);
        // Lets the return finish, so that the next tap does not fall into a transition.
        advance(1);
        EXPECT_EQ(navigation->topViewController(), mine);
    }
}

TEST_F(MineTabTest, ThePageViewAndTheShowEventsEachTimeTheTabShows) {
    open();
    using K = AnalyticsRecord::Kind;
    EXPECT_EQ(pageViews(), (std::vector<PageView>{{K::PageBegin, "我的页"}}));
    EXPECT_EQ(events(),
              (std::vector<std::string>{"TapEvent/我的页面展示次数", "MypageShowEvent/我的页面展示次数"}));
    EXPECT_TRUE(navigation->isNavigationBarHidden());
    tapEntry(mine->myView->suggestBtn);
    const auto afterPush = pageViews();
    // Counted rather than compared as a whole, since the pushed screen may record page views of
    // its own.
    EXPECT_EQ(std::count(afterPush.begin(), afterPush.end(), PageView{K::PageEnd, "我的页"}), 1);
    navigation->popViewControllerAnimated(false);
    advance(1);
    // Coming back begins a new page view, so the recording must hang on appearing and not on
    // loading, which happens once.
    EXPECT_EQ(pageViews().back(), (PageView{K::PageBegin, "我的页"}));
    EXPECT_TRUE(navigation->isNavigationBarHidden());
}

TEST_F(MineTabTest, WithoutNetworkTheTabSaysSoAndStaysUsable) {
    // Set before opening, because the notice is shown when the tab appears.
    Reachability::setStatusOverride(NotReachable);
    open();
    EXPECT_TRUE(SVProgressHUD::isVisible());
    EXPECT_EQ(SVProgressHUD::sharedView()->statusLabel()->text(), "网络丢失啦~");
    tapEntry(mine->myView->dodoradadUetTutorialBtn);
    EXPECT_TRUE(std::dynamic_pointer_cast<MyTutorialViewController>(navigation->topViewController()));
}

// --- Rating and the support group -------------------------------------------------------------------------

TEST_F(MineTabTest, RatingShowsTheStoreSheetOrFallsBackToThePromptOnEveryTap) {
    LoopbackServer store;
    // Atomic because the server's handler reads it on another thread while the test changes it.
    std::atomic<bool> found = false;
    store.server.Get("/itunes/lookup", [&found](const httplib::Request& req, httplib::Response& res) {
        // An unexpected id also gets an empty result, so the sheet can appear only when the app
        // looks itself up by its own store id.
        if (found && req.get_param_value("id") == BuildSettings::string("appStoreId"))
            res.set_content(R"({"resultCount":1,"results":[{"trackName":"Wallpapers","version":"2.3.1"}]})",
                            "application/json");
        else
            res.set_content(R"({"resultCount":0,"results":[]})", "application/json");
    });
    store.start();
    BuildSettings::setOverride("appStoreLookupBase", store.url("/itunes"));
    auto& tab = open();

    // The lookup fails: the rating prompt, every time, and no sheet.
    for (int taps = 1; taps <= 2; ++taps) {
        tab.myView->rateAppBtn->sendActionsForControlEvents(UIControlEventTouchUpInside);
        // The lookup travels over a real socket, so the test waits for the prompt's count and not
        // for a fixed time. Waiting for exactly the number of taps also shows that the fallback is
        // not limited to once.
        waitUntil([&] { return SKStoreReviewController::requestCount() == taps; });
        advance(1);
        EXPECT_FALSE(navigation->presentedViewController());
    }

    found = true;
    // The same tab is tapped again after two failures, so an earlier failed lookup must not be
    // remembered.
    tab.myView->rateAppBtn->sendActionsForControlEvents(UIControlEventTouchUpInside);
    waitUntil([&] { return navigation->presentedViewController() != nullptr; });
    advance(1);
    auto sheet =
        std::dynamic_pointer_cast<SKStoreProductViewController>(navigation->presentedViewController());
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->productName(), "Wallpapers");
    // The count stays at the 2 of the failed lookups: a tap that brings up the sheet must not ask
    // for the prompt as well.
    EXPECT_EQ(SKStoreReviewController::requestCount(), 2);
    ASSERT_TRUE(tapText("完成"));
    advance(1);
    EXPECT_FALSE(navigation->presentedViewController());
    store.stop();
}

TEST_F(MineTabTest, ContactHandsTheGroupCardToQQOnlyWhenItIsInstalled) {
    const std::string expected = "mqqapi://card/show_pslcard?src_type=internal&version=1&uin=" +
                                 BuildSettings::string("supportGroupNumber") +
                                 "&key=" + BuildSettings::string("supportGroupKey") +
                                 "&card_type=group&source=external";
    // The expected link is built from the same settings as the real one, so a missing or shortened
    // key would go unnoticed in the comparison below. This check catches it.
    EXPECT_EQ(BuildSettings::string("supportGroupKey").size(), 64u);
    for (bool installed : {false, true}) {
        SCOPED_TRACE(installed ? "installed" : "not installed");
        // Hand-offs are recorded across openings, so the list is emptied for each round. The
        // installed state is then set before the tab is opened and tapped.
        HandOff::clear();
        Scenario::set({{"apps", {{"mqqapi", installed}}}});
        auto& tab = open();
        tapEntry(tab.myView->qqContactBtn);
        EXPECT_EQ(HandOff::recordedURLs(),
                  installed ? std::vector<std::string>{expected} : std::vector<std::string>{});
        EXPECT_EQ(navigation->topViewController(), mine) << "nothing else happens";
    }
}

// --- Banner -----------------------------------------------------------------------------------------------

TEST_F(MineTabTest, ARenderedBannerTakesItsHeightAboveTheTabBarAndShortensTheList) {
    useBanner();
    auto& tab = open();
    // Both sizes are taken before the banner renders, because rendering shortens the list.
    const CGFloat listHeight = tab.myView->contentSV->frame().size.height;
    const CGSize content = tab.myView->contentSV->contentSize();
    advance(1);  // the banner renders
    ASSERT_TRUE(tab.buadBannerAd && tab.buadBannerAd->bannerView);
    // The rendered height is passed on through the user defaults under this key, and the tab sizes
    // its container from it.
    const CGFloat h = NSUserDefaults::standardUserDefaults().floatForKey(QVBuadBanner::kHeightKey);
    // The ad keeps a ratio of 600 to 90, so a 375-point width gives 56.25. It is stored as a
    // float, hence the float comparison.
    EXPECT_FLOAT_EQ(h, 375 * 90 / 600.0);
    // Only the top edge moves: 812 - 83 - 56.25 = 672.75, with the bottom still on the tab bar.
    EXPECT_EQ(tab.bannerContentV->frame(), CGRectMake(0, 812 - 83 - h, 375, h));
    EXPECT_EQ(tab.buadBannerAd->bannerView->superviewPtr(), tab.bannerContentV.get());
    // The list gives up the banner's height and a gap of 5, going from 729 to 667.75. Its content
    // size stays as it was, so the last rows can still be scrolled clear of the banner.
    EXPECT_DOUBLE_EQ(tab.myView->contentSV->frame().size.height, listHeight - h - 5);
    EXPECT_EQ(tab.myView->contentSV->contentSize(), content);

    // Observing ended at the first notice: a later error of the same banner changes nothing.
    NSNotificationCenter::defaultCenter().postNotificationName(QVBuadBanner::kNotificationError,
                                                               tab.buadBannerAd.get());
    EXPECT_FALSE(tab.bannerContentV->isHidden());
    advance(31);  // the banner rotates and renders again
    // A second render notice taken into account would shorten the list again, to 606.5.
    EXPECT_DOUBLE_EQ(tab.myView->contentSV->frame().size.height, listHeight - h - 5);
}

TEST_F(MineTabTest, AFailedBannerHidesItsContainer) {
    // A banner can fail while loading or while rendering, and the tab has to treat both alike.
    for (const char* outcome : {"loadError", "renderError"}) {
        SCOPED_TRACE(outcome);
        Scenario::set({{"ads", {{"pangle", {{"outcome", outcome}}}}}});
        useBanner();
        auto& tab = open();
        const CGRect list = tab.myView->contentSV->frame();
        // Until the failure is reported the container is still shown, so hiding it depends on the
        // notice arriving.
        EXPECT_FALSE(tab.bannerContentV->isHidden());
        advance(1);
        EXPECT_TRUE(tab.bannerContentV->isHidden());
        EXPECT_EQ(tab.myView->contentSV->frame(), list) << "the list keeps its full height";
    }
}

TEST_F(MineTabTest, AnotherBannersNoticesAreIgnored) {
    useBanner();
    auto& tab = open();
    const CGRect container = tab.bannerContentV->frame();
    const CGRect list = tab.myView->contentSV->frame();
    // A second banner object serves only as a foreign sender, and the null sender stands for a
    // notice that names nobody. Neither may pass for the tab's own banner.
    QVBuadBanner other;
    // A height of 90 differs from both the container's initial 70 and the 56.25 of a real render,
    // so acting on a foreign notice would show in the frames.
    NSUserDefaults::standardUserDefaults().setFloat(90, QVBuadBanner::kHeightKey);
    for (const void* sender : {static_cast<const void*>(&other), static_cast<const void*>(nullptr)}) {
        NSNotificationCenter::defaultCenter().postNotificationName(QVBuadBanner::kNotificationRenderSuccess,
                                                                   sender);
        NSNotificationCenter::defaultCenter().postNotificationName(QVBuadBanner::kNotificationError, sender);
    }
    EXPECT_FALSE(tab.bannerContentV->isHidden());
    EXPECT_EQ(tab.bannerContentV->frame(), container);
    EXPECT_EQ(tab.myView->contentSV->frame(), list);
    // Its own banner still counts.
    advance(1);
    // The ignored notices must not have ended the observation. The tab's own render also replaces
    // the 90 stored above, which gives 375 * 90 / 600 = 56.25.
    EXPECT_DOUBLE_EQ(tab.bannerContentV->frame().size.height, 56.25);
}

TEST_F(MineTabTest, AnEmptySlotRequestsNothingAndHidesTheContainer) {
    useBanner("");
    auto& tab = open();
    // No banner object is made, so no notice will ever come to hide the container; the tab has to
    // hide it by itself while opening.
    EXPECT_FALSE(tab.buadBannerAd);
    EXPECT_TRUE(tab.bannerContentV->isHidden());
    // The same wait in which a configured banner would render, to show that the container does not
    // come back later.
    advance(1);
    EXPECT_TRUE(tab.bannerContentV->isHidden());
}

}  // namespace
}  // namespace mine_test
