/*
 * Checks that HandOff records URLs in order with their times and passes them to observers while
 * these are registered. The records are shared by the process, so the fixture clears them on both
 * sides of a test.
 */
#include <gtest/gtest.h>

#include "Foundation/HandOff.hpp"
#include "Support/TestSupport.hpp"

namespace {

class HandOffTest : public ManualClockTest {
protected:
    void SetUp() override {
        ManualClockTest::SetUp();
        HandOff::clear();
    }
    void TearDown() override {
        HandOff::clear();
        ManualClockTest::TearDown();
    }
};

TEST_F(HandOffTest, RecordsEachHandOffInOrderWithItsTimeAndTellsObservers) {
    std::vector<std::string> seen;
    const auto id = HandOff::addObserver([&](const HandOffRecord& record) { seen.push_back(record.url); });
    HandOff::record(UIApplicationOpenSettingsURLString);
    // The clock moves only when told to, so the gap between the first two records is exactly 2.
    advance(2);
    HandOff::record("photos-redirect://");
    HandOff::removeObserver(id);
    HandOff::record("itms-apps://example");

    // The third URL came after the observer was removed, so it is recorded here but missing from
    // the observer's list.
    const auto records = HandOff::recorded();
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].url, "app-settings:");
    EXPECT_DOUBLE_EQ(records[1].time - records[0].time, 2);
    EXPECT_EQ(seen, (std::vector<std::string>{"app-settings:", "photos-redirect://"}));
    HandOff::clear();
    EXPECT_TRUE(HandOff::recordedURLs().empty());
}

}  // namespace
