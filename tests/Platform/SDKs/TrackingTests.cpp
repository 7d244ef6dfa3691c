// The tracking prompt and the advertising identifier stand-ins.
#include <atomic>
#include <filesystem>

#include <gtest/gtest.h>

#include "Foundation/AppContainer.hpp"
#include "Foundation/DispatchQueue.hpp"
#include "Foundation/NSUUID.hpp"
#include "Foundation/RunLoop.hpp"
#include "Foundation/Scenario.hpp"
#include "SDKs/ASIdentifierManager.hpp"
#include "SDKs/ATTrackingManager.hpp"
#include "Support/TestSupport.hpp"

using nlohmann::json;
using Status = ATTrackingManagerAuthorizationStatus;

namespace {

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
        std::atomic<bool> done{false};
        Status answer = Status::NotDetermined;
        std::string queue;
        ATTrackingManager::requestTrackingAuthorizationWithCompletionHandler([&](Status status) {
            answer = status;
            queue = DispatchQueue::currentLabel();
            done = true;
        });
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
    const Case cases[] = {
        {json::object(), Status::Authorized, 1},
        {{{"tracking", {{"answer", "allowed"}}}}, Status::Authorized, 1},
        {{{"tracking", {{"answer", "denied"}}}}, Status::Denied, 1},
        {{{"tracking", {{"answer", "nonsense"}}}}, Status::Denied, 1},
        {{{"tracking", {{"answer", "restricted"}}}}, Status::Restricted, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scenario.dump());
        ATTrackingManager::reset();
        Scenario::set(c.scenario);
        EXPECT_EQ(ATTrackingManager::trackingAuthorizationStatus(),
                  c.answer == Status::Restricted ? Status::Restricted : Status::NotDetermined);
        std::string queue;
        EXPECT_EQ(ask(&queue), c.answer);
        EXPECT_EQ(queue, ATTrackingManager::kQueueLabel);
        // A later scenario does not change what the user answered.
        Scenario::set({{"tracking", {{"answer", c.answer == Status::Authorized ? "denied" : "allowed"}}}});
        EXPECT_EQ(ask(), c.answer);
        EXPECT_EQ(ATTrackingManager::trackingAuthorizationStatus(), c.answer);
        EXPECT_EQ(ATTrackingManager::promptCount(), c.prompts);
    }
}

TEST_F(TrackingTest, AdvertisingIdentifierIsZeroUntilAllowedThenStable) {
    auto& manager = ASIdentifierManager::sharedManager();
    EXPECT_EQ(manager.advertisingIdentifier(), ASIdentifierManager::kZeroIdentifier);
    EXPECT_FALSE(manager.isAdvertisingTrackingEnabled());
    ASSERT_EQ(ask(), Status::Authorized);
    const std::string identifier = manager.advertisingIdentifier();
    EXPECT_TRUE(NSUUID::isValidUUIDString(identifier));
    EXPECT_NE(identifier, ASIdentifierManager::kZeroIdentifier);
    // The same across a reinstall: the device keeps it.
    std::filesystem::remove_all(AppContainer::containerPath());
    ASSERT_TRUE(AppContainer::setup(home.path().string()));
    ATTrackingManager::reset();
    ASSERT_EQ(ask(), Status::Authorized);
    EXPECT_EQ(manager.advertisingIdentifier(), identifier);
    // The scenario may name the device's identifier.
    Scenario::set({{"device", {{"advertisingIdentifier", "0a1b2c3d-0000-4000-8000-000000000001"}}}});
    EXPECT_EQ(manager.advertisingIdentifier(), "0A1B2C3D-0000-4000-8000-000000000001");
}

TEST_F(TrackingTest, TheScenarioCanKeepThePromptUp) {
    Scenario::set({{"tracking", {{"answer", "denied"}, {"delay", 2.0}}}});
    std::atomic<bool> done{false};
    ATTrackingManager::requestTrackingAuthorizationWithCompletionHandler([&](Status) { done = true; });
    advance(1.9);
    RunLoop::main().waitFor([&] { return done.load(); }, 0.2);
    EXPECT_FALSE(done.load());
    advance(0.2);
    EXPECT_TRUE(RunLoop::main().waitFor([&] { return done.load(); }));
}

TEST_F(TrackingTest, DeniedTrackingHidesTheIdentifier) {
    Scenario::set({{"tracking", {{"answer", "denied"}}}});
    ASSERT_EQ(ask(), Status::Denied);
    EXPECT_EQ(ASIdentifierManager::sharedManager().advertisingIdentifier(), ASIdentifierManager::kZeroIdentifier);
}

}  // namespace
