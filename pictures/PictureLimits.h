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

// All the pages of one document together. When they would need more, each page gets an even
// share of what is left and is rendered smaller; no share is below MinShareBytes, so a document
// with more than MaxTotalBytes / MinShareBytes pages keeps only its first ones.
inline constexpr int TotalAllocationLimitMB = 1024;
inline constexpr qint64 MaxTotalBytes = qint64(TotalAllocationLimitMB) * 1024 * 1024;
inline constexpr qint64 MinShareBytes = 64 * 1024;

// True when a 32-bit picture of w x h pixels may be allocated within maxBytes.
constexpr bool fits(qint64 w, qint64 h, qint64 maxBytes = MaxBytes) noexcept
{
    return w >= 1 && h >= 1 && w <= MaxSide && h <= MaxSide && w * h * 4 <= maxBytes;
}

// The largest scale (at most 1) that brings a w x h picture (sides in reals, > 0) within the
// limits and maxBytes; a rendered picture of toInt(w * s) x toInt(h * s) then fits.
inline double fitScale(double w, double h, qint64 maxBytes = MaxBytes) noexcept
{
    if (!(w > 0) || !(h > 0))
        return 1.0;
    const double limit = double(std::min(maxBytes, MaxBytes));
    double s = std::min({1.0, MaxSide / w, MaxSide / h});
    const double bytes = w * s * h * s * 4;
    if (bytes > limit)
        s *= std::sqrt(limit / bytes);
    // Keep clear of rounding at the edge of a limit.
    return s < 1.0 ? s * 0.999999 : s;
}

} // namespace PictureLimits
