/*
 * Runs the splash-ad managers for Pangle, GroMore, Tencent and AdMob through scripted scenarios
 * and checks what they report and what they leave on screen. The typical test installs a scenario,
 * points the manager's blocks at a Reports recorder, starts a show, then moves the clock with
 * advance and compares the recorded sequence. The managers are shared instances, so blocks have to
 * be set before the show call and may still hold whatever an earlier test assigned. The screen
 * profile and the user info are shared too, and tests that change them put them back.
 */
#include <gtest/gtest.h>

#include "AdTestSupport.hpp"
#include "Advertising/ABUSplashAdMgr.hpp"
#include "Advertising/GdtSplashMgr.hpp"
#include "Advertising/QVAdmobSplashMgr.hpp"
#include "Advertising/QVBuadMgr.hpp"
#include "Advertising/QVBuadSplash.hpp"
#include "Common/ToolMgr.hpp"
#include "SDKs/Ads/AdPlaceholderView.hpp"
#include "Backend/PublicUserInfo.hpp"
#include "Foundation/BuildSettings.hpp"
#include "SDKs/Ads/AdScenario.hpp"
#include "SDKs/UmengAnalytics.hpp"
#include "UIKit/UIScreen.hpp"

namespace {

// What the dispatcher's blocks saw, in order: "visible", "loaded", "end:1" / "end:0".
struct Reports {
    std::vector<std::string> seen;
    // The returned function captures this, so the Reports object must stay alive and in place for
    // as long as a manager may call the block. With tag("end"), a call with false appends "end:0".
    std::function<void(bool)> tag(const std::string& name) {
        return [this, name](bool value) { seen.push_back(name + ":" + (value ? "1" : "0")); };
    }
    // Counts ends of either outcome, so {"visible:1", "end:0"} gives 1. Passing 0 as the rfind
    // position allows a match only at the start of the string, which makes it a prefix test.
    long ends() const {
        return std::count_if(seen.begin(), seen.end(), [](auto& s) { return s.rfind("end:", 0) == 0; });
    }
};

class SplashTest : public AdManagerTest {};

// The slots of the ads visible in the view tree, depth first.
void collectAdSlots(const UIView& view, std::vector<std::string>& out) {
    // A hidden view cuts off its whole subtree, so an ad inside a hidden parent is not counted as
    // visible.
    if (view.isHidden()) return;
    if (auto* ad = dynamic_cast<const AdPlaceholderView*>(&view)) out.push_back(ad->slot());
    for (const auto& subview : view.subviews()) collectAdSlots(*subview, out);
}
std::vector<std::string> adSlotsIn(const UIView& view) {
    std::vector<std::string> out;
    collectAdSlots(view, out);
    return out;
}

// --- Pangle -----------------------------------------------------------------------------------------

struct PangleCase {
    const char* name;
    nlohmann::json scenario;
    // Seconds to advance before the reports are compared; it has to reach the moment the scenario
    // ends, which for "timeout" means just past kTimeout.
    double runFor;
    std::vector<std::string> reports;
    // Whether a "umengQVBuadSplashError" event must be recorded. Failing to load and finding no
    // fill log one; an invalid ad and a time-out also end with "end:0" but log nothing.
    bool failureEvent;
};

class PangleSplashSequences : public SplashTest, public ::testing::WithParamInterface<PangleCase> {};

// One body serves all outcomes. The exact sequence is compared after runFor, then another 20
// seconds pass so that a second end, for example from the time-out firing after the ad has closed,
// would raise the count above 1.
TEST_P(PangleSplashSequences, EndsOnceAndRemovesThePlaceholder) {
    const auto& c = GetParam();
    useScenario(c.scenario);
    auto splash = QVBuadSplash::sharedInstance();
    Reports r;
    splash->buadSplashWillVisible = r.tag("visible");
    splash->buadSplashAdDidIsCloseOrFail = r.tag("end");
    splash->showQVSplashAdWithId("887400001", root, root->view(), true);

    EXPECT_TRUE(contains(root->view(), "splash_placeholder"));
    // Comparing whole vectors pins the order as well as the set of calls, and shows that all three
    // are made inside the show call, before the clock moves.
    EXPECT_EQ(calls("BUSplashAdView"), (std::vector<std::string>{"BUSplashAdView.init 887400001",
                                                                 "BUSplashAdView.loadAdData 887400001",
                                                                 "BUSplashAdView.setRootViewController"}));
    EXPECT_TRUE(r.seen.empty()) << "nothing reported inside the show call";
    advance(c.runFor);
    EXPECT_EQ(r.seen, c.reports);
    EXPECT_FALSE(contains(root->view(), "splash_placeholder"));
    EXPECT_FALSE(contains(root->view(), "ad_placeholder"));
    EXPECT_FALSE(splash->isShowing());
    bool logged = false;
    // Only the start of the label is checked, since the text after the prefix varies with the
    // error. If several such events were recorded, the last one would decide.
    for (auto& e : UmengAnalytics::recordedEvents())
        if (e.eventId == "umengQVBuadSplashError") logged = e.label.rfind("请求失败-", 0) == 0;
    EXPECT_EQ(logged, c.failureEvent);
    advance(20);
    EXPECT_EQ(r.ends(), 1);
}

// "skip" expects the same reports as "fill", only sooner: the skip comes after 1 second and the
// check at 2. "noFill" is scripted for the slot id rather than the network, so it depends on the
// id used in the test body. Case names become part of the test name, so googletest accepts only
// letters, digits and underscores in them.
INSTANTIATE_TEST_SUITE_P(
    Outcomes, PangleSplashSequences,
    ::testing::Values(
        PangleCase{"fill", nlohmann::json::object(), 6, {"visible:1", "end:1"}, false},
        PangleCase{
            "skip", {{"pangle", {{"skip", true}, {"skipAfter", 1}}}}, 2, {"visible:1", "end:1"}, false},
        PangleCase{"loadError", {{"pangle", {{"outcome", "loadError"}}}}, 1, {"end:0"}, true},
        PangleCase{"noFill", {{"slots", {{"887400001", {{"outcome", "noFill"}}}}}}, 1, {"end:0"}, true},
        PangleCase{"invalid", {{"pangle", {{"outcome", "invalid"}}}}, 1, {"end:0"}, false},
        PangleCase{
            "timeout", {{"pangle", {{"outcome", "none"}}}}, QVBuadSplash::kTimeout + 0.1, {"end:0"}, false}),
    [](const auto& info) { return std::string(info.param.name); });

// A closeAfter of -1 leaves the ad up until its close button is pressed, so the test can look at
// the view nesting while the ad shows and then wait far longer than a normal run.
TEST_F(SplashTest, PangleAdSitsInsideThePlaceholderUntilItCloses) {
    useScenario({{"default", {{"closeAfter", -1}}}});
    auto splash = QVBuadSplash::sharedInstance();
    Reports r;
    splash->buadSplashWillVisible = r.tag("visible");
    splash->buadSplashAdDidIsCloseOrFail = r.tag("end");
    splash->showQVSplashAdWithId("887400001", root, root->view(), true);
    advance(1);
    ASSERT_TRUE(splash->launchIV);
    EXPECT_EQ(splash->splashView->superviewPtr(), splash->launchIV.get());
    EXPECT_EQ(r.seen, std::vector<std::string>{"visible:1"});

    advance(30);  // waits for its close button: no time-out once the SDK has answered
    EXPECT_EQ(r.ends(), 0);
    // The cast is unchecked, so this relies on the ad's placeholder being the last, topmost
    // subview of splashView.
    auto placeholder = std::static_pointer_cast<AdPlaceholderView>(splash->splashView->subviews().back());
    placeholder->closeButton()->sendActionsForControlEvents(UIControlEventTouchUpInside);
    advance(0.1);
    EXPECT_EQ(r.seen, (std::vector<std::string>{"visible:1", "end:1"}));
    EXPECT_FALSE(contains(root->view(), "splash_placeholder"));
}

// Passing false as the last argument drops the image but not the view: an empty launchIV is still
// attached to the root view and takes touches until the time-out reports "end:0".
TEST_F(SplashTest, PangleWithoutPlaceImageKeepsAnEmptyTouchTakingPlaceholder) {
    useScenario({{"default", {{"outcome", "none"}}}});
    auto splash = QVBuadSplash::sharedInstance();
    Reports r;
    splash->buadSplashAdDidIsCloseOrFail = r.tag("end");
    splash->showQVSplashAdWithId("887400001", root, root->view(), false);
    ASSERT_TRUE(splash->launchIV);
    EXPECT_FALSE(splash->launchIV->image());
    EXPECT_TRUE(splash->launchIV->isUserInteractionEnabled());
    EXPECT_EQ(splash->launchIV->superviewPtr(), root->view().get());
    advance(QVBuadSplash::kTimeout + 1);
    EXPECT_EQ(r.seen, std::vector<std::string>{"end:0"});
}

TEST_F(SplashTest, PlaceholderImageFollowsTheScreen) {
    struct Case {
        const char* profile;
        std::string image;
    };
    // The first two profiles share one image, while the others get an image named after their size
    // in points.
    for (const auto& c : {Case{"x", "LaunchImageBg"}, Case{"xr", "LaunchImageBg"},
                          Case{"8", "LaunchImage-375x667"}, Case{"se", "LaunchImage-320x568"}}) {
        UIScreen::mainScreen().setProfile(*UIScreen::profileNamed(c.profile));
        auto view = AdvertisingSupport::makeLaunchPlaceholder();
        // Has to stop the test on failure, because the next line dereferences the image.
        ASSERT_TRUE(view->image()) << c.profile;
        EXPECT_EQ(view->image()->name(), c.image) << c.profile;
        EXPECT_EQ(view->frame(), UIScreen::mainScreen().bounds());
        EXPECT_TRUE(view->multipleTouchEnabled);
    }
    // No launch image matches 360x640, so the placeholder comes back without one instead of
    // borrowing the nearest size.
    UIScreen::mainScreen().setProfile({"odd", {360, 640}, 2, {20, 0, 0, 0}, "x"});
    EXPECT_FALSE(AdvertisingSupport::makeLaunchPlaceholder()->image());
    // The main screen is shared by the whole process, so the profile is set back to "x" for the
    // tests that follow.
    UIScreen::mainScreen().setProfile(*UIScreen::profileNamed("x"));
}

// --- GroMore ----------------------------------------------------------------------------------------

struct GroMoreCase {
    const char* name;
    nlohmann::json scenario;
    std::vector<std::string> reports;
    // Whether the SDK ad must have been destroyed by the end. A load error is the one case that
    // expects no destroy call; a time-out does expect one, although the ad never loaded.
    bool destroyed;
};

class GroMoreSplashSequences : public SplashTest, public ::testing::WithParamInterface<GroMoreCase> {};

// The cases carry no running time of their own: kTimeout + 1 is long enough for the slowest of
// them, the one where the SDK never answers.
TEST_P(GroMoreSplashSequences, EndsOnce) {
    const auto& c = GetParam();
    useScenario(c.scenario);
    // These two ids are expected to come back in the setUserData call below, which shows that the
    // manager reads them from the shared user info and not from its arguments.
    PublicUserInfo::getInfo().buadAppId = "5100009";
    PublicUserInfo::getInfo().buadLaunchId = "887400009";
    auto mgr = ABUSplashAdMgr::sharedInstance();
    Reports r;
    mgr->ABUSplashAdMgrBlockDidLoad = r.tag("loaded");
    mgr->ABUSplashAdMgrBlockWillVisible = r.tag("visible");
    mgr->ABUSplashAdMgrBlockLoadFailOrClose = r.tag("end");
    mgr->showABUSplashWithSplashId("102000001", root, window);
    EXPECT_TRUE(contains(root->view(), "splash_placeholder"));
    auto sdk = calls("ABUSplashAd");
    // Guards the indexing below. The entry at index 1 is left unchecked, so that call may change
    // without breaking the test.
    ASSERT_GE(sdk.size(), 4u);
    EXPECT_EQ(sdk[0], "ABUSplashAd.init 102000001");
    EXPECT_EQ(sdk[2], "ABUSplashAd.setUserData 1 5100009 887400009");
    EXPECT_EQ(sdk[3], "ABUSplashAd.loadAdData 102000001");
    advance(ABUSplashAdMgr::kTimeout + 1);
    EXPECT_EQ(r.seen, c.reports);
    EXPECT_EQ(r.ends(), 1);
    EXPECT_FALSE(contains(window, "splash_placeholder"));
    EXPECT_FALSE(contains(window, "ad_placeholder"));
    sdk = calls("ABUSplashAd.destoryAd");
    EXPECT_EQ(!sdk.empty(), c.destroyed);
    // The user info outlives the test, so the ids are emptied to keep them out of later ones.
    PublicUserInfo::getInfo().buadAppId.clear();
    PublicUserInfo::getInfo().buadLaunchId.clear();
}

// "showRefused" separates loading from showing: the ad loads, so "loaded:1" comes first, but it
// never becomes visible and the end reports 0.
INSTANTIATE_TEST_SUITE_P(
    Outcomes, GroMoreSplashSequences,
    ::testing::Values(
        GroMoreCase{"fill", nlohmann::json::object(), {"loaded:1", "visible:1", "end:1"}, true},
        GroMoreCase{"showRefused", {{"gromore", {{"outcome", "showRefused"}}}}, {"loaded:1", "end:0"}, true},
        GroMoreCase{"loadError", {{"gromore", {{"outcome", "loadError"}}}}, {"end:0"}, false},
        GroMoreCase{"timeout", {{"gromore", {{"outcome", "none"}}}}, {"end:0"}, true}),
    [](const auto& info) { return std::string(info.param.name); });

// GroMore puts the ad in the window while the placeholder stays in the root view. At 1 second both
// are present; at 4 seconds, past the 3-second close, the ad is gone.
TEST_F(SplashTest, GroMoreShowsInTheWindowAboveItsPlaceholder) {
    useScenario({{"default", {{"closeAfter", 3}}}});
    auto mgr = ABUSplashAdMgr::sharedInstance();
    Reports r;
    mgr->ABUSplashAdMgrBlockLoadFailOrClose = r.tag("end");
    mgr->showABUSplashWithSplashId("102000001", root, window);
    advance(1);
    ASSERT_FALSE(window->subviews().empty());
    auto ad = std::dynamic_pointer_cast<AdPlaceholderView>(window->subviews().back());
    ASSERT_TRUE(ad);
    EXPECT_EQ(ad->network(), "GroMore");
    EXPECT_EQ(ad->slot(), "102000001");
    EXPECT_TRUE(contains(root->view(), "splash_placeholder"));
    advance(3);
    EXPECT_EQ(r.seen, std::vector<std::string>{"end:1"});
    // The test still holds the ad through its own pointer, so this asks whether the view was taken
    // out of the window, not whether it was freed.
    EXPECT_FALSE(ad->superviewPtr());
}

// --- Every network ----------------------------------------------------------------------------------

// A show asked for while the manager's show runs (a return to the foreground during the launch
// splash) replaces it: the earlier ad leaves the screen and never reports; the new one runs to its end.
TEST_F(SplashTest, ASecondShowReplacesTheRunningOne) {
    // Loading takes 0.5 seconds and closing 5, so each ad is up but not yet due to close when it
    // is looked at, 1 second after its own show call. The later 10 seconds run past the natural
    // end of both.
    useScenario({{"default", {{"delay", 0.5}, {"closeAfter", 5}}}});
    struct Case {
        const char* network;
        std::function<void(const std::string& slot, Reports& r)> show;
        std::function<bool()> showing;
    };
    // The managers differ in argument order, host view and block names; these lambdas give them
    // one shape so that the loop below can treat them alike. Each show points the blocks at the
    // Reports it is given before it starts the ad.
    const Case cases[] = {
        {"Pangle",
         [&](const std::string& slot, Reports& r) {
             auto mgr = QVBuadSplash::sharedInstance();
             mgr->buadSplashWillVisible = r.tag("visible");
             mgr->buadSplashAdDidIsCloseOrFail = r.tag("end");
             mgr->showQVSplashAdWithId(slot, root, root->view(), true);
         },
         [] { return QVBuadSplash::sharedInstance()->isShowing(); }},
        {"GroMore",
         [&](const std::string& slot, Reports& r) {
             auto mgr = ABUSplashAdMgr::sharedInstance();
             // Loading is not recorded here. Another test points this block at its own local
             // Reports, so it is emptied before the shared manager is used again.
             mgr->ABUSplashAdMgrBlockDidLoad = nullptr;
             mgr->ABUSplashAdMgrBlockWillVisible = r.tag("visible");
             mgr->ABUSplashAdMgrBlockLoadFailOrClose = r.tag("end");
             mgr->showABUSplashWithSplashId(slot, root, window);
         },
         [] { return ABUSplashAdMgr::sharedInstance()->isShowing(); }},
        {"Tencent",
         [&](const std::string& slot, Reports& r) {
             auto mgr = GdtSplashMgr::sharedInstance();
             mgr->gdtSplashMgrAsdCloseOrFailBlock = r.tag("end");
             mgr->showGDTSplashAdWithId(slot, root->view(), root);
         },
         [] { return GdtSplashMgr::sharedInstance()->isShowing(); }},
        {"AdMob",
         [&](const std::string& slot, Reports& r) {
             auto mgr = QVAdmobSplashMgr::shareInstance();
             mgr->admoSplashMgrCloseOrFailBlock = r.tag("end");
             mgr->showAdmobSplashWithSplashId(slot, root);
         },
         [] { return QVAdmobSplashMgr::shareInstance()->isShowing(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.network);
        // Declared inside the loop so that each network starts with empty records, and kept alive
        // until the last advance because the blocks point into them.
        Reports launch, foreground;
        c.show("launch-slot", launch);
        advance(1);
        // Equality with a one-element list also rules out a second ad left visible underneath.
        EXPECT_EQ(adSlotsIn(*window), std::vector<std::string>{"launch-slot"});
        c.show("foreground-slot", foreground);
        advance(1);
        EXPECT_EQ(adSlotsIn(*window), std::vector<std::string>{"foreground-slot"});
        advance(10);
        EXPECT_EQ(launch.ends(), 0) << "the replaced show never reports its end";
        // The second show has taken over the manager's blocks, so a late end of the first ad could
        // land in foreground instead of launch. Requiring exactly one end here catches that, where
        // the check on launch alone would not.
        ASSERT_EQ(foreground.ends(), 1);
        EXPECT_EQ(foreground.seen.back(), "end:1");
        EXPECT_TRUE(adSlotsIn(*window).empty());
        EXPECT_FALSE(contains(root->view(), "splash_placeholder"));
        EXPECT_FALSE(root->presentedViewController());
        EXPECT_FALSE(c.showing());
    }
}

// While the bundle identifier reads testBundleId the Tencent Ads and AdMob splashes ask for their test
// ids; once the start-up has rewritten the identifier, for the ids passed in.
TEST_F(SplashTest, TestIdsHoldOnlyUntilTheBundleIdentifierIsRewritten) {
    // The ids asked for are what matters, so a load error ends each show quickly and leaves the
    // managers free for the second round.
    useScenario({{"default", {{"outcome", "loadError"}}}});
    useTestBundleId();
    auto gdt = GdtSplashMgr::sharedInstance();
    auto admob = QVAdmobSplashMgr::shareInstance();
    gdt->gdtSplashMgrAsdCloseOrFailBlock = nullptr;
    admob->admoSplashMgrCloseOrFailBlock = nullptr;
    gdt->showGDTSplashAdWithId("9000000000000099", root->view(), root);
    admob->showAdmobSplashWithSplashId("ca-app-pub-1/1", root);
    // Lets the first pair of shows fail before the identifier changes.
    advance(1);
    QVBuadMgr::changeBundleId();
    EXPECT_EQ(ToolMgr::getAppBundleId(), BuildSettings::string("releaseBundleId"));
    gdt->showGDTSplashAdWithId("9000000000000099", root->view(), root);
    admob->showAdmobSplashWithSplashId("ca-app-pub-1/1", root);
    advance(1);
    // Both shows were given the same id, so the differing entries can only come from the change of
    // bundle identifier between them.
    EXPECT_EQ(calls("GDTSplashAd.init"),
              (std::vector<std::string>{"GDTSplashAd.init " + BuildSettings::string("testSplashPlacementId"),
                                        "GDTSplashAd.init 9000000000000099"}));
    EXPECT_EQ(calls("GADAppOpenAd.load"),
              (std::vector<std::string>{"GADAppOpenAd.load " + BuildSettings::string("testAppOpenUnitId"),
                                        "GADAppOpenAd.load ca-app-pub-1/1"}));
}

// --- Tencent Ads ------------------------------------------------------------------------------------

TEST_F(SplashTest, TencentSplashSequences) {
    struct Case {
        const char* name;
        nlohmann::json scenario;
        double runFor;
        std::vector<std::string> reports;
    };
    // Two limits are covered. The 6-second load loses to the SDK's fetch delay of 5 seconds, so it
    // has failed by 5.1; when the SDK sends no event at all, the manager's own kTimeout ends the
    // show.
    for (const auto& c :
         {Case{"fill", nlohmann::json::object(), 6, {"end:1"}},
          Case{"loadError", {{"gdt", {{"outcome", "loadError"}}}}, 1, {"end:0"}},
          Case{"slower than the fetch delay", {{"gdt", {{"delay", 6}}}}, 5.1, {"end:0"}},
          Case{"no event", {{"gdt", {{"outcome", "none"}}}}, GdtSplashMgr::kTimeout + 0.1, {"end:0"}}}) {
        SCOPED_TRACE(c.name);
        useScenario(c.scenario);
        auto mgr = GdtSplashMgr::sharedInstance();
        Reports r;
        mgr->gdtSplashMgrAsdCloseOrFailBlock = r.tag("end");
        mgr->showGDTSplashAdWithId("9000000000000099", root->view(), root);
        EXPECT_TRUE(r.seen.empty());
        advance(c.runFor);
        EXPECT_EQ(r.seen, c.reports);
        // Also passes the sixth second, when the slow ad of the third case would have arrived, and
        // so shows that a late answer does not report again.
        advance(20);
        EXPECT_EQ(r.ends(), 1);
        EXPECT_FALSE(contains(window, "ad_placeholder"));
        EXPECT_FALSE(mgr->isShowing());
    }
}

TEST_F(SplashTest, TencentUsesTestPlacementAndBackgroundByScreen) {
    useScenario({{"default", {{"outcome", "loadError"}}}});
    useTestBundleId();
    auto mgr = GdtSplashMgr::sharedInstance();
    mgr->gdtSplashMgrAsdCloseOrFailBlock = nullptr;
    mgr->showGDTSplashAdWithId("9000000000000099", root->view(), root);
    EXPECT_EQ(calls("GDTSplashAd.init"),
              std::vector<std::string>{"GDTSplashAd.init " + BuildSettings::string("testSplashPlacementId")});
    // Read straight after the show call, before the clock moves and the scripted load error can
    // arrive.
    ASSERT_TRUE(mgr->splashAd->backgroundImage);
    EXPECT_EQ(mgr->splashAd->backgroundImage->name(), "SplashX");
    EXPECT_EQ(mgr->splashAd->backgroundImage->accessibilityIdentifier, "splash_ad");
    EXPECT_EQ(mgr->splashAd->fetchDelay, 5);
    // Lets the load error end this show before the screen changes and the next one starts.
    advance(1);

    UIScreen::mainScreen().setProfile({"small", {320, 480}, 2, {20, 0, 0, 0}, "iPhone4,1"});
    // The window does not take its size from the new profile here, so it is resized by hand to
    // match.
    window->setFrame(UIScreen::mainScreen().bounds());
    mgr->showGDTSplashAdWithId("p", root->view(), root);
    EXPECT_EQ(mgr->splashAd->backgroundImage->name(), "SplashSmall");
    advance(1);
    UIScreen::mainScreen().setProfile(*UIScreen::profileNamed("8"));
    mgr->showGDTSplashAdWithId("p", root->view(), root);
    EXPECT_EQ(mgr->splashAd->backgroundImage->name(), "SplashNormal");
    advance(1);
    UIScreen::mainScreen().setProfile(*UIScreen::profileNamed("x"));
}

// --- AdMob ------------------------------------------------------------------------------------------

TEST_F(SplashTest, AdmobAppOpenSequences) {
    struct Case {
        const char* name;
        nlohmann::json scenario;
        std::vector<std::string> reports;
    };
    // No running time is listed: each case gets 1 + 20 seconds, which must also cover the
    // manager's own time-out in "no event".
    for (const auto& c : {Case{"fill", nlohmann::json::object(), {"end:1"}},
                          Case{"loadError", {{"admob", {{"outcome", "loadError"}}}}, {"end:0"}},
                          Case{"showRefused", {{"admob", {{"outcome", "showRefused"}}}}, {"end:0"}},
                          Case{"no event", {{"admob", {{"outcome", "none"}}}}, {"end:0"}}}) {
        SCOPED_TRACE(c.name);
        useScenario(c.scenario);
        auto mgr = QVAdmobSplashMgr::shareInstance();
        Reports r;
        mgr->admoSplashMgrCloseOrFailBlock = r.tag("end");
        mgr->showAdmobSplashWithSplashId("ca-app-pub-1/1", root);
        advance(1);
        // Only a filled ad is presented. The check hangs on the case name, so renaming "fill"
        // would silently skip it.
        if (std::string(c.name) == "fill") {
            EXPECT_TRUE(root->presentedViewController());
        }
        advance(20);
        EXPECT_EQ(r.seen, c.reports);
        EXPECT_FALSE(root->presentedViewController());
    }
}

// With a modal already on the root controller, the ad has to be presented from the modal, the
// topmost controller. The id passed in is ignored because the bundle identifier is the test one.
TEST_F(SplashTest, AdmobAppOpenPresentsOverAModalAndUsesTheTestUnitInTestBuilds) {
    useTestBundleId();
    auto modal = std::make_shared<UIViewController>();
    modal->modalPresentationStyle = UIModalPresentationStyle::FullScreen;
    root->presentViewController(modal, false);
    advance(1);
    auto mgr = QVAdmobSplashMgr::shareInstance();
    Reports r;
    mgr->admoSplashMgrCloseOrFailBlock = r.tag("end");
    mgr->showAdmobSplashWithSplashId("ca-app-pub-1/1", root);
    EXPECT_EQ(calls("GADAppOpenAd.load"),
              std::vector<std::string>{"GADAppOpenAd.load " + BuildSettings::string("testAppOpenUnitId")});
    advance(1);
    EXPECT_TRUE(modal->presentedViewController()) << "the ad sits over the modal";
    advance(10);
    EXPECT_EQ(r.seen, std::vector<std::string>{"end:1"});
    // Closing the ad must dismiss only the ad and leave the modal where it was.
    EXPECT_EQ(root->presentedViewController(), modal);
}

}  // namespace
