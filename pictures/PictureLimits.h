#pragma once

#include <QtGlobal>

#include <algorithm>
#include <cmath>

// Bounds every decoded picture, so that a hostile file cannot exhaust memory: no side beyond
// MaxSide and no picture above AllocationLimitMB at 4 bytes a pixel.
namespace PictureLimits {

inline constexpr int MaxSide = 16384;
inline constexpr int AllocationLimitMB = 256;
inline constexpr qint64 MaxBytes = qint64(AllocationLimitMB) * 1024 * 1024;

// True when a 32-bit picture of w x h pixels may be allocated.
constexpr bool fits(qint64 w, qint64 h) noexcept
{
    return w >= 1 && h >= 1 && w <= MaxSide && h <= MaxSide && w * h * 4 <= MaxBytes;
}

// The largest scale (at most 1) that brings a w x h picture (sides in reals, > 0) within the
// limits; a rendered picture of toInt(w * s) x toInt(h * s) then fits.
inline double fitScale(double w, double h) noexcept
{
    if (!(w > 0) || !(h > 0))
        return 1.0;
    double s = std::min({1.0, MaxSide / w, MaxSide / h});
    const double bytes = w * s * h * s * 4;
    if (bytes > double(MaxBytes))
        s *= std::sqrt(double(MaxBytes) / bytes);
    // Keep clear of rounding at the edge of a limit.
    return s < 1.0 ? s * 0.999999 : s;
}

} // namespace PictureLimits
