/*
 * Checks where the network status comes from and how a running notifier reports its changes. A
 * test sets the status through a forced override or a scenario's network section, then drains the
 * main run loop or advances the manual clock, and compares the statuses collected so far with the
 * expected list. Both sources are set through static calls, so they outlive a test and are cleared
 * after it.
 */
#include <string>
#include <vector>

#include "Foundation/NSNotificationCenter.hpp"
#include "Foundation/RunLoop.hpp"
#include "Foundation/Scenario.hpp"
#include "Network/Reachability.hpp"
#include "Support/TestSupport.hpp"

namespace {

class ReachabilityTest : public ManualClockTest {
protected:
    // Cleared before the base class tears down, because a leftover override or scenario would
    // decide the status seen by the next test.
    void TearDown() override {
        Reachability::setStatusOverride(std::nullopt);
        Scenario::clear();
        ManualClockTest::TearDown();
    }

    // Starts host's notifier and records what it reports.
    void watch(const ReachabilityPtr& host) {
        // The callback appends to a member of the fixture, so the host must not outlive it. The
        // tests hold the host in a local, which goes first.
        host->reachabilityChanged = [this](Reachability& r) {
            reported.push_back(r.currentReachabilityStatus());
        };
        ASSERT_TRUE(host->startNotifier());
    }

    std::vector<NetworkStatus> reported;
};

TEST_F(ReachabilityTest, ScenarioSectionSetsTheStatus) {
    // A valid status word wins over the boolean: "wwan" with reachable false still gives
    // ReachableViaWWAN. An unknown word, a non-boolean or a section that is no object yields no
    // status at all, which is different from NotReachable.
    const struct {
        const char* section;
        std::optional<NetworkStatus> status;
    } cases[] = {
        {R"({"reachable": false})", NotReachable},
        {R"({"reachable": true})", ReachableViaWiFi},
        {R"({"status": "none"})", NotReachable},
        {R"({"status": "wifi"})", ReachableViaWiFi},
        {R"({"status": "wwan"})", ReachableViaWWAN},
        {R"({"status": "wwan", "reachable": false})", ReachableViaWWAN},
        {R"({"status": "satellite"})", std::nullopt},
        {R"({"reachable": "no"})", std::nullopt},
        {R"({})", std::nullopt},
        {R"([])", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Reachability::statusFromScenario(nlohmann::json::parse(c.section)), c.status) << c.section;
    }
    // The real interface does not report WWAN, so the WWAN result below can only come from the
    // scenario.
    EXPECT_NE(Reachability::interfaceStatus(), ReachableViaWWAN);

    Scenario::set({{"network", {{"status", "wwan"}}}});
    EXPECT_EQ(Reachability::reachabilityForInternetConnection()->currentReachabilityStatus(),
              ReachableViaWWAN);
}

TEST_F(ReachabilityTest, OverrideReportsChangesToRunningNotifiers) {
    auto host = Reachability::reachabilityWithHostName("api.example.com");
    auto internet = Reachability::reachabilityForInternetConnection();
    EXPECT_EQ(host->hostName(), "api.example.com");
    std::vector<const void*> senders;
    auto token = NSNotificationCenter::defaultCenter().addObserverForName(
        kReachabilityChangedNotification, nullptr, nullptr,
        [&](const NSNotification& note) { senders.push_back(note.object); });

    // Set before the notifier starts, so that WiFi is its starting point and NotReachable is the
    // first change.
    Reachability::setStatusOverride(ReachableViaWiFi);
    watch(host);
    Reachability::setStatusOverride(NotReachable);
    EXPECT_EQ(host->currentReachabilityStatus(), NotReachable);
    EXPECT_EQ(internet->currentReachabilityStatus(), NotReachable);
    EXPECT_FALSE(host->isReachable());
    EXPECT_TRUE(reported.empty());  // reported on the run loop, not inside the setter
    RunLoop::main().drain();
    EXPECT_EQ(reported, std::vector<NetworkStatus>{NotReachable});
    EXPECT_EQ(senders, std::vector<const void*>{host.get()});  // the internet object has no notifier

    Reachability::setStatusOverride(NotReachable);  // no change, no report
    Reachability::setStatusOverride(ReachableViaWWAN);
    RunLoop::main().drain();
    EXPECT_EQ(reported, (std::vector<NetworkStatus>{NotReachable, ReachableViaWWAN}));

    // Once stopped, neither a changed override nor two full poll intervals adds a third report.
    host->stopNotifier();
    Reachability::setStatusOverride(ReachableViaWiFi);
    advance(Reachability::kPollInterval * 2);
    EXPECT_EQ(reported.size(), 2u);
}

TEST_F(ReachabilityTest, NotifierPollsOnTheRunLoopClock) {
    Scenario::set({{"network", {{"reachable", true}}}});
    auto host = Reachability::reachabilityWithHostName("cdn.example.com");
    watch(host);
    Scenario::set({{"network", {{"reachable", false}}}});
    // A changed scenario is not pushed to the notifier but found by its next poll: nothing 0.1
    // before the interval ends, one report when it is reached.
    advance(Reachability::kPollInterval - 0.1);
    EXPECT_TRUE(reported.empty());
    advance(0.1);
    EXPECT_EQ(reported, std::vector<NetworkStatus>{NotReachable});

    Scenario::set({{"network", {{"status", "wwan"}}}});
    advance(Reachability::kPollInterval);
    EXPECT_EQ(reported, (std::vector<NetworkStatus>{NotReachable, ReachableViaWWAN}));

    // The test held the only reference of its own, so an empty timer list shows that the poll
    // timer does not keep the object alive.
    host.reset();  // a released object stops polling
    EXPECT_EQ(RunLoop::main().pendingTimerCount(), 0u);
}

}  // namespace
