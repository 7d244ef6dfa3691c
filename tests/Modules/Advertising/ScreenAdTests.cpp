/*
 * Covers the ads that take a screen or a strip of it: interstitials, full-screen videos and
 * banners of Pangle and AdMob. The fixture adds an application delegate, whose separate window
 * carries the Pangle interstitial, so many checks are about when that window is shown and hidden.
 * Each test scripts an outcome, requests the ad, moves the clock and compares delegate reports,
 * notifications and views. Scenario times count from different events, so the order of the
 * advances matters.
 */
#include <gtest/gtest.h>

#include "AdTestSupport.hpp"
#include "Advertising/AdmobInterstitialViewController.hpp"
#include "Advertising/AdmobMgr.hpp"
#include "Advertising/QVAdmobBanner.hpp"
#include "Advertising/QVBuadBanner.hpp"
#include "Advertising/QVBuadFullScreenVideo.hpp"
#include "Advertising/QVBuadInterstitialAd.hpp"
#include "Common/AppDelegate.hpp"
#include "Foundation/BuildSettings.hpp"
#include "Foundation/NSNotificationCenter.hpp"
#include "Foundation/NSUserDefaults.hpp"
#include "UIKit/UIApplication.hpp"
#include "UIKit/UIScreen.hpp"

namespace {

struct Observed {
    std::vector<NSNotification> list;
    NSNotificationCenter::Token token;
    explicit Observed(const std::string& name) {
        // No sender is given, so an ad other than the one under test would be caught as well. The
        // callback holds this, so the object must not be moved.
        token = NSNotificationCenter::defaultCenter().addObserverForName(
            name, nullptr, nullptr, [this](const NSNotification& n) { list.push_back(n); });
    }
};

// Only synchronize() writes the user defaults while one of these lives.
struct HeldBackgroundSaves {
    HeldBackgroundSaves() { NSUserDefaults::holdBackgroundSaves(true); }
    // Done in the destructor so that saving resumes even when a failed ASSERT leaves the test
    // early.
    ~HeldBackgroundSaves() { NSUserDefaults::holdBackgroundSaves(false); }
};

class ScreenAdTest : public AdManagerTest {
protected:
    void SetUp() override {
        // The base comes first because it builds the clock and the main window; TearDown() runs
        // the other way round.
        AdManagerTest::SetUp();
        app = AppDelegate::create();
        UIApplication::sharedApplication().setDelegate(app);
    }
    void TearDown() override {
        // Uses app, so this has to happen before the delegate is released. The window is null in
        // tests that never showed an interstitial.
        if (auto w = interstitialWindow()) {
            // A test may end with an ad still up; it is dismissed before its window is hidden.
            if (auto presented = w->rootViewController()->presentedViewController())
                w->rootViewController()->dismissViewControllerAnimated(false);
            w->setHidden(true);
        }
        UIApplication::sharedApplication().reset();
        app.reset();
        AdManagerTest::TearDown();
    }
    // The application delegate's interstitial window, null before its first use.
    std::shared_ptr<UIWindow> interstitialWindow() const { return app->buadInterstitialWindow; }

    AppDelegatePtr app;
};

// --- Pangle interstitial ----------------------------------------------------------------------------

TEST_F(ScreenAdTest, InterstitialShowsInItsWindowAndHidesItAtTheClose) {
    // The ad closes itself 3 s after it appears, so it is up at the first check at 1 s and gone at
    // the second at 4 s.
    useScenario({{"default", {{"closeAfter", 3}}}});
    auto ad = std::make_shared<QVBuadInterstitialAd>();
    ad->showBuadInterstitalAdWithId("946000001", root);
    advance(1);
    // Hides the fixture's member of the same name: here window is the delegate's interstitial
    // window, not the one with the root controller.
    auto window = interstitialWindow();
    ASSERT_TRUE(window);
    EXPECT_FALSE(window->isHidden());
    EXPECT_EQ(window->windowLevel(), 10011);
    EXPECT_EQ(AppDelegate::getInterstitialWindow(), window);
    EXPECT_TRUE(window->rootViewController()->presentedViewController());
    EXPECT_EQ(ad->interstitialAd->adSize(), CGSizeMake(300, 450));
    advance(3);
    EXPECT_TRUE(window->isHidden());
}

TEST_F(ScreenAdTest, InterstitialThatIsNotValidNeverShowsTheWindow) {
    for (const char* outcome : {"invalid", "renderError", "loadError"}) {
        SCOPED_TRACE(outcome);
        // Starts each round with the window hidden, so a visible one could only come from this
        // round's ad.
        if (auto w = interstitialWindow()) w->setHidden(true);
        useScenario({{"pangle", {{"outcome", outcome}}}});
        auto ad = std::make_shared<QVBuadInterstitialAd>();
        ad->showBuadInterstitalAdWithId("946000001", root);
        advance(5);
        auto w = interstitialWindow();
        // Both are fine: the window was never made, or it was made and stayed hidden.
        EXPECT_TRUE(!w || w->isHidden());
        // The log is not cleared between rounds, so zero here covers the earlier outcomes too.
        EXPECT_EQ(calls("BUNativeExpressInterstitialAd.show").size(), 0u);
    }
}

TEST_F(ScreenAdTest, TappedInterstitialKeepsTheWindowForItsLandingPage) {
    // Click at 1 s opens a landing page for 2 s; the interstitial closes at 2 s.
    useScenario({{"default", {{"click", true}, {"clickAfter", 1}, {"closeAfter", 2}}}});
    auto ad = std::make_shared<QVBuadInterstitialAd>();
    ad->showBuadInterstitalAdWithId("946000001", root);
    // 0.5 s for the load, then 2.1 s on screen. The interstitial has closed at 2.5 s, but the
    // landing page opened at 1.5 s stays until 3.5 s, so 2.6 s falls between the two.
    advance(0.5 + 2.1);
    auto window = interstitialWindow();
    ASSERT_TRUE(window);
    // This flag marks the tap and keeps the window up when the interstitial closes.
    EXPECT_TRUE(ad->isClickedFlag);
    EXPECT_FALSE(window->isHidden()) << "landing page still up";
    // A return to the foreground leaves the landing page's window up.
    NSNotificationCenter::defaultCenter().postNotificationName(UIApplicationWillEnterForegroundNotification);
    EXPECT_FALSE(window->isHidden());
    // Reaches 3.6 s, just after the landing page has closed, which hides the window and clears the
    // flag.
    advance(1);
    EXPECT_TRUE(window->isHidden());
    EXPECT_FALSE(ad->isClickedFlag);
}

// A new show starts unclicked: the tap on the interstitial it replaces, whose landing page can no longer
// report its close, does not keep the window up over the application once the new one has closed.
TEST_F(ScreenAdTest, ANewShowForgetsATapOnTheInterstitialItReplaces) {
    useScenario({{"default", {{"click", true}, {"clickAfter", 1}, {"closeAfter", 2}}}});
    auto ad = std::make_shared<QVBuadInterstitialAd>();
    ad->showBuadInterstitalAdWithId("946000001", root);
    // Stops at the same point as the test above: interstitial closed, landing page open, flag set.
    advance(0.5 + 2.1);
    ASSERT_TRUE(ad->isClickedFlag);
    auto window = interstitialWindow();
    ASSERT_TRUE(window);
    ASSERT_FALSE(window->isHidden()) << "its landing page is up";

    // The second interstitial is not tapped, so nothing but a leftover flag could keep its window
    // up.
    useScenario({{"default", {{"closeAfter", 2}}}});
    ad->showBuadInterstitalAdWithId("946000001", root);
    // Checked before the clock moves: the show call itself clears the flag, not a later callback.
    EXPECT_FALSE(ad->isClickedFlag);
    advance(1);
    EXPECT_FALSE(window->isHidden()) << "the new interstitial shows";
    advance(5);
    EXPECT_TRUE(window->isHidden());
    EXPECT_FALSE(ad->isClickedFlag);
}

// Without an application delegate there is no interstitial window: the ad is not shown.
TEST_F(ScreenAdTest, InterstitialWithoutTheApplicationsWindowShowsNothing) {
    // Only the application's link to the delegate is cut. The fixture still holds app, so the last
    // check can confirm that no window was made in it.
    UIApplication::sharedApplication().reset();
    auto ad = std::make_shared<QVBuadInterstitialAd>();
    ad->showBuadInterstitalAdWithId("946000001", root);
    advance(5);
    EXPECT_EQ(calls("BUNativeExpressInterstitialAd.show").size(), 0u);
    EXPECT_EQ(interstitialWindow(), nullptr);
}

// --- AdMob interstitial -----------------------------------------------------------------------------

TEST_F(ScreenAdTest, AdmobInterstitialPostsOnceForEachEnd) {
    struct Case {
        const char* outcome;
        bool presented;
    };
    for (const auto& c : {Case{"fill", true}, Case{"loadError", false}, Case{"showRefused", false}}) {
        SCOPED_TRACE(c.outcome);
        useScenario({{"admob", {{"outcome", c.outcome}, {"closeAfter", 2}}}});
        auto ad = std::make_shared<AdmobInterstitialViewController>();
        Observed notes(AdmobInterstitialViewController::kNotificationFailOrClose);
        // The ad id has to be set before the load, which takes no arguments.
        ad->setAdmobInterstitialAdIdStr("ca-app-pub-1/3");
        ad->loadAdmobAd();
        advance(1);
        // No controller is passed in, yet a filled ad has to appear over the root controller.
        EXPECT_EQ(root->presentedViewController() != nullptr, c.presented);
        advance(5);
        // One notification name serves for failure and close alike. At 6 s the filled ad, open for
        // 2 s, has closed, so all outcomes have ended.
        ASSERT_EQ(notes.list.size(), 1u);
        EXPECT_EQ(notes.list[0].object, ad.get());
        EXPECT_FALSE(root->presentedViewController());
    }
}

// --- Pangle full-screen video -----------------------------------------------------------------------

struct FullDelegate : QVBuadFullScreenVideoDelegate {
    std::vector<std::string> reports;
    void fullVideoDelegateDidFailOrRenderFail(bool isLoad) override {
        // True means the load failed, false that the render failed.
        reports.push_back(isLoad ? "fail:1" : "fail:0");
    }
    void fullVideoDelegateWillVisible() override { reports.push_back("visible"); }
    void fullVideoDelegateAdDidClose() override { reports.push_back("close"); }
};

TEST_F(ScreenAdTest, FullScreenVideoSequences) {
    struct Case {
        const char* name;
        nlohmann::json scenario;
        std::vector<std::string> reports;
        std::string value;
    };
    // An ad that is invalid, refused or never answers is reported as a failed load; only a render
    // error gives fail:0. The rewarded video differs here, since it reports a refused show with
    // its render error value.
    for (const auto& c :
         {Case{"watched", nlohmann::json::object(), {"visible", "close"}, QVBuadFullScreenVideo::kValueClose},
          Case{"skipped",
               {{"pangle", {{"skip", true}}}},
               {"visible", "close"},
               QVBuadFullScreenVideo::kValueClose},
          Case{"loadError",
               {{"pangle", {{"outcome", "loadError"}}}},
               {"fail:1"},
               QVBuadFullScreenVideo::kValueLoadError},
          Case{"renderError",
               {{"pangle", {{"outcome", "renderError"}}}},
               {"fail:0"},
               QVBuadFullScreenVideo::kValueRenderError},
          Case{"invalid",
               {{"pangle", {{"outcome", "invalid"}}}},
               {"fail:1"},
               QVBuadFullScreenVideo::kValueLoadError},
          Case{"refused",
               {{"pangle", {{"outcome", "showRefused"}}}},
               {"fail:1"},
               QVBuadFullScreenVideo::kValueLoadError},
          Case{"timeout",
               {{"pangle", {{"outcome", "none"}}}},
               {"fail:1"},
               QVBuadFullScreenVideo::kValueLoadError}}) {
        SCOPED_TRACE(c.name);
        useScenario(c.scenario);
        auto video = std::make_shared<QVBuadFullScreenVideo>();
        auto delegate = std::make_shared<FullDelegate>();
        video->delegate = delegate;
        Observed notes(QVBuadFullScreenVideo::kNotification);
        video->showFullScreenVideoWithId("947000001", root);
        EXPECT_TRUE(contains(root->view(), "ad_video_loading"));
        // One span for all cases: it outlasts the timeout, and for ads that end early it leaves
        // time for an unwanted second report to show up.
        advance(QVBuadFullScreenVideo::kTimeout + 5);
        EXPECT_EQ(delegate->reports, c.reports);
        ASSERT_EQ(notes.list.size(), 1u);
        EXPECT_EQ(notes.list[0].object, video.get());
        // The value repeats the outcome for listeners that have no delegate.
        EXPECT_EQ(notes.list[0].userInfo[QVBuadFullScreenVideo::kKeyCloseOrFail], c.value);
        EXPECT_FALSE(contains(root->view(), "ad_video_loading"));
        EXPECT_FALSE(root->presentedViewController());
    }
}

// --- Pangle banner ----------------------------------------------------------------------------------

struct BannerDelegate : QVBuadBannerDelegate {
    std::vector<std::pair<bool, float>> reports;
    void QVBuadBannerDelegateRenderSuccessOrFail(bool ok, float h) override { reports.push_back({ok, h}); }
};

TEST_F(ScreenAdTest, BannerRendersAtTheScreensWidthAndRotates) {
    // This screen is 375 points wide, which fixes the sizes expected below.
    UIScreen::mainScreen().setProfile(*UIScreen::profileNamed("8"));
    // With background saves held back, a height found in the file must have been written by
    // synchronize().
    const HeldBackgroundSaves held;
    auto banner = std::make_shared<QVBuadBanner>();
    auto delegate = std::make_shared<BannerDelegate>();
    banner->setDelegate(delegate);
    Observed ok(QVBuadBanner::kNotificationRenderSuccess);
    auto container = std::make_shared<UIView>(CGRectMake(0, 0, 375, 60));
    banner->qvBuadRequestBannerAdWithBannerId("948000001", root, CGSizeZero, container);
    // A repeated request loads again but keeps the banner view, hence one init and two loads.
    banner->qvBuadRequestBannerAdWithBannerId("948000001", root, CGSizeZero, container);
    EXPECT_EQ(calls("BUNativeExpressBannerView.init").size(), 1u);
    EXPECT_EQ(calls("BUNativeExpressBannerView.loadAdData").size(), 2u);
    // The zero size leaves the choice to the banner: the full screen width, and 0.15 of it as
    // height, 375 * 0.15 = 56.25.
    EXPECT_EQ(banner->bannerView->frame().size, CGSizeMake(375, 56.25));
    EXPECT_EQ(banner->bannerView->interval(), 30);
    advance(1);
    // Two loads were started in a row, but a single render is reported.
    ASSERT_EQ(delegate->reports.size(), 1u);
    EXPECT_EQ(delegate->reports[0], std::make_pair(true, 56.25f));
    // This reads the shared defaults in memory; the check after it opens the same path afresh to
    // read what was stored.
    EXPECT_FLOAT_EQ(NSUserDefaults::standardUserDefaults().floatForKey(QVBuadBanner::kHeightKey), 56.25f);
    // Written to the file at once, not left to the background save.
    EXPECT_FLOAT_EQ(NSUserDefaults(NSUserDefaults::standardUserDefaults().path()).floatForKey(QVBuadBanner::kHeightKey),
                    56.25f);
    EXPECT_EQ(ok.list.size(), 1u);
    EXPECT_EQ(ok.list[0].object, banner.get());
    banner->qvShowBuadBannerView(container);
    EXPECT_EQ(banner->bannerView->superviewPtr(), container.get());
    // One refresh interval of 30 s brings a second render, with its own report and notification,
    // and no new request.
    advance(30);
    EXPECT_EQ(delegate->reports.size(), 2u);
    EXPECT_EQ(ok.list.size(), 2u);
    UIScreen::mainScreen().setProfile(*UIScreen::profileNamed("x"));
}

TEST_F(ScreenAdTest, BannerFailures) {
    for (const char* outcome : {"renderError", "loadError"}) {
        SCOPED_TRACE(outcome);
        useScenario({{"pangle", {{"outcome", outcome}}}});
        auto banner = std::make_shared<QVBuadBanner>();
        auto delegate = std::make_shared<BannerDelegate>();
        banner->setDelegate(delegate);
        Observed error(QVBuadBanner::kNotificationError);
        // There is no container here; the request has to cope with null.
        banner->qvBuadRequestBannerAdWithBannerId("948000001", root, CGSizeZero, nullptr);
        advance(2);
        EXPECT_EQ(error.list.size(), 1u);
        const bool render = std::string(outcome) == "renderError";
        // A failed load reaches listeners through the notification alone. The delegate hears only
        // of a failed render, with false and a height of 0.
        EXPECT_EQ(delegate->reports.size(), render ? 1u : 0u);
        if (render) {
            EXPECT_EQ(delegate->reports[0], std::make_pair(false, 0.0f));
        }
    }
}

TEST_F(ScreenAdTest, BannerOfATestBuildUsesTheTestSlot) {
    // Has to come before the request, which looks at the bundle identifier to choose the slot.
    useTestBundleId();
    auto banner = std::make_shared<QVBuadBanner>();
    banner->qvBuadRequestBannerAdWithBannerId("948000001", root, CGSizeZero, nullptr);
    // The slot passed in is replaced by the one from the build settings.
    EXPECT_EQ(banner->bannerView->slotID(), BuildSettings::string("testBannerSlotId"));
    advance(1);
}

// --- AdMob banner (nothing calls it) ----------------------------------------------------------------

TEST_F(ScreenAdTest, AdmobBannerAnnouncesItsResult) {
    for (const char* outcome : {"fill", "loadError"}) {
        SCOPED_TRACE(outcome);
        useScenario({{"admob", {{"outcome", outcome}}}});
        Observed notes(QVAdmobBanner::kNotification);
        auto host = std::make_shared<UIView>(CGRectMake(0, 0, 320, 50));
        AdmobMgr::amobShowBannerId("ca-app-pub-1/4", root, host, CGSizeMake(320, 50), true);
        // The banner is shared, so the second round reuses it and must move its view to that
        // round's new host.
        auto banner = QVAdmobBanner::sharedInstance();
        // The view is attached by the call itself, before any result is known.
        EXPECT_EQ(banner->bannerView->superviewPtr(), host.get());
        advance(2);
        ASSERT_EQ(notes.list.size(), 1u);
        // Success and failure share one notification and differ only in this value.
        EXPECT_EQ(notes.list[0].userInfo[QVAdmobBanner::kKey],
                  std::string(outcome) == "fill" ? "adViewDidReceiveAd" : "error");
    }
}

}  // namespace
