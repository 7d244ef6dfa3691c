/*
 * Checks the inline minimum and maximum against the standard library, and rectangle edges, unions
 * and intersections against values worked out by hand.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "Foundation/CGGeometry.hpp"

TEST(GeometryTest, InlineMinAndMaxAgreeWithTheLibraryOnNaNAndInfinities) {
    const CGFloat nan = std::numeric_limits<CGFloat>::quiet_NaN(), inf = std::numeric_limits<CGFloat>::infinity();
    const std::vector<CGFloat> values{-inf, -3.5, -0.0, 0.0, 2, 1e300, inf, nan};
    // NaN is not equal to itself, so two NaNs are matched separately. Since -0.0 == 0.0, the sign
    // of a zero result is not checked.
    auto same = [](CGFloat a, CGFloat b) { return (std::isnan(a) && std::isnan(b)) || a == b; };
    for (CGFloat a : values)
        for (CGFloat b : values) {
            EXPECT_TRUE(same(cgFmin(a, b), std::fmin(a, b))) << a << " " << b;
            EXPECT_TRUE(same(cgFmax(a, b), std::fmax(a, b))) << a << " " << b;
        }
}

TEST(GeometryTest, RectangleEdgesUnionsAndIntersections) {
    // A negative size counts from the far edge; NaN sizes fall back to the origin.
    const CGRect flipped{{10, 20}, {-4, -6}};
    // The width of -4 puts the left edge at 10 - 4 = 6, while the origin becomes the far edge.
    EXPECT_EQ(CGRectGetMinX(flipped), 6);
    EXPECT_EQ(CGRectGetMaxY(flipped), 20);
    const CGRect broken{{5, 7}, {std::nan(""), 3}};
    EXPECT_EQ(CGRectGetMinX(broken), 5);
    EXPECT_EQ(CGRectGetMaxX(broken), 5);
    // The union spans x from 0 to 15 and y from -5 to 10; the overlap below spans 5 to 10 and 0 to
    // 5.
    EXPECT_EQ(CGRectUnion(CGRect{{0, 0}, {10, 10}}, CGRect{{5, -5}, {10, 10}}), (CGRect{{0, -5}, {15, 15}}));
    EXPECT_EQ(CGRectIntersection(CGRect{{0, 0}, {10, 10}}, CGRect{{5, -5}, {10, 10}}), (CGRect{{5, 0}, {5, 5}}));
    EXPECT_EQ(CGRectIntersection(CGRect{{0, 0}, {1, 1}}, CGRect{{2, 2}, {1, 1}}), CGRectZero);
}
