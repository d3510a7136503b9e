#pragma once

#include <QImage>

namespace readers {

// Bounds applied to every picture our readers make, whatever the file claims: a hostile header
// must not make us allocate gigabytes.
inline constexpr int kMaxSide = 16384;
inline constexpr qint64 kMaxImageBytes = qint64(256) * 1024 * 1024;

// True when a w x h picture at 4 bytes a pixel stays within the bounds above.
bool sizeAllowed(qint64 w, qint64 h);

// A w x h image of the format, or a null image when the size is outside the bounds or memory
// runs out.
QImage allocateImage(qint64 w, qint64 h, QImage::Format format);

// Pictures with transparency as ARGB32_Premultiplied, opaque ones as RGB32.
QImage normalized(const QImage& image);

} // namespace readers
