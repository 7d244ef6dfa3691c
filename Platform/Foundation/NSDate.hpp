#pragma once
// Dates as seconds since 1970, time zones (the local one from TZ, or a fixed offset), the Gregorian
// calendar, and a date formatter that speaks the Unicode date-pattern language.

#include <climits>
#include <compare>
#include <optional>
#include <string>
#include <string_view>

using NSTimeInterval = double;

class NSDate {
public:
    NSDate() = default;
    explicit NSDate(NSTimeInterval since1970) : since1970_(since1970) {}

    // Now, on the main run loop's clock (manual in tests).
    static NSDate date();
    static NSDate dateWithTimeIntervalSince1970(NSTimeInterval seconds) { return NSDate(seconds); }

    NSTimeInterval timeIntervalSince1970() const { return since1970_; }
    NSTimeInterval timeIntervalSinceDate(const NSDate& other) const { return since1970_ - other.since1970_; }
    NSTimeInterval timeIntervalSinceNow() const;
    NSDate dateByAddingTimeInterval(NSTimeInterval seconds) const { return NSDate(since1970_ + seconds); }

    auto operator<=>(const NSDate&) const = default;

private:
    NSTimeInterval since1970_ = 0;
};

// The local zone follows TZ (read again on each use, so tests may change it with setenv); a fixed zone
// is an offset from GMT without daylight saving.
class NSTimeZone {
public:
    static NSTimeZone localTimeZone() { return NSTimeZone(); }
    static NSTimeZone timeZoneForSecondsFromGMT(int seconds) { return NSTimeZone(seconds); }
    static NSTimeZone UTC() { return NSTimeZone(0); }

    bool isLocal() const { return !fixed_.has_value(); }
    int secondsFromGMTForDate(const NSDate& date) const;

    bool operator==(const NSTimeZone&) const = default;

private:
    NSTimeZone() = default;
    explicit NSTimeZone(int seconds) : fixed_(seconds) {}
    std::optional<int> fixed_;
};

inline constexpr long NSDateComponentUndefined = LONG_MAX;

// Calendar fields; a field left undefined takes its smallest value when a date is built.
struct NSDateComponents {
    long year = NSDateComponentUndefined;
    long month = NSDateComponentUndefined;
    long day = NSDateComponentUndefined;
    long hour = NSDateComponentUndefined;
    long minute = NSDateComponentUndefined;
    long second = NSDateComponentUndefined;
    long nanosecond = NSDateComponentUndefined;
    // 1 = Sunday ... 7 = Saturday; read only (ignored when building a date).
    long weekday = NSDateComponentUndefined;
};

// The Gregorian calendar in a time zone (the local one unless told otherwise).
class NSCalendar {
public:
    static NSCalendar currentCalendar() { return NSCalendar(); }
    explicit NSCalendar(NSTimeZone zone = NSTimeZone::localTimeZone()) : timeZone(zone) {}

    NSTimeZone timeZone;

    // Every field is set.
    NSDateComponents componentsFromDate(const NSDate& date) const;
    // Out-of-range fields carry over like the platform's (month 13 is January of the next year, day 0
    // the last day of the previous month). Nullopt when the fields are too large to give a date.
    std::optional<NSDate> dateFromComponents(const NSDateComponents& components) const;
    long weekdayOfDate(const NSDate& date) const;
    NSDate startOfDayForDate(const NSDate& date) const;
    // Calendar arithmetic keeps the wall-clock time; adding months clamps the day to the new month's
    // length (January 31 + 1 month = the last day of February).
    NSDate dateByAddingDays(long days, const NSDate& date) const;
    NSDate dateByAddingMonths(long months, const NSDate& date) const;

    static bool isLeapYear(long year);
    // The month may be out of range and carries into the year.
    static long daysInMonth(long year, long month);
};

// Formats and reads dates with a Unicode date pattern ("yyyy-MM-dd HH:mm:ss", "EEE, d MMM", "h:mm a").
// Pattern letters: G y Y M L d D E a h H k K m s S Z X x z; text in single quotes is literal ('' is
// a quote); other characters are literal. Names are English, or Chinese for a "zh" locale.
class NSDateFormatter {
public:
    NSDateFormatter() : locale(defaultLocaleIdentifier()) {}

    std::string dateFormat;
    std::string locale;
    NSTimeZone timeZone = NSTimeZone::localTimeZone();

    std::string stringFromDate(const NSDate& date) const;
    // The whole text must match the pattern and name a real date; fields that the pattern lacks
    // default to 2000-01-01 00:00:00.
    std::optional<NSDate> dateFromString(std::string_view text) const;

    // The locale that new formatters take (the device's language).
    static std::string defaultLocaleIdentifier();
    static void setDefaultLocaleIdentifier(std::string identifier);
};
