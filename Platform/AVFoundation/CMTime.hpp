#pragma once
// Media times as rational numbers (value / timescale) with the platform's names, and time ranges.
// Arithmetic is exact where the timescales allow it and falls back to the larger timescale otherwise.

#include <cstdint>

using CMTimeValue = std::int64_t;
using CMTimeScale = std::int32_t;

enum CMTimeFlags : std::uint32_t {
    kCMTimeFlags_Valid = 1u << 0,
    kCMTimeFlags_HasBeenRounded = 1u << 1,
    kCMTimeFlags_PositiveInfinity = 1u << 2,
    kCMTimeFlags_NegativeInfinity = 1u << 3,
    kCMTimeFlags_Indefinite = 1u << 4,
};

struct CMTime {
    CMTimeValue value = 0;
    CMTimeScale timescale = 0;
    std::uint32_t flags = 0;
    std::int64_t epoch = 0;
};

struct CMTimeRange {
    CMTime start;
    CMTime duration;
};

inline constexpr CMTime kCMTimeZero{0, 1, kCMTimeFlags_Valid, 0};
inline constexpr CMTime kCMTimeInvalid{0, 0, 0, 0};
inline constexpr CMTime kCMTimePositiveInfinity{0, 0, kCMTimeFlags_Valid | kCMTimeFlags_PositiveInfinity, 0};

// A timescale of 0 or less gives the invalid time, as on the platform.
CMTime CMTimeMake(CMTimeValue value, CMTimeScale timescale);
// Rounds seconds × preferredTimescale to the nearest integer.
CMTime CMTimeMakeWithSeconds(double seconds, CMTimeScale preferredTimescale);
// NaN for an invalid time, ±infinity for the infinite ones.
double CMTimeGetSeconds(CMTime time);
CMTime CMTimeAdd(CMTime a, CMTime b);
CMTime CMTimeSubtract(CMTime a, CMTime b);
CMTime CMTimeMultiplyByFloat64(CMTime time, double multiplier);
// The time expressed at another timescale, rounded to the nearest value.
CMTime CMTimeConvertScale(CMTime time, CMTimeScale newTimescale);
// -1, 0 or 1; invalid times sort before every valid one.
int CMTimeCompare(CMTime a, CMTime b);
CMTime CMTimeMinimum(CMTime a, CMTime b);
CMTime CMTimeMaximum(CMTime a, CMTime b);

inline bool CMTIME_IS_VALID(CMTime t) {
    return (t.flags & kCMTimeFlags_Valid) != 0;
}
inline bool CMTIME_IS_INVALID(CMTime t) {
    return !CMTIME_IS_VALID(t);
}
// Valid and finite.
inline bool CMTIME_IS_NUMERIC(CMTime t) {
    return (t.flags & (kCMTimeFlags_Valid | kCMTimeFlags_PositiveInfinity | kCMTimeFlags_NegativeInfinity |
                       kCMTimeFlags_Indefinite)) == kCMTimeFlags_Valid;
}

CMTimeRange CMTimeRangeMake(CMTime start, CMTime duration);
inline CMTime CMTimeRangeGetEnd(const CMTimeRange& r) {
    return CMTimeAdd(r.start, r.duration);
}
bool CMTimeRangeContainsTime(const CMTimeRange& range, CMTime time);
inline constexpr CMTimeRange kCMTimeRangeZero{kCMTimeZero, kCMTimeZero};
