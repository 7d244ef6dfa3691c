// The network-permission monitor: what it reports for each combination of reachability, cellular
// restriction, WiFi address and status bar, and when it starts watching.
#include <vector>

#include <gtest/gtest.h>

#include "Common/WMNetworkAccessibity.hpp"
#include "Foundation/AppContainer.hpp"
#include "Foundation/NSUserDefaults.hpp"
#include "Foundation/RunLoop.hpp"
#include "Foundation/Scenario.hpp"
#include "Network/CTCellularData.hpp"
#include "Network/NetworkInterfaces.hpp"
#include "Network/Reachability.hpp"
#include "Support/TestSupport.hpp"
#include "UIKit/UIApplication.hpp"
#include "UIKit/UIStatusBar.hpp"

namespace {

class NetworkMonitorTest : public ManualClockTest {
protected:
    void SetUp() override {
        ManualClockTest::SetUp();
        ASSERT_TRUE(AppContainer::setup(home.path().string()));
        NSUserDefaults::resetStandardUserDefaults();
        Scenario::clear();
        UIApplication::sharedApplication().reset();
        // The old monitor goes before the inputs are set and the notifier is installed, so nothing
        // it observed can end up in reports.
        WMNetworkAccessibity::resetSharedInstance();
        // The baseline has no connection but unrestricted cellular data, which the monitor reports
        // as accessible. Tests change only the inputs they are about.
        Reachability::setStatusOverride(NotReachable);
        CTCellularData::setRestrictedStateOverride(kCTCellularDataNotRestricted);
        NetworkInterfaces::setWiFiAddressOverride("");
        UIStatusBar::setNetworkTypeOverride(UIStatusBarNetworkType::Unreadable);
        WMNetworkAccessibity::setStateDidUpdateNotifier(
            [this](WMNetworkAccessibleState state) { reports.push_back(state); });
    }
    void TearDown() override {
        // The notifier captures this fixture, so the monitor is dropped first; lifting the
        // overrides below then cannot trigger a report into it.
        WMNetworkAccessibity::resetSharedInstance();
        Reachability::setStatusOverride(std::nullopt);
        CTCellularData::setRestrictedStateOverride(std::nullopt);
        NetworkInterfaces::setWiFiAddressOverride(std::nullopt);
        UIStatusBar::setNetworkTypeOverride(std::nullopt);
        UIApplication::sharedApplication().reset();
        ManualClockTest::TearDown();
    }
    void notFirstRun() {
        // With the run flag set, start() begins watching at once; without it the first-run delay
        // applies.
        NSUserDefaults::standardUserDefaults().setBool(true, WMNetworkAccessibity::kRunFlagKey);
    }
    // Lets the cellular notifier's queue hand its reports to the main queue, then runs what is due.
    void settle(double seconds = 0) {
        // The predicate is never true, so each waitFor spends its full 0.03 s giving the other
        // queue time to deliver. advance(0) then runs what is due without moving the manual clock.
        // Several rounds cover work that queues more work.
        for (int i = 0; i < 3; ++i) {
            RunLoop::main().waitFor([] { return false; }, 0.03);
            advance(0);
        }
        if (seconds > 0) advance(seconds);
        // Moving the clock can fire polls and retries whose results again cross queues, so the
        // same rounds follow.
        for (int i = 0; i < 3; ++i) {
            RunLoop::main().waitFor([] { return false; }, 0.03);
            advance(0);
        }
    }
    TempDir home;
    std::vector<WMNetworkAccessibleState> reports;
};

TEST_F(NetworkMonitorTest, ReportsByReachabilityRestrictionAndNetworkType) {
    struct Case {
        const char* name;
        NetworkStatus reachability;
        CTCellularDataRestrictedState cellular;
        const char* wifi;
        UIStatusBarNetworkType statusBar;
        WMNetworkAccessibleState expected;
    };
    // The rows follow the order of the decision. A reachable host wins even over a restriction,
    // and unrestricted data counts as accessible without any connection. Under a restriction, a
    // WiFi address or a cellular status bar shows that a connection exists and gives restricted;
    // with neither sign the state is unknown.
    const Case cases[] = {
        {"host reachable", ReachableViaWiFi, kCTCellularDataRestricted, "", UIStatusBarNetworkType::None,
         WMNetworkAccessible},
        {"not restricted, no connection at all", NotReachable, kCTCellularDataNotRestricted, "",
         UIStatusBarNetworkType::None, WMNetworkAccessible},
        {"restricted with a WiFi address", NotReachable, kCTCellularDataRestricted, "192.168.1.20",
         UIStatusBarNetworkType::None, WMNetworkRestricted},
        {"restricted, status bar cellular", NotReachable, kCTCellularDataRestricted, "",
         UIStatusBarNetworkType::Cellular, WMNetworkRestricted},
        {"restricted, status bar shows nothing", NotReachable, kCTCellularDataRestricted, "",
         UIStatusBarNetworkType::None, WMNetworkUnknown},
        {"restricted, status bar unreadable", NotReachable, kCTCellularDataRestricted, "",
         UIStatusBarNetworkType::Unreadable, WMNetworkUnknown},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Neighbouring cases expect the same state, and a monitor reports only changes, so each
        // case needs a fresh one. The notifier is installed again after the reset.
        WMNetworkAccessibity::resetSharedInstance();
        reports.clear();
        WMNetworkAccessibity::setStateDidUpdateNotifier(
            [this](WMNetworkAccessibleState s) { reports.push_back(s); });
        notFirstRun();
        Reachability::setStatusOverride(c.reachability);
        CTCellularData::setRestrictedStateOverride(c.cellular);
        NetworkInterfaces::setWiFiAddressOverride(std::string(c.wifi));
        UIStatusBar::setNetworkTypeOverride(c.statusBar);
        // The inputs are all in place before the start, so the first evaluation already sees the
        // complete combination.
        WMNetworkAccessibity::start();
        settle();
        // Comparing the whole list also rules out a passing intermediate state and a repeated
        // report.
        EXPECT_EQ(reports, std::vector<WMNetworkAccessibleState>{c.expected});
        EXPECT_EQ(WMNetworkAccessibity::currentState(), c.expected);
    }
}

TEST_F(NetworkMonitorTest, ReportsOnlyChangesAndIgnoresASecondStart) {
    notFirstRun();
    int posted = 0;
    // The notification is counted next to the notifier's reports, as both channels have to
    // announce the same changes.
    auto token = NSNotificationCenter::defaultCenter().addObserverForName(
        WMNetworkAccessibityChangedNotification, nullptr, nullptr, [&](const NSNotification&) { ++posted; });
    WMNetworkAccessibity::start();
    settle();
    WMNetworkAccessibity::start();
    settle();
    ASSERT_EQ(reports, std::vector<WMNetworkAccessibleState>{WMNetworkAccessible});
    // The host becoming reachable gives the same state: nothing new.
    Reachability::setStatusOverride(ReachableViaWiFi);
    // Reachability is polled, so the clock has to move by one interval before the override is
    // noticed.
    settle(Reachability::kPollInterval);
    EXPECT_EQ(reports.size(), 1u);
    // Data restricted while the host is gone, with WiFi: a new state.
    Reachability::setStatusOverride(NotReachable);
    // The address is set before the restriction: an evaluation that found restricted data without
    // an address would report unknown first and add a third entry.
    NetworkInterfaces::setWiFiAddressOverride("10.0.0.2");
    CTCellularData::setRestrictedStateOverride(kCTCellularDataRestricted);
    settle(Reachability::kPollInterval);
    EXPECT_EQ(reports, (std::vector<WMNetworkAccessibleState>{WMNetworkAccessible, WMNetworkRestricted}));
    EXPECT_EQ(posted, 2);
}

TEST_F(NetworkMonitorTest, UnknownRestrictionIsRetriedUntilKnown) {
    notFirstRun();
    CTCellularData::setRestrictedStateOverride(kCTCellularDataRestrictedStateUnknown);
    WMNetworkAccessibity::start();
    // An undetermined restriction produces no report at all, which differs from reporting
    // WMNetworkUnknown.
    settle(1.0);
    EXPECT_TRUE(reports.empty());
    // Known now; the override's own report is not needed, the retry loop finds it.
    CTCellularData::setRestrictedStateOverride(kCTCellularDataNotRestricted);
    // One retry interval is enough, because the pending retry reads the restriction anew.
    settle(WMNetworkAccessibity::kRetryInterval);
    EXPECT_EQ(reports, std::vector<WMNetworkAccessibleState>{WMNetworkAccessible});
}

TEST_F(NetworkMonitorTest, FirstRunWaitsForUninterruptedActivity) {
    auto& app = UIApplication::sharedApplication();
    app.launch();
    WMNetworkAccessibity::start();
    // The flag is written by start() itself, not after the wait, so it is already set while the
    // first run is still being held back.
    EXPECT_TRUE(NSUserDefaults::standardUserDefaults().boolForKey(WMNetworkAccessibity::kRunFlagKey));
    // The first-run delay is followed by 2 s of activity. Stopping 1.5 s into those leaves the
    // start half a second away.
    settle(WMNetworkAccessibity::kFirstRunDelay + 1.5);
    EXPECT_TRUE(reports.empty());
    // Leaving during the 2 s postpones the start until the application is active again for 2 s.
    app.enterBackground();
    // Five seconds in the background exceed the 2 s, which shows that only active time counts.
    settle(5);
    EXPECT_TRUE(reports.empty());
    app.enterForeground();
    settle(1.9);
    EXPECT_TRUE(reports.empty());
    // 1.9 s and 0.2 s make 2.1 s since the return, just past the limit. The time before leaving is
    // not credited, or the report would have come earlier.
    settle(0.2);
    EXPECT_EQ(reports, std::vector<WMNetworkAccessibleState>{WMNetworkAccessible});
}

TEST_F(NetworkMonitorTest, StopGoesBackToChecking) {
    notFirstRun();
    WMNetworkAccessibity::start();
    settle();
    ASSERT_EQ(WMNetworkAccessibity::currentState(), WMNetworkAccessible);
    WMNetworkAccessibity::stop();
    // Stopping resets the state without reporting it, as the unchanged count below confirms.
    EXPECT_EQ(WMNetworkAccessibity::currentState(), WMNetworkChecking);
    CTCellularData::setRestrictedStateOverride(kCTCellularDataRestricted);
    // A full poll interval passes with changed data, which a monitor still watching would have
    // reported.
    settle(Reachability::kPollInterval);
    EXPECT_EQ(reports.size(), 1u);
    // A later start sets everything up again and reports afresh.
    WMNetworkAccessibity::start();
    settle();
    // The notifier survives stop(). The new state is unknown because data is now restricted while
    // the baseline offers neither a WiFi address nor a readable status bar.
    EXPECT_EQ(reports, (std::vector<WMNetworkAccessibleState>{WMNetworkAccessible, WMNetworkUnknown}));
}

}  // namespace
