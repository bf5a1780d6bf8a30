/*
 * Checks that SaturatingCast turns every double into a defined int: fractions truncate toward
 * zero, values past either end (infinities included) clamp to that end, and NaN gives 0.
 */
#include <gtest/gtest.h>

#include "model/SaturatingCast.h"

#include <limits>

TEST (SaturatingCast, EveryDoubleHasADefinedInteger)
{
    constexpr auto intMax = std::numeric_limits<int>::max();
    constexpr auto intMin = std::numeric_limits<int>::min();
    constexpr auto inf = std::numeric_limits<double>::infinity();

    struct Case { double value; int expected; };
    // 16383.0 * 1.5 is 24574.5 and truncates to 24574; 2147483647.9 truncates to int max itself,
    // while 2147483648.0 lies one past it and clamps there.
    const Case cases[] = {
        { 0.0, 0 }, { 1.9, 1 }, { -1.9, -1 }, { 16383.0 * 1.5, 24574 },
        { 2147483647.0, intMax }, { 2147483647.9, intMax }, { 2147483648.0, intMax },
        { -2147483648.0, intMin }, { -2147483648.9, intMin }, { 1e10, intMax }, { -1e10, intMin },
        { 3e38, intMax }, { inf, intMax }, { -inf, intMin }, { std::numeric_limits<double>::quiet_NaN(), 0 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (SaturatingCast::toInt (c.value), c.expected) << c.value;

    // The same clamping holds for a wider target type.
    EXPECT_EQ (SaturatingCast::truncate<long long> (1e30), std::numeric_limits<long long>::max());
    EXPECT_EQ (SaturatingCast::truncate<long long> (-1e30), std::numeric_limits<long long>::min());
}
