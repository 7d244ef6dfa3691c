// The tracking prompt and the advertising identifier stand-ins.
#include <atomic>
#include <filesystem>

#include <gtest/gtest.h>

#include "Foundation/AppContainer.hpp"
#include "Foundation/DispatchQueue.hpp"
#include "Foundation/NSBundle.hpp"
#include "Foundation/NSUUID.hpp"
#include "Foundation/RunLoop.hpp"
#include "Foundation/Scenario.hpp"
#include "SDKs/ASIdentifierManager.hpp"
#include "SDKs/ATTrackingManager.hpp"
#include "SDKs/ATTrackingPromptView.hpp"
#include "Support/GeometryPrinters.hpp"
#include "Support/TestSupport.hpp"
#include "UIKit/UIScreen.hpp"
#include "UIKit/UIWindow.hpp"

using nlohmann::json;
using Status = ATTrackingManagerAuthorizationStatus;

namespace {

// The union equals the outer rectangle only when the inner one adds nothing to it; shared edges
// count as inside. With an outer span of 0 to 100, an inner one of 10 to 90 gives 0 to 100 and
// passes, while 60 to 101 gives 0 to 101 and fails.
bool inside(const CGRect& inner, const CGRect& outer) {
    return CGRectUnion(outer, inner) == outer;
}

// The manager's kept answer and prompt count are shared by the whole process, so each test starts
// with a reset and an empty scenario. TearDown clears the scenario but leaves the manager to the
// next SetUp.
class TrackingTest : public ManualClockTest {
protected:
    void SetUp() override {
        ManualClockTest::SetUp();
        ASSERT_TRUE(AppContainer::setup(home.path().string()));
        ATTrackingManager::reset();
        Scenario::clear();
    }
    void TearDown() override {
        Scenario::clear();
        ManualClockTest::TearDown();
    }
    // Asks, and waits for the answer; also reports the queue it came on.
    Status ask(std::string* label = nullptr) {
        // The handler runs on the manager's queue, not on the waiting thread. It sets this flag
        // last, so once the waiting side reads true, the plain variables written before it can be
        // read as well.
        std::atomic<bool> done{false};
        Status answer = Status::NotDetermined;
        std::string queue;
        ATTrackingManager::requestTrackingAuthorizationWithCompletionHandler([&](Status status) {
            answer = status;
            queue = DispatchQueue::currentLabel();
            done = true;
        });
        // An EXPECT, because the ASSERT macros only work in functions that return nothing. Waiting
        // through the main run loop lets main-thread work go on meanwhile.
        EXPECT_TRUE(RunLoop::main().waitFor([&] { return done.load(); }));
        if (label) *label = queue;
        return answer;
    }
    TempDir home;
};

TEST_F(TrackingTest, TheFirstAnswerIsKeptAndPromptsOnce) {
    struct Case {
        json scenario;
        Status answer;
        int prompts;
    };
    // An empty scenario allows tracking, an unknown word counts as a refusal, and a restricted
    // device answers without showing a prompt.
    const Case cases[] = {
        {json::object(), Status::Authorized, 1},
        {{{"tracking", {{"answer", "allowed"}}}}, Status::Authorized, 1},
        {{{"tracking", {{"answer", "denied"}}}}, Status::Denied, 1},
        {{{"tracking", {{"answer", "nonsense"}}}}, Status::Denied, 1},
        {{{"tracking", {{"answer", "restricted"}}}}, Status::Restricted, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scenario.dump());
        // Forgets the answer and the prompt count of the row before; a kept answer would otherwise
        // decide this one.
        ATTrackingManager::reset();
        Scenario::set(c.scenario);
        // Restriction is a state of the device and shows before anyone asks. The other answers
        // stay hidden until the prompt has been answered.
        EXPECT_EQ(ATTrackingManager::trackingAuthorizationStatus(),
                  c.answer == Status::Restricted ? Status::Restricted : Status::NotDetermined);
        std::string queue;
        EXPECT_EQ(ask(&queue), c.answer);
        EXPECT_EQ(queue, ATTrackingManager::kQueueLabel);
        // A later scenario does not change what the user answered.
        Scenario::set({{"tracking", {{"answer", c.answer == Status::Authorized ? "denied" : "allowed"}}}});
        // The scenario now says the opposite for an authorized row and "allowed" for the rest, so
        // only a kept answer can pass. In the second row, "allowed" became "denied" and the answer
        // must still be Authorized.
        EXPECT_EQ(ask(), c.answer);
        EXPECT_EQ(ATTrackingManager::trackingAuthorizationStatus(), c.answer);
        // Two requests have been made by now, so a count of 1 shows that the second did not prompt
        // again.
        EXPECT_EQ(ATTrackingManager::promptCount(), c.prompts);
    }
}

TEST_F(TrackingTest, AdvertisingIdentifierIsZeroUntilAllowedThenStable) {
    auto& manager = ASIdentifierManager::sharedManager();
    EXPECT_EQ(manager.advertisingIdentifier(), ASIdentifierManager::kZeroIdentifier);
    EXPECT_FALSE(manager.isAdvertisingTrackingEnabled());
    // No scenario is set, so the default answer, allowed, applies.
    ASSERT_EQ(ask(), Status::Authorized);
    const std::string identifier = manager.advertisingIdentifier();
    EXPECT_TRUE(NSUUID::isValidUUIDString(identifier));
    EXPECT_NE(identifier, ASIdentifierManager::kZeroIdentifier);
    // The same across a reinstall: the device keeps it.
    std::filesystem::remove_all(AppContainer::containerPath());
    // The container was just deleted and has to be built again, in the same home directory. The
    // reset then drops the kept answer, so permission must be asked for anew before the identifier
    // can show.
    ASSERT_TRUE(AppContainer::setup(home.path().string()));
    ATTrackingManager::reset();
    ASSERT_EQ(ask(), Status::Authorized);
    EXPECT_EQ(manager.advertisingIdentifier(), identifier);
    // The scenario may name the device's identifier.
    Scenario::set({{"device", {{"advertisingIdentifier", "0a1b2c3d-0000-4000-8000-000000000001"}}}});
    // The scenario's value wins over the one handed out before, with no new request, and comes
    // back in upper case.
    EXPECT_EQ(manager.advertisingIdentifier(), "0A1B2C3D-0000-4000-8000-000000000001");
}

TEST_F(TrackingTest, TheScenarioCanKeepThePromptUp) {
    // The delay is counted on the manual clock, so the prompt stays up until the test has advanced
    // it by 2 seconds.
    Scenario::set({{"tracking", {{"answer", "denied"}, {"delay", 2.0}}}});
    std::atomic<bool> done{false};
    ATTrackingManager::requestTrackingAuthorizationWithCompletionHandler([&](Status) { done = true; });
    advance(1.9);
    // Gives an answer that came too early a chance to arrive. The 0.2 limits the wait and does not
    // move the manual clock: added to 1.9 it would pass the delay of 2.0, and the checks below
    // would fail.
    RunLoop::main().waitFor([&] { return done.load(); }, 0.2);
    EXPECT_FALSE(done.load());
    ASSERT_NE(ATTrackingManager::promptView(), nullptr);
    EXPECT_FALSE(ATTrackingManager::promptView()->window()->isHidden());
    // 1.9 + 0.2 = 2.1 is past the delay, so the scenario's answer is given and the prompt closes.
    advance(0.2);
    EXPECT_TRUE(RunLoop::main().waitFor([&] { return done.load(); }));
    EXPECT_EQ(ATTrackingManager::promptView(), nullptr);
    EXPECT_EQ(ATTrackingManager::trackingAuthorizationStatus(), Status::Denied);
}

// The prompt as the phone shows it, above every window of the application; a tap answers at once,
// whatever the scenario would have said, on the prompt's queue, and the prompt closes.
TEST_F(TrackingTest, ATapOnThePromptAnswersAtOnce) {
    struct Case {
        const char* button;
        const char* scenarioAnswer;
        Status answer;
    };
    // The scenario says the opposite of the button in both rows, so the expected answer can only
    // come from the tap.
    const Case cases[] = {
        {ATTrackingPromptView::kDenyTitle, "allowed", Status::Denied},
        {ATTrackingPromptView::kAllowTitle, "denied", Status::Authorized},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        ATTrackingManager::reset();
        // A delay of 60 keeps the scenario from answering while the clock stands still.
        Scenario::set({{"tracking", {{"answer", c.scenarioAnswer}, {"delay", 60}}}});
        auto appWindow = std::make_shared<UIWindow>(UIScreen::mainScreen().bounds());
        // Raised above the normal level of 0, so the prompt's window has to sit higher still to be
        // in front.
        appWindow->setWindowLevel(1);
        appWindow->setHidden(false);

        std::atomic<bool> done{false};
        Status answer = Status::NotDetermined;
        std::string queue;
        ATTrackingManager::requestTrackingAuthorizationWithCompletionHandler([&](Status status) {
            answer = status;
            queue = DispatchQueue::currentLabel();
            done = true;
        });
        // The prompt is already up when the request returns; no turn of the loop is needed.
        auto prompt = ATTrackingManager::promptView();
        ASSERT_NE(prompt, nullptr);
        ASSERT_NE(prompt->window(), nullptr);
        EXPECT_EQ(UIWindow::visibleWindowsFrontToBack().front(), prompt->window());
        EXPECT_EQ(prompt->titleLabel->text(), "是否允许“动态壁纸”跟踪你在其他公司的App和网站上的活动？");
        ASSERT_NE(prompt->messageLabel, nullptr);
        // The message is the application's own usage text, read from the bundle here so that the
        // two cannot drift apart. The key must exist, as the result is dereferenced directly.
        EXPECT_EQ(prompt->messageLabel->text(),
                  NSBundle::mainBundle()
                      .objectForInfoDictionaryKey("NSUserTrackingUsageDescription")
                      ->get<std::string>());
        EXPECT_EQ(prompt->denyButton->currentTitle(), "要求App不跟踪");
        EXPECT_EQ(prompt->allowButton->currentTitle(), "允许");

        auto& button = c.answer == Status::Authorized ? prompt->allowButton : prompt->denyButton;
        button->sendActionsForControlEvents(UIControlEventTouchUpInside);
        button->sendActionsForControlEvents(UIControlEventTouchUpInside);  // one answer only
        EXPECT_TRUE(RunLoop::main().waitFor([&] { return done.load(); }));
        EXPECT_EQ(answer, c.answer);
        EXPECT_EQ(queue, ATTrackingManager::kQueueLabel);
        EXPECT_EQ(ATTrackingManager::promptView(), nullptr);
        // With the prompt's window gone, the application's window is the front one again.
        EXPECT_EQ(UIWindow::visibleWindowsFrontToBack().front(), appWindow.get());
        EXPECT_EQ(ATTrackingManager::trackingAuthorizationStatus(), c.answer);
        EXPECT_EQ(ATTrackingManager::promptCount(), 1);
        // The scenario's own answer, later, changes nothing.
        advance(61);
        // 61 seconds is beyond the delay of 60, so a scenario answer still waiting would have come
        // by now and replaced the tapped one.
        EXPECT_EQ(ATTrackingManager::trackingAuthorizationStatus(), c.answer);
    }
}

// The card lies inside the screen's safe area, its texts and buttons inside it, the buttons one
// under the other with "允许" last.
TEST_F(TrackingTest, ThePromptCardFitsTheScreen) {
    // The screen is shared with other tests, so its profile is kept here and put back at the end.
    const DeviceProfile saved = UIScreen::mainScreen().profile();
    for (const char* profile : {"se", "x"}) {
        SCOPED_TRACE(profile);
        UIScreen::mainScreen().setProfile(*UIScreen::profileNamed(profile));
        ATTrackingManager::reset();
        Scenario::set({{"tracking", {{"delay", 10}}}});
        // Only the layout matters here, so no handler is given. The delay holds the prompt open
        // while it is measured.
        ATTrackingManager::requestTrackingAuthorizationWithCompletionHandler(nullptr);
        auto prompt = ATTrackingManager::promptView();
        ASSERT_NE(prompt, nullptr);
        const CGRect screen = UIScreen::mainScreen().bounds();
        const UIEdgeInsets safe = UIScreen::mainScreen().safeAreaInsets();
        // Takes off the top and bottom insets and keeps the full width. A screen 800 high with
        // insets of 40 and 30 would leave 730, starting at y = 40.
        const CGRect safeArea =
            CGRectMake(0, safe.top, screen.size.width, screen.size.height - safe.top - safe.bottom);
        // The prompt itself covers the whole screen; only its card has to respect the safe area.
        EXPECT_EQ(prompt->frame(), screen);
        const CGRect card = prompt->card->frame();
        EXPECT_TRUE(inside(card, safeArea))
            << NSStringFromCGRect(card) << " in " << NSStringFromCGRect(safeArea);
        EXPECT_EQ(CGRectGetMidX(card), CGRectGetMidX(screen));
        // The frames of the parts are in the card's own coordinates, so they are held against its
        // bounds, not its frame.
        const CGRect inCard = prompt->card->bounds();
        for (const UIViewPtr& part : std::vector<UIViewPtr>{prompt->titleLabel, prompt->messageLabel,
                                                            prompt->denyButton, prompt->allowButton}) {
            EXPECT_TRUE(inside(part->frame(), inCard))
                << NSStringFromCGRect(part->frame()) << " in " << NSStringFromCGRect(inCard);
            // A part with no height could pass the check for lying inside, so it is ruled out
            // here.
            EXPECT_GT(part->frame().size.height, 0);
        }
        // Each text in full: a label as tall as its lines need.
        for (const UILabelPtr& label : {prompt->titleLabel, prompt->messageLabel})
            EXPECT_GE(label->frame().size.height,
                      label->sizeThatFits(CGSizeMake(label->frame().size.width, 10000)).height - 0.5);
        // The allow button spans the card, starts exactly where the deny button ends and closes
        // the card at the bottom, with no gap allowed.
        EXPECT_EQ(prompt->allowButton->frame().size.width, card.size.width);
        EXPECT_EQ(CGRectGetMinY(prompt->allowButton->frame()), CGRectGetMaxY(prompt->denyButton->frame()));
        EXPECT_EQ(CGRectGetMaxY(prompt->allowButton->frame()), inCard.size.height);
        // Reaches the delay exactly, so the prompt closes before the next profile is tried.
        advance(10);
        EXPECT_EQ(ATTrackingManager::promptView(), nullptr);
    }
    UIScreen::mainScreen().setProfile(saved);
}

// A kept answer or a restricted device: the answer comes without a prompt.
TEST_F(TrackingTest, NoPromptOnceAnsweredOrWhenRestricted) {
    // The clock is never advanced in this test, so an answer that waited for the delay would not
    // come: the delay must hold back prompts only.
    Scenario::set({{"tracking", {{"answer", "restricted"}, {"delay", 5}}}});
    std::atomic<bool> done{false};
    ATTrackingManager::requestTrackingAuthorizationWithCompletionHandler([&](Status) { done = true; });
    EXPECT_EQ(ATTrackingManager::promptView(), nullptr);
    EXPECT_TRUE(RunLoop::main().waitFor([&] { return done.load(); }));

    ATTrackingManager::reset();
    Scenario::set({{"tracking", {{"answer", "denied"}}}});
    ASSERT_EQ(ask(), Status::Denied);
    Scenario::set({{"tracking", {{"answer", "allowed"}, {"delay", 5}}}});
    // The flag is used again and must be lowered before the next request, or the wait below would
    // end on the first answer.
    done = false;
    ATTrackingManager::requestTrackingAuthorizationWithCompletionHandler([&](Status) { done = true; });
    EXPECT_EQ(ATTrackingManager::promptView(), nullptr);
    EXPECT_TRUE(RunLoop::main().waitFor([&] { return done.load(); }));
    // The one prompt is from ask() after the reset; the request that found a kept answer added
    // none.
    EXPECT_EQ(ATTrackingManager::promptCount(), 1);
}

TEST_F(TrackingTest, DeniedTrackingHidesTheIdentifier) {
    // Must come before the request, since an empty scenario would allow tracking.
    Scenario::set({{"tracking", {{"answer", "denied"}}}});
    ASSERT_EQ(ask(), Status::Denied);
    // After a refusal the identifier reads the same as before any request: the zero one.
    EXPECT_EQ(ASIdentifierManager::sharedManager().advertisingIdentifier(),
              ASIdentifierManager::kZeroIdentifier);
}

}  // namespace
