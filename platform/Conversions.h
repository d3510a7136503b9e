#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

// Real-to-integer conversions used everywhere a real becomes a position, size or count.
namespace platform {

// Truncates toward zero and saturates at the int range; NaN gives 0.
constexpr int toInt(double x) noexcept
{
    if (x != x)
        return 0;
    if (x >= static_cast<double>(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (x <= static_cast<double>(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return static_cast<int>(x);
}

// Rounds half away from zero, saturating like toInt.
inline int roundToInt(double x) noexcept
{
    if (x != x)
        return 0;
    return toInt(x < 0 ? std::ceil(x - 0.5) : std::floor(x + 0.5));
}

} // namespace platform
