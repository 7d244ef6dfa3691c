#pragma once
// Date texts and calendar arithmetic of the calendar wallpaper and the time widgets (the date category
// categoryDate), in the device's locale and time zone.

#include <optional>
#include <string>

#include "Foundation/NSDate.hpp"

class NSDateCategoryDate {
public:
    static std::string yearMonthDayStringFromConvertDate(const NSDate& date);  // "yyyy-MM-dd"
    static long monthIntFromConvertDate(const NSDate& date);                   // 1...12
    // "Jan" ... "Sept" ... "Dec" with English names, else "10月"; "" for a month outside 1...12.
    static std::string monthStringFromConvertDate(const NSDate& date, bool isUseEnMonth);
    static std::string hourStringFromConvertDate(const NSDate& date);              // "HH"
    static std::string minuteStringFromConvertDate(const NSDate& date);            // "mm"
    static std::string hourMinuteSecondStringFromConvertDate(const NSDate& date);  // "HH:mm:ss"
    static long integerGetCalculateWeek(const NSDate& date);                       // 1 Sunday ... 7 Saturday
    static std::string getCalculateWeek(const NSDate& date);                       // "周日" ... "周六"
    static long getCalendarMonthDaysWithDate(const NSDate& date);
    // The first instant of the month of a "yyyy-MM-dd" text; nullopt when the text is no such date.
    static std::optional<NSDate> getMonthFirstDateWith(const std::string& text);
    // The first day of that month in the date's year.
    static std::optional<NSDate> getDateFromMonth(long month, const NSDate& date);
    // The weekday of that day of the date's month; 0 when there is no such day.
    static long getWeekFromDay(long day, const NSDate& date);
};
