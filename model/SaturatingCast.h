#pragma once

#include <cmath>
#include <limits>
#include <type_traits>

/** Float-to-integer conversion with a defined result for every input. A plain
    cast of a value outside the integer's range (a host's 1e10, infinity) or
    of NaN is undefined behaviour; here such values saturate at the range's
    ends and NaN gives 0. Inside the range the result is the plain cast's:
    truncated toward zero. */
class SaturatingCast
{
public:
    template <typename Int>
    static Int truncate (double value) noexcept
    {
        static_assert (std::is_integral_v<Int> && std::is_signed_v<Int>);
        using Limits = std::numeric_limits<Int>;

        if (std::isnan (value))
            return 0;

        // Both ends are exact as doubles for int and long long: the lowest is
        // a power of two, and max + 1 is one too.
        const auto lowest = (double) Limits::lowest();
        const auto pastHighest = -lowest;

        if (value <= lowest)
            return Limits::lowest();
        if (value >= pastHighest)
            return Limits::max();

        return (Int) value;
    }

    static int toInt (double value) noexcept    { return truncate<int> (value); }
};
