/*
 * Converts between instants, held as seconds since 1970, and calendar fields in a time zone, and
 * writes and reads dates by letter patterns. fieldsOf takes an instant apart and dateFromFields
 * puts one together; the calendar's arithmetic takes a date apart, changes a field and rebuilds
 * it. The formatter splits its pattern into tokens that drive both directions: stringFromDate
 * prints a field per token, while dateFromString collects values first and checks them together
 * afterwards. The current time comes from the main run loop's clock, and the default locale is
 * shared state behind a mutex.
 */
#include "Foundation/NSDate.hpp"

#include <time.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <vector>

#include "Foundation/RunLoop.hpp"

namespace {

constexpr long long kSecondsPerDay = 86400;
// Dates beyond about ±30,000 years are clamped; it keeps the arithmetic inside 64 bits.
constexpr double kLimitSeconds = 1e12;

// NaN reads as 1970; far dates are clamped.
double clampedSeconds(double t) {
    // NaN is tested first because std::clamp would hand it through unchanged, and converting it to
    // an integer later has no defined result.
    return std::isnan(t) ? 0.0 : std::clamp(t, -kLimitSeconds, kLimitSeconds);
}

// Integer division in C++ rounds toward zero; this rounds down, which dates before 1970 need. For
// -1 / 86400 the quotient 0 is lowered to -1, so one second before 1970 falls in day -1.
long long floorDiv(long long a, long long b) {
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}
// For a positive b the result is in 0 to b - 1: floorMod(-1, 86400) is 86399, the last second of
// the day.
long long floorMod(long long a, long long b) {
    return a - floorDiv(a, b) * b;
}

// Days since 1970-01-01 of a proleptic Gregorian date (month 1-12).
long long daysFromCivil(long long y, long long m, long long d) {
    // Years are counted from March, so January and February belong to the year before and a leap
    // day comes last, where it shifts no other month.
    y -= m <= 2;
    const long long era = floorDiv(y, 400);
    const long long yoe = y - era * 400;
    // The month term gives the days before a month counted from March 1: April yields (153 + 2) /
    // 5 = 31 and May (306 + 2) / 5 = 61.
    const long long doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 400 Gregorian years have 146097 days, and 719468 is the distance from 0000-03-01 to
    // 1970-01-01. For 1970-01-01 the era is 4 and doe is 135080, so 584388 + 135080 - 719468 = 0.
    return era * 146097 + doe - 719468;
}

// The inverse of daysFromCivil, with the same eras and March-based years. Day 0 gives era 4, doe
// 135080, yoe 369 and doy 306, then mp 10, which is January 1; the final carry for January and
// February makes the year 369 + 1600 + 1 = 1970.
void civilFromDays(long long z, long long& y, long long& m, long long& d) {
    z += 719468;
    const long long era = floorDiv(z, 146097);
    const long long doe = z - era * 146097;
    // The leap days passed so far are taken out before dividing by 365; without that the last days
    // of some years would count toward the next one.
    const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long long mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y = yoe + era * 400 + (m <= 2);
}

// 0 = Sunday.
int weekdayIndex(long long days) {
    // Day 0 was a Thursday, index 4. floorMod keeps earlier days in range: day -1 gives 3,
    // Wednesday.
    return int(floorMod(days + 4, 7));
}

int localOffset(long long seconds) {
    // localtime_r need not look at the TZ setting again, so tzset is called for a changed zone to
    // take effect.
    tzset();
    const time_t t = static_cast<time_t>(seconds);
    struct tm parts {};
    // A time the library cannot convert is treated as GMT.
    if (!localtime_r(&t, &parts)) return 0;
    return int(parts.tm_gmtoff);
}

int offsetAt(const NSTimeZone& zone, long long seconds) {
    return zone.secondsFromGMTForDate(NSDate(double(seconds)));
}

// The instant whose wall-clock time in the zone is `local` (seconds since 1970 as if the zone were
// GMT). A repeated wall-clock time takes its first occurrence; a skipped one moves forward by the jump.
long long utcFromLocal(const NSTimeZone& zone, long long local) {
    // A fixed zone has the same offset at every instant, so no search is needed.
    if (!zone.isLocal()) return local - offsetAt(zone, local);
    // The offsets a day to either side are the two candidates around a possible clock change; away
    // from a change they are equal.
    const int before = offsetAt(zone, local - kSecondsPerDay), after = offsetAt(zone, local + kSecondsPerDay);
    const long long early = local - before, late = local - after;
    // A candidate holds only if the zone really has the assumed offset at that instant. With -4 h
    // before and -5 h after, a repeated 01:30 gives 05:30 and 06:30 GMT; both hold and the earlier
    // wins.
    const bool earlyOk = offsetAt(zone, early) == before, lateOk = offsetAt(zone, late) == after;
    if (earlyOk && lateOk) return std::min(early, late);
    if (lateOk) return late;
    // Also the result for a skipped time. With -5 h before and -4 h after, 02:30 gives 07:30 GMT,
    // which the zone then shows as 03:30.
    return early;
}

// The day number is kept beside year, month and day so that the weekday and the day of the year
// follow from it without another conversion.
struct Fields {
    long long year = 1970, month = 1, day = 1, hour = 0, minute = 0, second = 0, nanosecond = 0;
    long long days = 0;  // since 1970-01-01 in the zone
    int offset = 0;
};

Fields fieldsOf(const NSDate& date, const NSTimeZone& zone) {
    // The clamp also guards the next step: 1e12 seconds are 1e18 microseconds, which still fits in
    // 64 bits.
    const double t = clampedSeconds(date.timeIntervalSince1970());
    // Whole microseconds, so that 0.123 s reads as 123 ms and not 122.99...
    const long long micros = std::llround(t * 1e6);
    // Rounding down keeps the fraction positive before 1970: -0.25 s becomes second -1 with
    // 750000000 ns.
    const long long whole = floorDiv(micros, 1000000);
    Fields f;
    f.nanosecond = floorMod(micros, 1000000) * 1000;
    f.offset = offsetAt(zone, whole);
    const long long local = whole + f.offset;
    f.days = floorDiv(local, kSecondsPerDay);
    // In the range 0 to 86399, because days was rounded down; plain division and remainder are
    // therefore enough below.
    const long long rest = local - f.days * kSecondsPerDay;
    civilFromDays(f.days, f.year, f.month, f.day);
    f.hour = rest / 3600;
    f.minute = rest / 60 % 60;
    f.second = rest % 60;
    return f;
}

// Builds a date from fields that may be out of range, carrying over like the platform's calendar.
std::optional<NSDate> dateFromFields(const NSTimeZone& zone, long long year, long long month, long long day,
                                     long long hour, long long minute, long long second,
                                     long long nanosecond) {
    // The limits come before any arithmetic so that the products below stay far inside 64 bits; a
    // day of 1e9 gives 8.64e13 seconds.
    constexpr long long kLimit = 1000000000;
    for (long long v : {year, month, day, hour, minute, second})
        if (v > kLimit || v < -kLimit) return std::nullopt;
    if (nanosecond > kLimit * 1000 || nanosecond < -kLimit * 1000) return std::nullopt;
    // The year must take its carry before month is reduced. Month 14 becomes February of the next
    // year, and month 0 December of the year before.
    year += floorDiv(month - 1, 12);
    month = floorMod(month - 1, 12) + 1;
    // Only the month needs to be in range for daysFromCivil. The day is added as a plain count, so
    // day 0 is the last day of the previous month and day 32 of January is February 1.
    const long long days = daysFromCivil(year, month, 1) + day - 1;
    const long long local = days * kSecondsPerDay + hour * 3600 + minute * 60 + second;
    // Out-of-range results are refused here rather than clamped as in clampedSeconds, so callers
    // choose their own fallback.
    if (double(local) > kLimitSeconds || double(local) < -kLimitSeconds) return std::nullopt;
    // The fraction is added after the zone lookup, which works on whole seconds.
    return NSDate(double(utcFromLocal(zone, local)) + double(nanosecond) / 1e9);
}

long valueOr(long value, long fallback) {
    return value == NSDateComponentUndefined ? fallback : value;
}

// Anything starting with "zh", such as "zh_CN" or "zh-Hans", gets the Chinese names; other locales
// get the English ones.
bool isChinese(const std::string& locale) {
    return locale.rfind("zh", 0) == 0;
}

}  // namespace

// --- NSDate, NSTimeZone --------------------------------------------------------------------------------

NSDate NSDate::date() {
    return NSDate(RunLoop::main().now());
}

NSTimeInterval NSDate::timeIntervalSinceNow() const {
    return since1970_ - RunLoop::main().now();
}

int NSTimeZone::secondsFromGMTForDate(const NSDate& date) const {
    if (fixed_) return *fixed_;
    // The clamp keeps the conversion to an integer defined, and floor assigns a fraction before
    // 1970 to the second that contains it.
    return localOffset(static_cast<long long>(std::floor(clampedSeconds(date.timeIntervalSince1970()))));
}

// --- NSCalendar --------------------------------------------------------------------------------------

bool NSCalendar::isLeapYear(long year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// Months outside 1 to 12 carry into the year: month 14 of 2023 is February 2024 and gives 29.
long NSCalendar::daysInMonth(long year, long month) {
    static constexpr std::array<long, 12> kDays{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const long long y = year + floorDiv(month - 1, 12);
    const long long m = floorMod(month - 1, 12) + 1;
    return m == 2 && isLeapYear(long(y)) ? 29 : kDays[std::size_t(m - 1)];
}

NSDateComponents NSCalendar::componentsFromDate(const NSDate& date) const {
    const Fields f = fieldsOf(date, timeZone);
    NSDateComponents c;
    c.year = long(f.year);
    c.month = long(f.month);
    c.day = long(f.day);
    c.hour = long(f.hour);
    c.minute = long(f.minute);
    c.second = long(f.second);
    c.nanosecond = long(f.nanosecond);
    // weekdayIndex starts at 0 for Sunday, whereas the components count from 1.
    c.weekday = weekdayIndex(f.days) + 1;
    return c;
}

// Missing components default to midnight on January 1 of year 1. Values out of range carry over
// instead of failing, and a weekday in the components is not used.
std::optional<NSDate> NSCalendar::dateFromComponents(const NSDateComponents& c) const {
    return dateFromFields(timeZone, valueOr(c.year, 1), valueOr(c.month, 1), valueOr(c.day, 1),
                          valueOr(c.hour, 0), valueOr(c.minute, 0), valueOr(c.second, 0),
                          valueOr(c.nanosecond, 0));
}

long NSCalendar::weekdayOfDate(const NSDate& date) const {
    return weekdayIndex(fieldsOf(date, timeZone).days) + 1;
}

// If the zone skips midnight that day, utcFromLocal moves the result forward to a time that
// exists. The date itself is returned when the rebuilt one is beyond the limits.
NSDate NSCalendar::startOfDayForDate(const NSDate& date) const {
    const Fields f = fieldsOf(date, timeZone);
    return dateFromFields(timeZone, f.year, f.month, f.day, 0, 0, 0, 0).value_or(date);
}

// Adds to the day field and not to the seconds, so the wall-clock time is kept across a clock
// change, when a day may last 23 or 25 hours. The sum may leave the month; dateFromFields carries
// it.
NSDate NSCalendar::dateByAddingDays(long days, const NSDate& date) const {
    const Fields f = fieldsOf(date, timeZone);
    return dateFromFields(timeZone, f.year, f.month, f.day + days, f.hour, f.minute, f.second, f.nanosecond)
        .value_or(date);
}

// The day is cut to the length of the target month: January 31, 2023 plus one month is February
// 28, where dateFromFields alone would carry into March. One month back from January gives total
// -1, hence December of the year before.
NSDate NSCalendar::dateByAddingMonths(long months, const NSDate& date) const {
    const Fields f = fieldsOf(date, timeZone);
    const long long total = f.month - 1 + (long long)months;
    const long long year = f.year + floorDiv(total, 12), month = floorMod(total, 12) + 1;
    const long long day = std::min<long long>(f.day, daysInMonth(long(year), long(month)));
    return dateFromFields(timeZone, year, month, day, f.hour, f.minute, f.second, f.nanosecond)
        .value_or(date);
}

// --- NSDateFormatter ---------------------------------------------------------------------------------

namespace {

// The positions are indexes: months start at January, weekdays at Sunday to fit weekdayIndex, and
// amPm and eras are chosen by a false or true condition. The tables below are filled by position,
// so reordering members of equal size would swap names without a compile error.
struct Names {
    std::array<const char*, 12> monthsWide, monthsAbbreviated, monthsNarrow;
    std::array<const char*, 7> weekdaysWide, weekdaysAbbreviated, weekdaysNarrow, weekdaysShort;
    std::array<const char*, 2> amPm, eras, erasWide;
};

const Names kEnglish{
    {"January", "February", "March", "April", "May", "June", "July", "August", "September", "October",
     "November", "December"},
    {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"},
    {"J", "F", "M", "A", "M", "J", "J", "A", "S", "O", "N", "D"},
    {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"},
    {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"},
    {"S", "M", "T", "W", "T", "F", "S"},
    {"Su", "Mo", "Tu", "We", "Th", "Fr", "Sa"},
    {"AM", "PM"},
    {"BC", "AD"},
    {"Before Christ", "Anno Domini"},
};

const Names kChinese{
    {"一月", "二月", "三月", "四月", "五月", "六月", "七月", "八月", "九月", "十月", "十一月", "十二月"},
    {"1月", "2月", "3月", "4月", "5月", "6月", "7月", "8月", "9月", "10月", "11月", "12月"},
    {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12"},
    {"星期日", "星期一", "星期二", "星期三", "星期四", "星期五", "星期六"},
    {"周日", "周一", "周二", "周三", "周四", "周五", "周六"},
    {"日", "一", "二", "三", "四", "五", "六"},
    {"周日", "周一", "周二", "周三", "周四", "周五", "周六"},
    {"上午", "下午"},
    {"公元前", "公元"},
    {"公元前", "公元"},
};

// Either a run of one pattern letter, with count as its length, or literal text, for which only
// the literal member matters.
struct Token {
    char letter = 0;  // 0: literal
    int count = 0;
    std::string literal;
};

// Splits a pattern into letter runs and literals: "yyyyMMdd" gives y4, M2 and d2.
std::vector<Token> tokenize(std::string_view pattern) {
    std::vector<Token> tokens;
    auto appendLiteral = [&](std::string_view text) {
        // Neighbouring literals are joined, so a separator and quoted text that touch become a
        // single token.
        if (tokens.empty() || tokens.back().letter != 0) tokens.push_back(Token{});
        tokens.back().literal += text;
    };
    for (std::size_t i = 0; i < pattern.size();) {
        const char c = pattern[i];
        if (c == '\'') {
            if (i + 1 < pattern.size() && pattern[i + 1] == '\'') {
                appendLiteral("'");
                i += 2;
                continue;
            }
            std::string quoted;
            // Inside quotes a doubled quote stands for one apostrophe and a single one ends the
            // text: "h 'o''clock'" gives h and the literal " o'clock". Without a closing quote the
            // text runs to the end of the pattern.
            for (++i; i < pattern.size(); ++i) {
                if (pattern[i] != '\'') {
                    quoted += pattern[i];
                } else if (i + 1 < pattern.size() && pattern[i + 1] == '\'') {
                    quoted += '\'';
                    ++i;
                } else {
                    ++i;
                    break;
                }
            }
            appendLiteral(quoted);
        } else if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) {
            std::size_t j = i;
            while (j < pattern.size() && pattern[j] == c) ++j;
            tokens.push_back(Token{c, int(j - i), {}});
            i = j;
        } else {
            appendLiteral(pattern.substr(i, 1));
            ++i;
        }
    }
    return tokens;
}

// The width counts digits only and never shortens: -5 with width 3 gives "-005", and 2024 with
// width 1 stays "2024".
std::string padded(long long value, int width) {
    std::string digits = std::to_string(value < 0 ? -value : value);
    if (int(digits.size()) < width) digits.insert(0, std::size_t(width - int(digits.size())), '0');
    return value < 0 ? "-" + digits : digits;
}

// Offsets: "+0800" (basic), "+08:00" (extended), "+08" (hours), "GMT+8" (short GMT).
std::string offsetText(int offset, char style) {
    const char sign = offset < 0 ? '-' : '+';
    // Hours and minutes come from the magnitude, so a negative offset divides cleanly: -12600
    // gives 3 and 30, and "-0330" in the basic style.
    const int magnitude = std::abs(offset), hours = magnitude / 3600, minutes = magnitude / 60 % 60;
    switch (style) {
        case 'b':
            return sign + padded(hours, 2) + padded(minutes, 2);
        case 'e':
            return sign + padded(hours, 2) + ":" + padded(minutes, 2);
        case 'h':
            return sign + padded(hours, 2) + (minutes ? padded(minutes, 2) : "");
        case 'g':
            if (offset == 0) return "GMT";
            return "GMT" + std::string(1, sign) + std::to_string(hours) +
                   (minutes ? ":" + padded(minutes, 2) : "");
        // The long GMT form, "GMT+08:00", or plain "GMT" for zero; formatField asks for it with
        // 'G'.
        default:
            return "GMT" + (offset == 0 ? std::string() : sign + padded(hours, 2) + ":" + padded(minutes, 2));
    }
}

// Decides whether dateFromString reads digits for a token. M and L are numbers up to two letters
// and names from three on.
bool isNumericField(const Token& t) {
    switch (t.letter) {
        case 'y':
        case 'Y':
        case 'd':
        case 'D':
        case 'h':
        case 'H':
        case 'k':
        case 'K':
        case 'm':
        case 's':
        case 'S':
            return true;
        case 'M':
        case 'L':
            return t.count <= 2;
        default:
            return false;
    }
}

// The year of the week that holds the date, weeks starting on Sunday and week 1 holding January 1.
long long weekYear(long long year, long long days) {
    // The week holding next January 1 already counts toward the next year. January 1, 2025 is a
    // Wednesday, index 3, so the last three days of 2024 have week year 2025.
    const long long nextJanuary1 = daysFromCivil(year + 1, 1, 1);
    return days >= nextJanuary1 - weekdayIndex(nextJanuary1) ? year + 1 : year;
}

std::string formatField(const Token& t, const Fields& f, const Names& names) {
    const int n = t.count;
    const int weekday = weekdayIndex(f.days);
    switch (t.letter) {
        case 'G':
            return n == 4 ? names.erasWide[f.year > 0] : names.eras[f.year > 0];
        case 'y':
            // Exactly two letters keep the last two digits, 2024 giving "24"; with another count
            // the number is a minimum width.
            return n == 2 ? padded(floorMod(f.year, 100), 2) : padded(f.year, n);
        case 'Y': {
            const long long y = weekYear(f.year, f.days);
            return n == 2 ? padded(floorMod(y, 100), 2) : padded(y, n);
        }
        case 'M':
        case 'L':
            if (n <= 2) return padded(f.month, n);
            if (n == 3) return names.monthsAbbreviated[std::size_t(f.month - 1)];
            if (n == 4) return names.monthsWide[std::size_t(f.month - 1)];
            return names.monthsNarrow[std::size_t(f.month - 1)];
        case 'd':
            return padded(f.day, n);
        case 'D':
            // Counts from 1, so January 1 is day 1.
            return padded(f.days - daysFromCivil(f.year, 1, 1) + 1, n);
        case 'E':
            if (n <= 3) return names.weekdaysAbbreviated[std::size_t(weekday)];
            if (n == 4) return names.weekdaysWide[std::size_t(weekday)];
            if (n == 5) return names.weekdaysNarrow[std::size_t(weekday)];
            return names.weekdaysShort[std::size_t(weekday)];
        case 'a':
            return names.amPm[f.hour >= 12];
        case 'h':
            // Hours 0 and 12 both print as 12, and 13 prints as 1.
            return padded(f.hour % 12 == 0 ? 12 : f.hour % 12, n);
        case 'H':
            return padded(f.hour, n);
        case 'K':
            return padded(f.hour % 12, n);
        case 'k':
            return padded(f.hour == 0 ? 24 : f.hour, n);
        case 'm':
            return padded(f.minute, n);
        case 's':
            return padded(f.second, n);
        case 'S': {
            // The fraction is padded to nine digits first and then cut, not rounded: 5000000 ns is
            // "005000000", and "SSS" prints "005".
            std::string digits = padded(f.nanosecond, 9);
            if (n <= 9) return digits.substr(0, std::size_t(n));
            return digits + std::string(std::size_t(n - 9), '0');
        }
        case 'Z':
            if (n <= 3) return offsetText(f.offset, 'b');
            if (n == 4) return offsetText(f.offset, 'G');
            return f.offset == 0 ? "Z" : offsetText(f.offset, 'e');
        case 'X':
        case 'x':
            // Only the capital letter writes "Z" for a zero offset; the small one writes digits
            // such as "+00".
            if (t.letter == 'X' && f.offset == 0) return "Z";
            if (n == 1) return offsetText(f.offset, 'h');
            return offsetText(f.offset, n == 2 || n == 4 ? 'b' : 'e');
        case 'z':
            return offsetText(f.offset, n <= 3 ? 'g' : 'G');
        default:
            // An unknown letter prints itself as often as it occurs, and dateFromString expects
            // the same text back.
            return std::string(std::size_t(n), t.letter);
    }
}

// --- Reading ---

char asciiLower(char c) {
    // Only ASCII letters change, so the bytes of Chinese names are compared as they are.
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

bool startsWithIgnoringCase(std::string_view text, std::string_view prefix) {
    if (prefix.empty() || text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (asciiLower(text[i]) != asciiLower(prefix[i])) return false;
    return true;
}

// The index of the longest name that starts the text, or -1.
template <std::size_t N>
int matchName(std::string_view text, std::initializer_list<const std::array<const char*, N>*> lists,
              std::size_t& length) {
    // The longest match matters because abbreviations start full names: taking "Mar" from "March"
    // would leave "ch" for the next token to fail on.
    int best = -1;
    length = 0;
    for (const auto* list : lists) {
        for (std::size_t k = 0; k < N; ++k) {
            const std::string_view name((*list)[k]);
            if (name.size() > length && startsWithIgnoringCase(text, name))
                best = int(k), length = name.size();
        }
    }
    return best;
}

// Reads "Z", "GMT" or "UTC" with or without an offset, or a bare signed offset. pos and offset
// change only when it succeeds.
bool readOffset(std::string_view text, std::size_t& pos, int& offset) {
    std::string_view rest = text.substr(pos);
    if (rest.starts_with("Z")) {
        offset = 0;
        pos += 1;
        return true;
    }
    std::size_t i = 0;
    const bool gmt = startsWithIgnoringCase(rest, "GMT") || startsWithIgnoringCase(rest, "UTC");
    if (gmt) i = 3;
    if (i >= rest.size() || (rest[i] != '+' && rest[i] != '-')) {
        if (!gmt) return false;
        offset = 0;
        pos += i;
        return true;
    }
    const int sign = rest[i++] == '-' ? -1 : 1;
    // Checks the bounds as well as the characters, so the digit reads below cannot pass the end of
    // the text.
    auto digitsAt = [&](std::size_t at, std::size_t count) {
        for (std::size_t k = 0; k < count; ++k)
            if (at + k >= rest.size() || rest[at + k] < '0' || rest[at + k] > '9') return false;
        return true;
    };
    int hours = 0, minutes = 0;
    // Two digits are tried before one: "+0800" starts with hour 08, while "+8" falls through to
    // the single digit.
    if (digitsAt(i, 2)) {
        hours = (rest[i] - '0') * 10 + (rest[i + 1] - '0');
        i += 2;
    } else if (digitsAt(i, 1)) {
        hours = rest[i++] - '0';
    } else {
        return false;
    }
    // After a GMT or UTC prefix minutes count only with a colon, the way offsetText writes them; a
    // bare offset may omit it, as in "+0530".
    if (i < rest.size() && rest[i] == ':' && digitsAt(i + 1, 2)) {
        minutes = (rest[i + 1] - '0') * 10 + (rest[i + 2] - '0');
        i += 3;
    } else if (!gmt && digitsAt(i, 2)) {
        minutes = (rest[i] - '0') * 10 + (rest[i + 1] - '0');
        i += 2;
    }
    if (hours > 23 || minutes > 59) return false;
    offset = sign * (hours * 3600 + minutes * 60);
    pos += i;
    return true;
}

// The values as read, before any range check. The optionals tell a missing field from a zero, and
// hourLetter records which range and meaning the hour has.
struct Parsed {
    std::optional<long long> year, month, day, dayOfYear, minute, second;
    std::optional<long long> hour;
    char hourLetter = 0;
    bool twoDigitYear = false;
    std::optional<bool> pm;
    long long nanosecond = 0;
    std::optional<int> offset;
};

std::string defaultLocale = "en_US";
std::mutex defaultLocaleMutex;

}  // namespace

std::string NSDateFormatter::defaultLocaleIdentifier() {
    // The lock is held while the text is copied for the caller, so a concurrent change cannot be
    // seen half done.
    std::lock_guard lock(defaultLocaleMutex);
    return defaultLocale;
}

void NSDateFormatter::setDefaultLocaleIdentifier(std::string identifier) {
    std::lock_guard lock(defaultLocaleMutex);
    defaultLocale = std::move(identifier);
}

std::string NSDateFormatter::stringFromDate(const NSDate& date) const {
    const Names& names = isChinese(locale) ? kChinese : kEnglish;
    const Fields f = fieldsOf(date, timeZone);
    std::string out;
    for (const Token& t : tokenize(dateFormat)) out += t.letter ? formatField(t, f, names) : t.literal;
    return out;
}

// Works in two stages: the tokens consume the text from left to right into p, then the collected
// values are defaulted, checked and turned into a date. The order of fields therefore does not
// matter, for instance an AM/PM mark before the hour.
std::optional<NSDate> NSDateFormatter::dateFromString(std::string_view text) const {
    const Names& names = isChinese(locale) ? kChinese : kEnglish;
    const std::vector<Token> tokens = tokenize(dateFormat);
    Parsed p;
    std::size_t pos = 0;
    for (std::size_t k = 0; k < tokens.size(); ++k) {
        const Token& t = tokens[k];
        const std::string_view rest = text.substr(pos);
        if (!t.letter) {
            if (!rest.starts_with(t.literal)) return std::nullopt;
            pos += t.literal.size();
            continue;
        }
        if (isNumericField(t)) {
            // Number fields with nothing between them ("yyyyMMdd") take exactly their pattern widths.
            const bool abutting =
                (k + 1 < tokens.size() && tokens[k + 1].letter && isNumericField(tokens[k + 1])) ||
                (k > 0 && tokens[k - 1].letter && isNumericField(tokens[k - 1]));
            // "yyyyMMdd" splits "20240229" into 4, 2 and 2 digits. A field standing alone takes
            // one digit or more, so "yyyy-M-d" reads "2024-2-9"; the cap of nine keeps value below
            // 1e9.
            const std::size_t maxDigits = abutting ? std::size_t(t.count) : 9;
            std::size_t digits = 0;
            long long value = 0;
            while (digits < maxDigits && digits < rest.size() && rest[digits] >= '0' && rest[digits] <= '9')
                value = value * 10 + (rest[digits++] - '0');
            if (digits == 0 || (abutting && digits != std::size_t(t.count))) return std::nullopt;
            pos += digits;
            switch (t.letter) {
                case 'y':
                case 'Y':
                    p.year = value;
                    // The century is guessed only when two digits were really given; "yy" standing
                    // alone also reads "2024" as that full year.
                    p.twoDigitYear = t.count == 2 && digits == 2;
                    break;
                case 'M':
                case 'L':
                    p.month = value;
                    break;
                case 'd':
                    p.day = value;
                    break;
                case 'D':
                    p.dayOfYear = value;
                    break;
                case 'h':
                case 'H':
                case 'k':
                case 'K':
                    p.hour = value;
                    p.hourLetter = t.letter;
                    break;
                case 'm':
                    p.minute = value;
                    break;
                case 's':
                    p.second = value;
                    break;
                case 'S': {
                    long long nanos = value;
                    // The digits are a fraction, so they are scaled by their count: "5" becomes
                    // 500000000 ns and "123" becomes 123000000.
                    for (std::size_t d = digits; d < 9; ++d) nanos *= 10;
                    p.nanosecond = nanos;
                    break;
                }
            }
            continue;
        }
        std::size_t length = 0;
        switch (t.letter) {
            case 'M':
            case 'L': {
                const int month = matchName<12>(rest, {&names.monthsWide, &names.monthsAbbreviated}, length);
                if (month < 0) return std::nullopt;
                p.month = month + 1;
                break;
            }
            case 'E':
                // The weekday must be a known name, but it is only skipped and has no effect on
                // the resulting date.
                if (matchName<7>(rest,
                                 {&names.weekdaysWide, &names.weekdaysAbbreviated, &names.weekdaysShort},
                                 length) < 0)
                    return std::nullopt;
                break;
            case 'a': {
                const int half = matchName<2>(rest, {&names.amPm}, length);
                if (half < 0) return std::nullopt;
                p.pm = half == 1;
                break;
            }
            case 'G':
                if (matchName<2>(rest, {&names.erasWide, &names.eras}, length) < 0) return std::nullopt;
                break;
            case 'Z':
            case 'X':
            case 'x':
            case 'z': {
                int offset = 0;
                // readOffset advances a position in the whole text; a copy is used and turned back
                // into a length, so that pos moves in one place for the fields in this switch.
                std::size_t at = pos;
                if (!readOffset(text, at, offset)) return std::nullopt;
                p.offset = offset;
                length = at - pos;
                break;
            }
            default: {
                // A letter without a meaning stands for itself, as when formatting.
                const std::string same(std::size_t(t.count), t.letter);
                if (!rest.starts_with(same)) return std::nullopt;
                length = same.size();
            }
        }
        pos += length;
    }
    // Text left over after the last token makes the whole reading fail.
    if (pos != text.size()) return std::nullopt;

    // Without a year in the pattern 2000 is used; as a leap year it lets "MM-dd" accept February
    // 29.
    long long year = p.year.value_or(2000);
    if (p.twoDigitYear) {
        // Two-digit years fall within the 80 years before and the 20 years after now.
        const long long startYear = NSCalendar(timeZone).componentsFromDate(NSDate::date()).year - 80;
        // If the current year is 2024, startYear is 1944 and the base is 1900: "50" stays 1950,
        // while "30" gives 1930, which is too early and becomes 2030.
        year += floorDiv(startYear, 100) * 100;
        if (year < startYear) year += 100;
    }
    long long month = p.month.value_or(1), day = p.day.value_or(1);
    // The day of the year counts only when neither month nor day was read. It is passed on as a
    // day of January and carried by dateFromFields: day 60 of 2023 becomes March 1.
    if (p.dayOfYear && !p.month && !p.day) {
        if (*p.dayOfYear < 1 || *p.dayOfYear > (NSCalendar::isLeapYear(long(year)) ? 366 : 365))
            return std::nullopt;
        day = *p.dayOfYear;
    }
    if (month < 1 || month > 12) return std::nullopt;
    // Skipped for a day of the year, which may exceed 31 and has had its own check. Other dates
    // must exist, because dateFromFields would turn February 30 into a day in March.
    if (!p.dayOfYear || p.month || p.day)
        if (day < 1 || day > NSCalendar::daysInMonth(long(year), long(month))) return std::nullopt;
    long long hour = 0;
    if (p.hour) {
        const long long h = *p.hour;
        const long long add = p.pm.value_or(false) ? 12 : 0;
        // Each letter has its own range, and the PM half is added only for h and K. For h, 12 AM
        // gives 12 % 12 + 0 = 0 and 12 PM gives 12; for k, 24 means midnight at the start of the
        // day.
        switch (p.hourLetter) {
            case 'H':
                if (h > 23) return std::nullopt;
                hour = h;
                break;
            case 'k':
                if (h < 1 || h > 24) return std::nullopt;
                hour = h % 24;
                break;
            case 'h':
                if (h < 1 || h > 12) return std::nullopt;
                hour = h % 12 + add;
                break;
            default:
                if (h > 11) return std::nullopt;
                hour = h + add;
        }
    }
    const long long minute = p.minute.value_or(0), second = p.second.value_or(0);
    if (minute > 59 || second > 59) return std::nullopt;
    // An offset read from the text takes precedence over the formatter's own time zone.
    if (p.offset) {
        return dateFromFields(NSTimeZone::timeZoneForSecondsFromGMT(*p.offset), year, month, day, hour,
                              minute, second, p.nanosecond);
    }
    return dateFromFields(timeZone, year, month, day, hour, minute, second, p.nanosecond);
}
