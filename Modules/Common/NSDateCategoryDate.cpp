/*
 * Turns dates into texts and calendar numbers, and day texts back into dates. The text methods go
 * through format, while the methods that start from a month or day number build a "yyyy-MM-dd"
 * text and let parseDay decide whether it is a date. Each call makes its own formatter, so no
 * pattern carries over from one call to the next.
 */
#include "Common/NSDateCategoryDate.hpp"

#include "Foundation/NSStringUtils.hpp"

namespace {

std::string format(const NSDate& date, const char* pattern) {
    NSDateFormatter formatter;
    formatter.dateFormat = pattern;
    return formatter.stringFromDate(date);
}

std::optional<NSDate> parseDay(const std::string& text) {
    NSDateFormatter formatter;
    formatter.dateFormat = "yyyy-MM-dd";
    return formatter.dateFromString(text);
}

// Pads to the width parseDay's pattern expects: 9 becomes "09", 10 stays "10".
std::string twoDigits(long value) {
    return value > 9 ? formatString("%ld", value) : formatString("0%ld", value);
}

}  // namespace

std::string NSDateCategoryDate::yearMonthDayStringFromConvertDate(const NSDate& date) {
    return format(date, "yyyy-MM-dd");
}

long NSDateCategoryDate::monthIntFromConvertDate(const NSDate& date) {
    return NSCalendar::currentCalendar().componentsFromDate(date).month;
}

std::string NSDateCategoryDate::monthStringFromConvertDate(const NSDate& date, bool isUseEnMonth) {
    static const char* const kMonths[] = {"Jan", "Feb", "Mar",  "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sept", "Oct", "Nov", "Dec"};
    const long month = monthIntFromConvertDate(date);
    if (!isUseEnMonth) return formatString("%ld月", month);
    // The table starts at 0 and months at 1, so month 9 reads entry 8, "Sept"; the range test
    // guards the array access.
    return month >= 1 && month <= 12 ? kMonths[month - 1] : "";
}

std::string NSDateCategoryDate::hourStringFromConvertDate(const NSDate& date) {
    return format(date, "HH");
}

std::string NSDateCategoryDate::minuteStringFromConvertDate(const NSDate& date) {
    return format(date, "mm");
}

std::string NSDateCategoryDate::hourMinuteSecondStringFromConvertDate(const NSDate& date) {
    return format(date, "HH:mm:ss");
}

long NSDateCategoryDate::integerGetCalculateWeek(const NSDate& date) {
    return NSCalendar(NSTimeZone::localTimeZone()).weekdayOfDate(date);
}

std::string NSDateCategoryDate::getCalculateWeek(const NSDate& date) {
    static const char* const kDays[] = {"周日", "周一", "周二", "周三", "周四", "周五", "周六"};
    const long weekday = integerGetCalculateWeek(date);
    // Sunday is weekday 1 and entry 0; a number outside 1...7 gives an empty text instead of
    // reading past the table.
    return weekday >= 1 && weekday <= 7 ? kDays[weekday - 1] : "";
}

// The year is passed along because February depends on it: 29 days in 2024, 28 in 2023.
long NSDateCategoryDate::getCalendarMonthDaysWithDate(const NSDate& date) {
    const auto parts = NSCalendar::currentCalendar().componentsFromDate(date);
    return NSCalendar::daysInMonth(parts.year, parts.month);
}

std::optional<NSDate> NSDateCategoryDate::getMonthFirstDateWith(const std::string& text) {
    const auto day = parseDay(text);
    if (!day) return std::nullopt;
    const auto calendar = NSCalendar::currentCalendar();
    const auto parts = calendar.componentsFromDate(*day);
    // Only year, month and day are filled in, so "2024-03-17" leads to the start of 2024-03-01.
    NSDateComponents first;
    first.year = parts.year;
    first.month = parts.month;
    first.day = 1;
    return calendar.dateFromComponents(first);
}

// Only the year is taken from the date: month 3 with a date in 2024 parses "2024-03-01". The
// result is empty when the parser refuses the text.
std::optional<NSDate> NSDateCategoryDate::getDateFromMonth(long month, const NSDate& date) {
    const std::string year = format(date, "yyyy");
    return parseDay(year + "-" + twoDigits(month) + "-01");
}

// Day 5 with a date in March 2024 parses "2024-03-05", a Tuesday, and answers 3. The 0 for a
// failed parse lies outside 1...7, so callers can tell it from a weekday.
long NSDateCategoryDate::getWeekFromDay(long day, const NSDate& date) {
    const std::string yearMonth = format(date, "yyyy") + "-" + format(date, "MM");
    const auto parsed = parseDay(yearMonth + "-" + twoDigits(day));
    return parsed ? integerGetCalculateWeek(*parsed) : 0;
}
