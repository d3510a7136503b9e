#pragma once

#include "platform/ResultPixels.h"

#include <QImage>
#include <QtGlobal>

#include <algorithm>
#include <cmath>

// What a file we did not write may make us allocate, whatever it declares: the pictures it
// holds, one by one and all together, and the file itself. The data file, our own picture
// readers and the library decoders all hold to these bounds.
namespace PictureLimits {

// One decoded picture: no side beyond MaxSide and no more than AllocationLimitMB at 4 bytes a pixel.
inline constexpr int MaxSide = 16384;
inline constexpr int AllocationLimitMB = 256;
inline constexpr qint64 MaxBytes = qint64(AllocationLimitMB) * 1024 * 1024;

// Everything one file makes us hold at once: its bytes and all its pictures, pages, frames or
// members together (see PictureBudget). With the conversions a reader makes of its largest
// picture on top, a whole read stays well under 1.5 GB. When a document's pages would need more,
// each page gets an even share of what is left and is rendered smaller; no share is below
// MinShareBytes.
inline constexpr int TotalAllocationLimitMB = 768;
inline constexpr qint64 MaxTotalBytes = qint64(TotalAllocationLimitMB) * 1024 * 1024;
inline constexpr qint64 MinShareBytes = 64 * 1024;

// Pictures kept from one file: the page chooser shows them one at a time, and a long document
// keeps its first thousand pages.
inline constexpr int MaxPictures = 1024;

// Reading one file, rendering included, ends in a refusal after this much of its own time (the
// CPU time it used: a machine busy with other work does not refuse a picture it reads alone), or
// after the second bound in time passed whatever it used (one that sleeps or waits still ends).
inline constexpr int MaxReadMilliseconds = 10000;
inline constexpr int MaxReadWallMilliseconds = 45000;

// A JPEG 2000 codestream's header, refused before the library allocates for it: tiles,
// components, and both together (the library keeps a record per tile and component).
inline constexpr qint64 MaxJp2Tiles = 4096;
inline constexpr qint64 MaxJp2Components = 256;
inline constexpr qint64 MaxJp2TileComponents = 16384;

// One picture stored in the data file: 32 M pixels at 4 bytes a pixel.
inline constexpr qint64 MaxStoredBytes = qint64(128) * 1024 * 1024;

// A file read whole into memory. No picture within the bounds above needs more bytes, however
// it is stored.
inline constexpr qint64 MaxFileBytes = qint64(1) << 30;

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

// The size a w x h picture is read at: itself when it fits the limits and maxBytes, else the
// largest of its proportions that does. Empty when w or h is not positive.
inline QSize fitSize(qint64 w, qint64 h, qint64 maxBytes = MaxBytes)
{
    if (w < 1 || h < 1)
        return {};
    if (fits(w, h, maxBytes))
        return QSize(int(w), int(h));
    if (std::min(maxBytes, MaxBytes) < 4)
        return {};
    // The scale found in reals may miss the limit by a rounding either way.
    double s = fitScale(double(w), double(h), maxBytes) / 0.999999;
    for (;;) {
        const qint64 fw = std::max<qint64>(1, std::llround(double(w) * s));
        const qint64 fh = std::max<qint64>(1, std::llround(double(h) * s));
        if (fits(fw, fh, maxBytes))
            return QSize(int(fw), int(fh));
        s *= 0.9999;
    }
}

// A picture beyond the limits is reduced while it is read, never held whole, when no side is
// longer than this (JPEG's own bound): its rows then take a megabyte or two, and one of a
// gigapixel or more takes longer to decode than a reading may.
inline constexpr qint64 MaxReducedSide = 65536;

// A w x h image of the format, or a null image when the size does not fit or memory runs out. In
// the decoding child it lies in the file handed back, when it can.
inline QImage allocateImage(qint64 w, qint64 h, QImage::Format format)
{
    if (!fits(w, h))
        return {};
    QImage shared = platform::ResultPixels::allocate(w, h, format);
    if (!shared.isNull())
        return shared;
    return QImage(int(w), int(h), format); // null when the allocation failed
}

} // namespace PictureLimits
