/*
 * Checks the arithmetic on rational times: sums and their timescales, invalid and infinite values,
 * comparison, conversion and ranges.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "AVFoundation/CMTime.hpp"

namespace {

struct AddCase {
    CMTime a, b;
    double seconds;
    // The timescale the sum must have, since an equal number of seconds could hide a change of
    // scale.
    CMTimeScale scale;
};

TEST(CMTimeTests, AdditionKeepsExactTimescalesWhereTheyFit) {
    // In these cases the larger timescale is a multiple of the smaller, so the sum stays exact in
    // it: 1001/30000 + 1/600 is 1001 + 50 = 1051 ticks of 1/30000.
    const AddCase cases[] = {
        {CMTimeMake(1, 2), CMTimeMake(1, 2), 1.0, 2},
        {CMTimeMake(0, 1000), CMTimeMake(200, 3000), 200.0 / 3000, 3000},
        {CMTimeMake(1, 60), CMTimeMake(1, 30), 0.05, 60},
        {CMTimeMake(1001, 30000), CMTimeMake(1, 600), 1001.0 / 30000 + 1.0 / 600, 30000},
    };
    for (const auto& c : cases) {
        const CMTime sum = CMTimeAdd(c.a, c.b);
        EXPECT_DOUBLE_EQ(CMTimeGetSeconds(sum), c.seconds);
        EXPECT_EQ(sum.timescale, c.scale);
    }
}

TEST(CMTimeTests, InvalidAndInfiniteTimes) {
    EXPECT_FALSE(CMTIME_IS_VALID(CMTimeMake(1, 0)));
    EXPECT_TRUE(std::isnan(CMTimeGetSeconds(kCMTimeInvalid)));
    EXPECT_FALSE(CMTIME_IS_VALID(CMTimeAdd(kCMTimeInvalid, kCMTimeZero)));
    EXPECT_TRUE(CMTIME_IS_VALID(kCMTimePositiveInfinity));
    EXPECT_FALSE(CMTIME_IS_NUMERIC(kCMTimePositiveInfinity));
    EXPECT_EQ(CMTimeCompare(kCMTimePositiveInfinity, CMTimeMake(1LL << 40, 1)), 1);
    // An invalid time still has a place in the order, below zero.
    EXPECT_EQ(CMTimeCompare(kCMTimeInvalid, kCMTimeZero), -1);
}

TEST(CMTimeTests, CompareConvertAndRanges) {
    EXPECT_EQ(CMTimeCompare(CMTimeMake(1, 3), CMTimeMake(2, 6)), 0);
    EXPECT_EQ(CMTimeCompare(CMTimeMake(1, 3), CMTimeMake(1, 2)), -1);
    // 1.5 s of a 3 s movie at its own timescale, as the cover frame is asked for.
    EXPECT_EQ(CMTimeMakeWithSeconds(1.5, 600).value, 900);
    // 200 * 600 / 3000 = 40, with no rounding.
    EXPECT_EQ(CMTimeConvertScale(CMTimeMake(200, 3000), 600).value, 40);
    // The range starts at 1 s and lasts 2 s. Its start belongs to it, its end at 3 s does not.
    const CMTimeRange r = CMTimeRangeMake(CMTimeMake(1, 1), CMTimeMake(2, 1));
    EXPECT_TRUE(CMTimeRangeContainsTime(r, CMTimeMake(1, 1)));
    EXPECT_FALSE(CMTimeRangeContainsTime(r, CMTimeMake(3, 1)));
    EXPECT_EQ(CMTimeGetSeconds(CMTimeSubtract(CMTimeMake(3, 2), CMTimeMake(1, 4))), 1.25);
}

}  // namespace
