/*
 * Does arithmetic on times kept as a whole value over a timescale, with flags for invalid,
 * infinite and indefinite ones. The functions look at the flags first, since the special times
 * built here have timescale 0 and cannot be divided. Sums and differences go through a common
 * timescale, and results are built by CMTimeMake, which turns a timescale of zero or less into an
 * invalid time.
 */
#include "AVFoundation/CMTime.hpp"

#include <cmath>
#include <limits>
#include <numeric>

namespace {

constexpr std::uint32_t kInfinite =
    kCMTimeFlags_PositiveInfinity | kCMTimeFlags_NegativeInfinity | kCMTimeFlags_Indefinite;

// a × num / den rounded to nearest, without overflowing for the values media times use.
CMTimeValue rescale(CMTimeValue value, CMTimeScale from, CMTimeScale to) {
    if (from == to) return value;
    // The product is formed in floating point because value times to could overflow 64 bits.
    // Halves round away from zero: 1/600 at timescale 300 becomes 1, and -1/600 becomes -1.
    const long double r = static_cast<long double>(value) * to / from;
    return static_cast<CMTimeValue>(std::llround(r));
}

// A timescale both times can be expressed in exactly when it fits, else the larger one.
CMTimeScale commonScale(CMTimeScale a, CMTimeScale b) {
    // 600 and 44100 give 88200. When the least common multiple does not fit, the sum in CMTimeAdd
    // may be rounded.
    const long long l = std::lcm(static_cast<long long>(a), static_cast<long long>(b));
    if (l <= std::numeric_limits<CMTimeScale>::max()) return static_cast<CMTimeScale>(l);
    return a > b ? a : b;
}

}  // namespace

CMTime CMTimeMake(CMTimeValue value, CMTimeScale timescale) {
    if (timescale <= 0) return kCMTimeInvalid;
    return CMTime{value, timescale, kCMTimeFlags_Valid, 0};
}

CMTime CMTimeMakeWithSeconds(double seconds, CMTimeScale preferredTimescale) {
    // NaN and infinity are sorted out before llround, which has no meaningful result for them. 1.5
    // s at 600 gives 900/600.
    if (preferredTimescale <= 0 || std::isnan(seconds)) return kCMTimeInvalid;
    if (std::isinf(seconds)) {
        return CMTime{0, 0,
                      kCMTimeFlags_Valid |
                          (seconds > 0 ? kCMTimeFlags_PositiveInfinity : kCMTimeFlags_NegativeInfinity),
                      0};
    }
    return CMTimeMake(static_cast<CMTimeValue>(std::llround(seconds * preferredTimescale)),
                      preferredTimescale);
}

// NaN stands for both invalid and indefinite, so callers must test with isnan; ordinary
// comparisons with it are false.
double CMTimeGetSeconds(CMTime time) {
    if (!CMTIME_IS_VALID(time)) return std::numeric_limits<double>::quiet_NaN();
    if (time.flags & kCMTimeFlags_PositiveInfinity) return std::numeric_limits<double>::infinity();
    if (time.flags & kCMTimeFlags_NegativeInfinity) return -std::numeric_limits<double>::infinity();
    if (time.flags & kCMTimeFlags_Indefinite) return std::numeric_limits<double>::quiet_NaN();
    return static_cast<double>(time.value) / time.timescale;
}

CMTime CMTimeAdd(CMTime a, CMTime b) {
    if (!CMTIME_IS_VALID(a) || !CMTIME_IS_VALID(b)) return kCMTimeInvalid;
    // Indefinite wins over infinity, opposite infinities give an invalid time, and a single
    // infinity absorbs the other operand.
    if ((a.flags | b.flags) & kInfinite) {
        if ((a.flags | b.flags) & kCMTimeFlags_Indefinite)
            return CMTime{0, 0, kCMTimeFlags_Valid | kCMTimeFlags_Indefinite, 0};
        const bool pos = (a.flags | b.flags) & kCMTimeFlags_PositiveInfinity;
        const bool neg = (a.flags | b.flags) & kCMTimeFlags_NegativeInfinity;
        if (pos && neg) return kCMTimeInvalid;
        return pos ? kCMTimePositiveInfinity
                   : CMTime{0, 0, kCMTimeFlags_Valid | kCMTimeFlags_NegativeInfinity, 0};
    }
    // 1/24 + 1/30 becomes 5/120 + 4/120 = 9/120; the result is not reduced.
    const CMTimeScale s = commonScale(a.timescale, b.timescale);
    return CMTimeMake(rescale(a.value, a.timescale, s) + rescale(b.value, b.timescale, s), s);
}

CMTime CMTimeSubtract(CMTime a, CMTime b) {
    if (!CMTIME_IS_NUMERIC(b)) {
        if (!CMTIME_IS_VALID(b)) return kCMTimeInvalid;
        // Subtracting an infinity adds the opposite one, so infinity minus itself ends up invalid
        // in CMTimeAdd. An indefinite b passes through unchanged.
        if (b.flags & kCMTimeFlags_PositiveInfinity)
            b.flags = kCMTimeFlags_Valid | kCMTimeFlags_NegativeInfinity;
        else if (b.flags & kCMTimeFlags_NegativeInfinity)
            b.flags = kCMTimeFlags_Valid | kCMTimeFlags_PositiveInfinity;
        return CMTimeAdd(a, b);
    }
    b.value = -b.value;
    return CMTimeAdd(a, b);
}

CMTime CMTimeMultiplyByFloat64(CMTime time, double multiplier) {
    if (!CMTIME_IS_NUMERIC(time)) return time;
    // The timescale is kept, so the result rounds to its steps: 10/30 times 0.25 is 2.5, stored as
    // 3/30.
    return CMTimeMake(static_cast<CMTimeValue>(std::llround(static_cast<double>(time.value) * multiplier)),
                      time.timescale);
}

CMTime CMTimeConvertScale(CMTime time, CMTimeScale newTimescale) {
    if (!CMTIME_IS_NUMERIC(time) || newTimescale <= 0) return time;
    return CMTimeMake(rescale(time.value, time.timescale, newTimescale), newTimescale);
}

int CMTimeCompare(CMTime a, CMTime b) {
    const bool va = CMTIME_IS_VALID(a), vb = CMTIME_IS_VALID(b);
    // This and the ranks below give a total order: invalid, negative infinity, numbers, positive
    // infinity, indefinite. Two times of the same special kind compare equal.
    if (!va || !vb) return va == vb ? 0 : (va ? 1 : -1);
    auto rank = [](CMTime t) {
        if (t.flags & kCMTimeFlags_NegativeInfinity) return 0;
        if (t.flags & kCMTimeFlags_PositiveInfinity) return 2;
        if (t.flags & kCMTimeFlags_Indefinite) return 3;
        return 1;
    };
    const int ra = rank(a), rb = rank(b);
    if (ra != rb) return ra < rb ? -1 : 1;
    if (ra != 1) return 0;
    // Cross-multiplying in 128 bits compares exactly, with no rounding or overflow: 1/2 and
    // 300/600 both give 600. It relies on positive timescales, as a negative one would flip the
    // order.
    const __int128 l = static_cast<__int128>(a.value) * b.timescale;
    const __int128 r = static_cast<__int128>(b.value) * a.timescale;
    return l < r ? -1 : (l > r ? 1 : 0);
}

CMTime CMTimeMinimum(CMTime a, CMTime b) {
    // Ties return a, here and in CMTimeMaximum. Since invalid sorts lowest, the minimum of an
    // invalid and a valid time is the invalid one.
    return CMTimeCompare(a, b) <= 0 ? a : b;
}
CMTime CMTimeMaximum(CMTime a, CMTime b) {
    return CMTimeCompare(a, b) >= 0 ? a : b;
}

CMTimeRange CMTimeRangeMake(CMTime start, CMTime duration) {
    return CMTimeRange{start, duration};
}

bool CMTimeRangeContainsTime(const CMTimeRange& range, CMTime time) {
    // The start belongs to the range and the end does not, so adjoining ranges share no time and
    // an empty range contains none.
    return CMTimeCompare(time, range.start) >= 0 && CMTimeCompare(time, CMTimeRangeGetEnd(range)) < 0;
}
