/*
 * Checks calendar arithmetic, date formatting and date reading against fixed instants in known
 * zones. The shared fixture sets TZ and the default locale before each test and puts TZ back
 * afterwards, so expected texts do not depend on the machine. Its helpers build a date from local
 * fields and turn a date into local text, which lets tables state their results as readable
 * strings; calendar tests that use them therefore rely on the formatter too. The last test leaves
 * the zone aside and reads the time from a manually driven clock.
 */
#include <time.h>

#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>

#include "Foundation/NSDate.hpp"
#include "Foundation/RunLoop.hpp"
#include "Support/TestSupport.hpp"

namespace {

// 2024-02-29 13:05:09.123 in Shanghai (05:05:09.123 UTC), a Thursday.
constexpr double kLeapDayInstant = 1709183109.123;

// Pins the local zone for the test and puts back what was there.
class ZoneTest : public ::testing::Test {
protected:
    // Copies the old value into a string before changing it, since the pointer from getenv may no
    // longer be valid once setenv has run.
    void SetUp() override {
        if (const char* tz = std::getenv("TZ")) saved_ = tz;
        useZone("Asia/Shanghai");
        NSDateFormatter::setDefaultLocaleIdentifier("en_US");
    }
    // Distinguishes a TZ that was unset from one that was set to an empty text, and calls tzset so
    // that the C library takes up the restored value.
    void TearDown() override {
        if (saved_)
            setenv("TZ", saved_->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    // The two calls belong together: setenv changes only the environment, and tzset makes the C
    // library read it. A test may switch zones midway, because the value to restore was saved in
    // SetUp.
    static void useZone(const char* zone) {
        setenv("TZ", zone, 1);
        tzset();
    }
    // Leaves the formatter's zone and locale alone, so the text follows the pinned zone and the
    // default locale.
    static std::string local(const NSDate& date, const char* pattern = "yyyy-MM-dd HH:mm:ss.SSS") {
        NSDateFormatter formatter;
        formatter.dateFormat = pattern;
        return formatter.stringFromDate(date);
    }
    // Time fields left out are zero, which means local midnight. If the calendar yields no date,
    // value() throws and the test fails.
    static NSDate localDate(long y, long m, long d, long h = 0, long mi = 0, long s = 0) {
        NSDateComponents c;
        c.year = y, c.month = m, c.day = d, c.hour = h, c.minute = mi, c.second = s;
        return NSCalendar::currentCalendar().dateFromComponents(c).value();
    }

private:
    // Empty when TZ was not set before the test.
    std::optional<std::string> saved_;
};

using NSCalendarTest = ZoneTest;
using NSDateFormatterTest = ZoneTest;

TEST_F(NSCalendarTest, ComponentsOfAnInstantInTheLocalZone) {
    const NSDateComponents c = NSCalendar::currentCalendar().componentsFromDate(NSDate(kLeapDayInstant));
    EXPECT_EQ(c.year, 2024);
    EXPECT_EQ(c.month, 2);
    EXPECT_EQ(c.day, 29);
    EXPECT_EQ(c.hour, 13);
    EXPECT_EQ(c.minute, 5);
    EXPECT_EQ(c.second, 9);
    // Weekdays count from Sunday as 1, so Thursday is 5.
    EXPECT_EQ(c.weekday, 5);
    // Near 1.7e9 a double moves in steps of about 0.24 microseconds, so the stored fraction is
    // nearer 0.1229999065. The exact 123000000 shows that the fraction is rounded before it is
    // reported.
    EXPECT_EQ(c.nanosecond, 123000000);
    EXPECT_EQ(NSTimeZone::localTimeZone().secondsFromGMTForDate(NSDate(kLeapDayInstant)), 8 * 3600);

    // The same instant eight hours behind Shanghai: 13 becomes 5, still on the 29th.
    const NSDateComponents utc = NSCalendar(NSTimeZone::UTC()).componentsFromDate(NSDate(kLeapDayInstant));
    EXPECT_EQ(utc.hour, 5);
    EXPECT_EQ(utc.day, 29);
}

TEST_F(NSCalendarTest, DaysInMonthFollowLeapYearRules) {
    struct Case {
        long year, month, days;
    };
    // 2100 is divisible by 100 but not by 400 and has no leap day; 2000 has one. Months outside 1
    // to 12 carry into the neighbouring years: month 13 of 2024 is January 2025, month 0 is
    // December 2023, and month 14 of 2025 is February 2026 with 28 days.
    const Case cases[] = {
        {2024, 2, 29},  {2023, 2, 28},  {2100, 2, 28}, {2000, 2, 29},  {2024, 4, 30},
        {2024, 12, 31}, {2024, 13, 31}, {2024, 0, 31}, {2025, 14, 28},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.year) + "-" + std::to_string(c.month));
        EXPECT_EQ(NSCalendar::daysInMonth(c.year, c.month), c.days);
    }
}

TEST_F(NSCalendarTest, WeekdayRunsFromSundayOne) {
    struct Case {
        long y, m, d, weekday;
    };
    // Midnight in Shanghai on 1 January 1970 is already before the epoch, as is the 1969 row, so
    // the weekday must also come out right for negative instants, where a plain remainder would
    // turn negative.
    const Case cases[] = {
        {1970, 1, 1, 5}, {2024, 2, 29, 5}, {2000, 1, 1, 7}, {2023, 12, 31, 1}, {1969, 12, 31, 4}};
    for (const auto& c : cases)
        EXPECT_EQ(NSCalendar::currentCalendar().weekdayOfDate(localDate(c.y, c.m, c.d)), c.weekday);
}

TEST_F(NSCalendarTest, DateFromComponentsCarriesOutOfRangeFields) {
    struct Case {
        long y, m, d, h, mi;
        const char* expected;
    };
    // A field beyond its range moves the next larger one: day 0 of March is the last day of
    // February, hour 25 is 01:00 on the next day, and minute -1 of New Year reaches back to 23:59
    // in the old year.
    const Case cases[] = {
        {2024, 13, 1, 0, 0, "2025-01-01 00:00"}, {2024, 3, 0, 0, 0, "2024-02-29 00:00"},
        {2024, 1, 32, 0, 0, "2024-02-01 00:00"}, {2024, 1, 1, 25, 0, "2024-01-02 01:00"},
        {2024, 0, 1, 0, 0, "2023-12-01 00:00"},  {2024, 1, 1, 0, -1, "2023-12-31 23:59"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(local(localDate(c.y, c.m, c.d, c.h, c.mi), "yyyy-MM-dd HH:mm"), c.expected);
    }
    // Carrying has a limit: four trillion days are about eleven billion years, and the answer is
    // no date instead of a wrapped one.
    NSDateComponents absurd;
    absurd.year = 2024;
    absurd.day = 4000000000000L;
    EXPECT_EQ(NSCalendar::currentCalendar().dateFromComponents(absurd), std::nullopt);
}

TEST_F(NSCalendarTest, MonthAndDayArithmeticKeepsTheTimeAndClampsTheDay) {
    const NSCalendar calendar = NSCalendar::currentCalendar();
    struct Case {
        NSDate from;
        long months, days;
        const char* expected;
    };
    // Adding months keeps the day where it exists and otherwise takes the last day of the target
    // month: 31 January plus 13 months gives 28 February 2025. Adding days simply runs on across
    // month and year ends.
    const Case cases[] = {
        {localDate(2024, 1, 31, 10, 30), 1, 0, "2024-02-29 10:30"},
        {localDate(2023, 1, 31, 10, 30), 1, 0, "2023-02-28 10:30"},
        {localDate(2024, 3, 31), -1, 0, "2024-02-29 00:00"},
        {localDate(2024, 12, 15), 1, 0, "2025-01-15 00:00"},
        {localDate(2024, 1, 31), 13, 0, "2025-02-28 00:00"},
        {localDate(2024, 2, 28, 23, 59), 0, 1, "2024-02-29 23:59"},
        {localDate(2024, 2, 28), 0, 2, "2024-03-01 00:00"},
        {localDate(2024, 12, 31), 0, 1, "2025-01-01 00:00"},
        {localDate(2024, 3, 1), 0, -1, "2024-02-29 00:00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        // Each row moves by months or by days, not both; a non-zero month count picks the first.
        const NSDate moved = c.months ? calendar.dateByAddingMonths(c.months, c.from)
                                      : calendar.dateByAddingDays(c.days, c.from);
        EXPECT_EQ(local(moved, "yyyy-MM-dd HH:mm"), c.expected);
    }
    EXPECT_EQ(local(calendar.startOfDayForDate(NSDate(kLeapDayInstant))), "2024-02-29 00:00:00.000");
    // 05:05:09 is 18,309 seconds into the UTC day, and 1709183109 - 18309 = 1709164800. Shanghai's
    // midnight lies elsewhere, so this shows that the calendar's own zone is used.
    EXPECT_EQ(
        NSCalendar(NSTimeZone::UTC()).startOfDayForDate(NSDate(kLeapDayInstant)).timeIntervalSince1970(),
        1709164800.0);
}

TEST_F(NSCalendarTest, DaylightSavingGapsMoveForwardAndRepeatsTakeTheFirst) {
    useZone("America/New_York");
    // 02:30 does not exist on 2024-03-10; 01:30 happens twice on 2024-11-03.
    EXPECT_EQ(local(localDate(2024, 3, 10, 2, 30), "yyyy-MM-dd HH:mm Z"), "2024-03-10 03:30 -0400");
    // The first 01:30 is still on daylight time, hence -0400; the second would read -0500.
    EXPECT_EQ(local(localDate(2024, 11, 3, 1, 30), "yyyy-MM-dd HH:mm Z"), "2024-11-03 01:30 -0400");
    const NSDate noon = localDate(2024, 3, 9, 12, 0);
    const NSDate next = NSCalendar::currentCalendar().dateByAddingDays(1, noon);
    EXPECT_EQ(local(next, "yyyy-MM-dd HH:mm"), "2024-03-10 12:00");
    // Adding a day keeps the clock time, not the elapsed time: the night loses an hour, so noon to
    // noon takes 23 hours.
    EXPECT_EQ(next.timeIntervalSinceDate(noon), 23 * 3600.0);
}

TEST_F(NSDateFormatterTest, PatternsOverAFixedInstant) {
    struct Case {
        const char* pattern;
        const char* locale;
        const char* expected;
    };
    // In the doubled-quote row, '' stands for one apostrophe, inside or outside quoted text. K
    // counts hours from 0 to 11 and k from 1 to 24, so 13:05 gives 1 and 13. SSSS pads the
    // milliseconds to 1230, and D is 31 + 29 = 60. In Chinese, MMM and MMMM differ as 2月 and 二月,
    // and zh-Hans finds the same weekday names as zh_CN.
    const Case cases[] = {
        {"yyyy-MM-dd HH:mm:ss", "en_US", "2024-02-29 13:05:09"},
        {"yy/M/d H:m:s", "en_US", "24/2/29 13:5:9"},
        {"hh:mm a", "en_US", "01:05 PM"},
        {"h a, K k", "en_US", "1 PM, 1 13"},
        {"ss.S SSS SSSS", "en_US", "09.1 123 1230"},
        {"EEEE, MMMM d", "en_US", "Thursday, February 29"},
        {"EEE MMM dd", "en_US", "Thu Feb 29"},
        {"yyyy-MM-dd'T'HH:mm:ss.SSSZ", "en_US", "2024-02-29T13:05:09.123+0800"},
        {"'It''s' h 'o''clock'", "en_US", "It's 1 o'clock"},
        {"yyyy年M月d日", "en_US", "2024年2月29日"},
        {"ZZZZZ ZZZZ xxx z", "en_US", "+08:00 GMT+08:00 +08:00 GMT+8"},
        {"D G", "en_US", "60 AD"},
        {"EEEE EEE MMM MMMM a", "zh_CN", "星期四 周四 2月 二月 下午"},
        {"EEEE", "zh-Hans", "星期四"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pattern);
        NSDateFormatter formatter;
        formatter.dateFormat = c.pattern;
        formatter.locale = c.locale;
        EXPECT_EQ(formatter.stringFromDate(NSDate(kLeapDayInstant)), c.expected);
    }
}

TEST_F(NSDateFormatterTest, FixedZonesAndTheWeekYear) {
    NSDateFormatter formatter;
    formatter.timeZone = NSTimeZone::UTC();
    formatter.dateFormat = "yyyy-MM-dd HH:mm:ss Z XXX";
    // At offset zero, Z still writes digits while XXX writes the letter Z.
    EXPECT_EQ(formatter.stringFromDate(NSDate(kLeapDayInstant)), "2024-02-29 05:05:09 +0000 Z");
    formatter.timeZone = NSTimeZone::timeZoneForSecondsFromGMT(-5 * 3600);
    formatter.dateFormat = "HH:mm Z";
    EXPECT_EQ(formatter.stringFromDate(NSDate(kLeapDayInstant)), "00:05 -0500");

    // 30 December 2024 lies in the week that holds 1 January 2025.
    formatter.timeZone = NSTimeZone::localTimeZone();
    formatter.dateFormat = "yyyy YYYY";
    EXPECT_EQ(formatter.stringFromDate(localDate(2024, 12, 30)), "2024 2025");
    // 28 December 2024 is a Saturday and closes the week before, so both years agree again.
    EXPECT_EQ(formatter.stringFromDate(localDate(2024, 12, 28)), "2024 2024");

    // A date that is not a number reads as 1970 rather than failing.
    EXPECT_EQ(local(NSDate(std::nan(""))), "1970-01-01 08:00:00.000");
}

TEST_F(NSDateFormatterTest, ReadingNeedsTheWholeTextAndARealDate) {
    struct Case {
        const char* pattern;
        const char* text;
        const char* expected;  // nullptr: no date
    };
    // Separated fields may be short, as in 2024-3-1, but fields that touch need all their digits,
    // so 2024031 fails. In the pattern ending .000+0000 those characters are literals: the text
    // must repeat them exactly, and no zone shift follows. A time without a date falls on 1
    // January 2000, and the years 24 and 99 become 2024 and 1999. Unlike building from components,
    // reading does not carry: 29 February 2023, month 13 and hour 24 give no date.
    const Case cases[] = {
        {"yyyy-MM-dd", "2024-03-01", "2024-03-01 00:00:00.000"},
        {"yyyy-MM-dd", "2024-3-1", "2024-03-01 00:00:00.000"},
        {"yyyyMMdd", "20240301", "2024-03-01 00:00:00.000"},
        {"yyyy-MM-dd'T'HH:mm:ss.000+0000", "2021-03-01T10:00:00.000+0000", "2021-03-01 10:00:00.000"},
        {"yyyy-MM-dd HH:mm:ss.SSS", "2024-02-29 13:05:09.123", "2024-02-29 13:05:09.123"},
        {"hh:mm a", "01:05 PM", "2000-01-01 13:05:00.000"},
        {"hh:mm a", "12:30 am", "2000-01-01 00:30:00.000"},
        {"EEE, d MMM yyyy HH:mm:ss Z", "Thu, 29 Feb 2024 05:05:09 +0000", "2024-02-29 13:05:09.000"},
        {"yyyy-MM-dd'T'HH:mm:ssXXX", "2024-02-29T05:05:09Z", "2024-02-29 13:05:09.000"},
        {"MMMM d, yyyy", "february 29, 2024", "2024-02-29 00:00:00.000"},
        {"yy-MM-dd", "24-02-29", "2024-02-29 00:00:00.000"},
        {"yy-MM-dd", "99-02-28", "1999-02-28 00:00:00.000"},
        {"yyyy年MM月dd日 EEEE", "2024年02月29日 Thursday", "2024-02-29 00:00:00.000"},
        {"yyyy-MM-dd", "2023-02-29", nullptr},
        {"yyyy-MM-dd", "2024-13-01", nullptr},
        {"yyyy-MM-dd", "2024-03-01 10:00", nullptr},
        {"yyyy-MM-dd", "2024/03/01", nullptr},
        {"yyyy-MM-dd", "", nullptr},
        {"yyyyMMdd", "2024031", nullptr},
        {"yyyy-MM-dd HH:mm:ss", "2024-02-29 24:00:00", nullptr},
        {"hh:mm", "13:00", nullptr},
        {"yyyy-MM-dd'T'HH:mm:ss.000+0000", "2021-03-01T10:00:00.123+0000", nullptr},
        {"EEE MMM d", "Xyz Feb 29", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + " <- " + c.text);
        NSDateFormatter formatter;
        formatter.dateFormat = c.pattern;
        const auto date = formatter.dateFromString(c.text);
        if (!c.expected) {
            EXPECT_EQ(date, std::nullopt);
        } else {
            // Ends the test here if there is no date, before the next line dereferences it.
            ASSERT_TRUE(date);
            EXPECT_EQ(local(*date), c.expected);
        }
    }
}

TEST_F(NSDateFormatterTest, ChineseNamesReadBackAndTextsRoundTrip) {
    NSDateFormatter chinese;
    chinese.locale = "zh_CN";
    // The pattern has no 月 of its own after MMM, because the Chinese short month name already
    // contains it.
    chinese.dateFormat = "yyyy年MMM d日 EEEE a h:mm";
    const std::string text = chinese.stringFromDate(NSDate(kLeapDayInstant));
    EXPECT_EQ(text, "2024年2月 29日 星期四 下午 1:05");
    ASSERT_TRUE(chinese.dateFromString(text));
    // The pattern holds no seconds, so 09.123 is lost on the way, while 下午 turns 1:05 back into
    // 13:05.
    EXPECT_EQ(local(*chinese.dateFromString(text)), "2024-02-29 13:05:00.000");

    // The last pattern has no separators, so reading 20240229130509123 back depends on splitting
    // the digits by the width of each field.
    for (const char* pattern :
         {"yyyy-MM-dd HH:mm:ss.SSS", "EEE, dd MMM yyyy hh:mm:ss.SSS a ZZZZZ", "yyyyMMddHHmmssSSS"}) {
        SCOPED_TRACE(pattern);
        NSDateFormatter formatter;
        formatter.dateFormat = pattern;
        const auto back = formatter.dateFromString(formatter.stringFromDate(NSDate(kLeapDayInstant)));
        ASSERT_TRUE(back);
        // The tolerance covers a few steps of a double at this size, which are about 0.24
        // microseconds each.
        EXPECT_NEAR(back->timeIntervalSince1970(), kLeapDayInstant, 1e-6);
    }
}

class NSDateClockTest : public ManualClockTest {};

// Exact equality with the start value works because the clock stands still between the calls;
// advance then moves it by 1.5 seconds, and the earlier date lies that far in the past, hence the
// negative interval.
TEST_F(NSDateClockTest, NowComesFromTheRunLoopClock) {
    EXPECT_EQ(NSDate::date().timeIntervalSince1970(), RunLoop::kManualClockStart);
    const NSDate start = NSDate::date();
    advance(1.5);
    EXPECT_DOUBLE_EQ(NSDate::date().timeIntervalSinceDate(start), 1.5);
    EXPECT_DOUBLE_EQ(start.timeIntervalSinceNow(), -1.5);
    EXPECT_LT(start, NSDate::date());
}

}  // namespace
