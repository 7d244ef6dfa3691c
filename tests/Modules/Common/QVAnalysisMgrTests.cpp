/*
 * Checks that page views and click events sent through QVAnalysisMgr arrive at UmengAnalytics,
 * first in its list of recorded events and, after a flush, in its log file. The fixture sets up
 * the application container in a temporary directory and clears the recorded events, so counts and
 * file start empty. A clock moved by hand makes the times between events predictable.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "Common/QVAnalysisMgr.hpp"
#include "Foundation/AppContainer.hpp"
#include "SDKs/UmengAnalytics.hpp"
#include "Support/TestSupport.hpp"

namespace {

class QVAnalysisMgrTest : public ManualClockTest {
protected:
    void SetUp() override {
        ManualClockTest::SetUp();
        ASSERT_TRUE(AppContainer::setup(home.path().string()));
        UmengAnalytics::clearRecordedEvents();
    }
    TempDir home;
};

TEST_F(QVAnalysisMgrTest, EventsAndPageViewsReachTheRecorderAndTheLog) {
    QVAnalysisMgr::logBeginViewName("动态壁纸详情页");
    advance(2.5);
    QVAnalysisMgr::qvUmengClickEvent("TotalLivepaperDetailEvent", "下载按钮点击次数");
    QVAnalysisMgr::logEndViewName("动态壁纸详情页");

    const auto records = UmengAnalytics::recordedEvents();
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].kind, AnalyticsRecord::Kind::PageBegin);
    EXPECT_EQ(records[0].page, "动态壁纸详情页");
    EXPECT_EQ(records[1].eventId, "TotalLivepaperDetailEvent");
    EXPECT_EQ(records[1].label, "下载按钮点击次数");
    // The clock moved between these two calls and nowhere else, so the records must lie exactly
    // that far apart.
    EXPECT_EQ(records[1].time - records[0].time, 2.5);
    EXPECT_EQ(records[2].kind, AnalyticsRecord::Kind::PageEnd);

    // The file is read directly, so pending records have to be written out first.
    UmengAnalytics::flush();
    std::istringstream lines(readFile(UmengAnalytics::logPath()));
    std::vector<nlohmann::json> logged;
    // The log holds one JSON object per line; a line that is not valid JSON makes the parser throw
    // and fails the test.
    for (std::string line; std::getline(lines, line);) logged.push_back(nlohmann::json::parse(line));
    ASSERT_EQ(logged.size(), 3u);
    EXPECT_EQ(logged[0]["kind"], "pageBegin");
    EXPECT_EQ(logged[1]["event"], "TotalLivepaperDetailEvent");
    EXPECT_EQ(logged[1]["label"], "下载按钮点击次数");
    EXPECT_EQ(logged[2]["page"], "动态壁纸详情页");
    EXPECT_TRUE(UmengAnalytics::logPath().starts_with(AppContainer::libraryPath()));
}

}  // namespace
