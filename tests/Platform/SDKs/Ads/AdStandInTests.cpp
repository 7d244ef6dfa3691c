/*
 * Checks simulated ad SDKs by steering them with a scenario and a clock that the test moves by
 * hand. A test sets JSON under the key ads, starts a load or a playback, and then calls advance so
 * that the answers that have fallen due arrive. Delegates and callbacks collect what they hear in
 * local lists, and the order of those lists is what gets compared. The last test leaves events
 * aside and looks at the placeholder's layout alone.
 */
#include <gtest/gtest.h>

#include "Foundation/Scenario.hpp"
#include "SDKs/Ads/ABUAdSDKManager.hpp"
#include "SDKs/Ads/AdPlaceholderView.hpp"
#include "SDKs/Ads/AdPlayback.hpp"
#include "SDKs/Ads/AdScenario.hpp"
#include "SDKs/Ads/BUSplashAdView.hpp"
#include "SDKs/Ads/GADRewardedAd.hpp"
#include "Support/ContainmentTestSupport.hpp"
#include "Support/TestSupport.hpp"
#include "UIKit/UIScreen.hpp"
#include "UIKit/UIWindow.hpp"

namespace {

class AdStandInTest : public ManualClockTest {
protected:
    void SetUp() override {
        ManualClockTest::SetUp();
        // The scenario, the SDK log and the manager are reached through static calls, so whatever
        // one test put there would still be in force for the next test in the same process.
        Scenario::clear();
        AdSDKLog::clear();
        ABUAdSDKManager::reset();
    }
    void TearDown() override {
        Scenario::clear();
        ManualClockTest::TearDown();
    }
};

// Settings are laid over each other from general to specific. For slot 7 on pangle the outcome
// goes from noFill (default) to loadError (network) to renderError (slot), and the last one
// counts.
TEST_F(AdStandInTest, ScenarioEntriesOverrideDefaultThenNetworkThenSlot) {
    AdOutcome plain = AdScenario::outcomeFor("pangle", "1");
    EXPECT_EQ(plain.kind, AdOutcomeKind::Fill);
    EXPECT_GT(plain.closeAfter, 0) << "without a scenario every ad closes by itself";

    Scenario::set({{"ads",
                    {{"default", {{"outcome", "noFill"}, {"delay", 2}}},
                     {"pangle", {{"outcome", "loadError"}}},
                     {"slots", {{"7", {{"outcome", "renderError"}, {"closeAfter", -1}}}}},
                     {"gdt", {{"outcome", "nonsense"}, {"delay", -3}}}}}});
    // admob has no entry of its own, so both its outcome and its delay of 2 come from default.
    EXPECT_EQ(AdScenario::outcomeFor("admob", "1").kind, AdOutcomeKind::NoFill);
    EXPECT_EQ(AdScenario::outcomeFor("admob", "1").delay, 2);
    EXPECT_EQ(AdScenario::outcomeFor("pangle", "1").kind, AdOutcomeKind::LoadError);
    EXPECT_EQ(AdScenario::outcomeFor("pangle", "7").kind, AdOutcomeKind::RenderError);
    EXPECT_EQ(AdScenario::outcomeFor("pangle", "7").closeAfter, -1);
    EXPECT_EQ(AdScenario::outcomeFor("gdt", "1").kind, AdOutcomeKind::NoFill)
        << "an unknown outcome keeps the one before";
    // A negative delay becomes 0. It does not fall back to the default's 2, as the unknown outcome
    // does to the default's noFill.
    EXPECT_EQ(AdScenario::outcomeFor("gdt", "1").delay, 0);
}

TEST_F(AdStandInTest, PlaybackEventsComeLaterAndCloseOnce) {
    std::vector<AdEvent> events;
    AdOutcome outcome;
    outcome.closeAfter = 3;
    auto playback = AdPlayback::start(outcome, true, [&](AdEvent e) { events.push_back(e); });
    // Nothing may be reported from inside start, because the caller does not hold the playback yet
    // at that moment.
    EXPECT_TRUE(events.empty());
    advance(0.1);
    EXPECT_EQ(events, (std::vector<AdEvent>{AdEvent::WillVisible, AdEvent::DidVisible}));
    // The second call must add nothing, and neither may the timed close: the clock then goes on to
    // 5.1 seconds, well past closeAfter at 3, and the closing events are still there once.
    playback->closeNow();
    playback->closeNow();
    advance(5);
    EXPECT_EQ(events, (std::vector<AdEvent>{AdEvent::WillVisible, AdEvent::DidVisible, AdEvent::PlayFinish,
                                            AdEvent::WillClose, AdEvent::DidClose}));
}

// Notes the order of the calls as short words. The word visible is written at the will-visible
// call.
struct SplashDelegate : BUSplashAdDelegate {
    std::vector<std::string> seen;
    void splashAdDidLoad(BUSplashAdView& v) override { seen.push_back("load"); }
    void splashAdDidFailWithError(BUSplashAdView&, const NSError&) override { seen.push_back("fail"); }
    void splashAdWillVisible(BUSplashAdView&) override { seen.push_back("visible"); }
    void splashAdDidClose(BUSplashAdView&) override { seen.push_back("close"); }
};

TEST_F(AdStandInTest, SplashNobodyPlacedNeverShows) {
    auto delegate = std::make_shared<SplashDelegate>();
    // The view is loaded but never added to a window, so the ten seconds below bring the load
    // answer and neither a show nor a close.
    auto splash = BUSplashAdView::initWithSlotID("887400001", UIScreen::mainScreen().bounds());
    splash->delegate = delegate;
    splash->loadAdData();
    EXPECT_TRUE(delegate->seen.empty()) << "never inside the load call";
    advance(10);
    EXPECT_EQ(delegate->seen, std::vector<std::string>{"load"});
}

TEST_F(AdStandInTest, SplashInAWindowShowsThePlaceholderAndClosesByItsButton) {
    // A negative closeAfter keeps the ad from closing by itself, so the close seen at the end can
    // only be the button's doing.
    Scenario::set({{"ads", {{"default", {{"closeAfter", -1}}}}}});
    auto window = std::make_shared<UIWindow>(UIScreen::mainScreen().bounds());
    window->makeKeyAndVisible();
    auto delegate = std::make_shared<SplashDelegate>();
    auto splash = BUSplashAdView::initWithSlotID("887400001", window->bounds());
    splash->delegate = delegate;
    window->addSubview(splash);
    splash->loadAdData();
    advance(1);
    // Fatal on failure, since the next line reads element 0.
    ASSERT_EQ(splash->subviews().size(), 1u);
    auto placeholder = std::dynamic_pointer_cast<AdPlaceholderView>(splash->subviews()[0]);
    ASSERT_TRUE(placeholder);
    EXPECT_EQ(placeholder->accessibilityIdentifier, AdPlaceholderView::kAccessibilityId);
    EXPECT_EQ(placeholder->slot(), "887400001");
    EXPECT_FALSE(placeholder->closeButton()->isHidden());
    placeholder->closeButton()->sendActionsForControlEvents(UIControlEventTouchUpInside);
    // The close is not reported from within the button's action as far as this test demands; a
    // short step of the clock gives it time to arrive.
    advance(0.1);
    EXPECT_EQ(delegate->seen, (std::vector<std::string>{"load", "visible", "close"}));
    window->setHidden(true);
}

TEST_F(AdStandInTest, GroMoreConfigurationObserverIsHeldWeakly) {
    Scenario::set({{"ads", {{"gromoreConfigDelay", 1.0}}}});
    ABUAdSDKManager::setupSDKWithAppId("5200001");
    auto kept = std::make_shared<int>(1);
    auto dropped = std::make_shared<int>(2);
    std::vector<int> ran;
    // The block takes its number from the observer it is handed. Capturing the shared_ptr by value
    // instead would add an owner and keep the object alive through the reset below.
    ABUAdSDKManager::addConfigLoadSuccessObserver(
        kept, [&](const std::shared_ptr<void>& o) { ran.push_back(*static_cast<int*>(o.get())); });
    ABUAdSDKManager::addConfigLoadSuccessObserver(
        dropped, [&](const std::shared_ptr<void>& o) { ran.push_back(*static_cast<int*>(o.get())); });
    // This was the only strong reference, so the observer is gone before the configuration arrives
    // at 1.0 second and its block must not run.
    dropped.reset();
    EXPECT_FALSE(ABUAdSDKManager::configDidLoad());
    advance(1.1);
    EXPECT_TRUE(ABUAdSDKManager::configDidLoad());
    EXPECT_EQ(ran, std::vector<int>{1});
}

TEST_F(AdStandInTest, GoogleLoadAnswersAfterTheDelay) {
    // The two steps sit on either side of the delay of 2: at 1.9 seconds there is no answer yet,
    // at 2.1 there is exactly one.
    Scenario::set({{"ads", {{"admob", {{"delay", 2}, {"outcome", "noFill"}}}}}});
    int answers = 0;
    bool failed = false;
    GADRewardedAd::loadWithAdUnitID("u", GADRequest::request(),
                                    [&](GADRewardedAdPtr ad, const NSError* error) {
                                        ++answers;
                                        // A failure means both an error and no ad; either of them
                                        // alone would leave this false.
                                        failed = error && !ad;
                                    });
    advance(1.9);
    EXPECT_EQ(answers, 0);
    advance(0.2);
    EXPECT_EQ(answers, 1);
    EXPECT_TRUE(failed);
}

}  // namespace

// The marks of an ad lie inside it with their whole texts at every size the application gives it:
// banners (as low as 40 points) and feed cards on the narrowest screen and wider, a full page, with the
// close button and without; and again after the card is resized.
TEST_F(AdStandInTest, ThePlaceholdersMarksFitEverySize) {
    using containment::expectContained;
    const std::string slot = "local-buald_livepapermore_feedid #1";
    struct Case {
        CGSize size;
        bool fullScreen;
    };
    for (const auto& [size, fullScreen] : {Case{{320, 40}, false}, Case{{320, 50}, false},
                                           Case{{375, 66}, false}, Case{{296, 100}, false},
                                           Case{{296, 130}, false}, Case{{414, 250}, false},
                                           Case{{320, 568}, true}, Case{{414, 896}, true}}) {
        for (const bool closes : {true, false}) {
            SCOPED_TRACE(testing::Message() << size.width << "x" << size.height << (closes ? " closes" : ""));
            // A null close function makes the variant without a close button.
            auto ad = AdPlaceholderView::make(CGRectMake(0, 0, size.width, size.height), "Pangle", slot,
                                              fullScreen, closes ? std::function<void()>([] {}) : nullptr);
            ad->layoutIfNeeded();
            expectContained(*ad);
            // The badge and the close button keep clear of the texts.
            for (const auto& view : ad->subviews()) {
                auto* label = dynamic_cast<UILabel*>(view.get());
                // Only visible texts are of interest. The badge is itself a label and has to be
                // left out, or it would be compared with its own frame and always overlap.
                if (!label || view->isHidden() || label->text() == "广告 AD") continue;
                // Relies on the badge being the first subview. The close button is asked whether
                // it is hidden in both variants, so closeButton() has to return a view even when
                // the ad cannot be closed.
                for (const auto& mark : {std::static_pointer_cast<UIView>(ad->closeButton()), ad->subviews()[0]})
                    if (!mark->isHidden())
                        EXPECT_FALSE(CGRectIntersectsRect(label->frame(), mark->frame())) << label->text();
            }
        }
    }
    auto ad = AdPlaceholderView::make(CGRectMake(0, 0, 414, 250), "Pangle", slot, false, [] {});
    // Shrinks a card that was made 250 points high to 50, so positions kept from the first size
    // would fall outside.
    ad->setFrame(CGRectMake(0, 0, 320, 50));
    ad->layoutIfNeeded();
    expectContained(*ad);
}
