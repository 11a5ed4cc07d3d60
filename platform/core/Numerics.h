#pragma once
// Guarded conversions of doubles that can be NaN, infinite or out of range.

#include <algorithm>
#include <cmath>
#include <limits>

// Truncates toward zero into the int range; NaN gives 0.
inline int TruncToInt(double value)
{
    if (std::isnan(value))
        return 0;
    constexpr double low = std::numeric_limits<int>::min();
    constexpr double high = std::numeric_limits<int>::max();
    return static_cast<int>(std::clamp(std::trunc(value), low, high));
}
