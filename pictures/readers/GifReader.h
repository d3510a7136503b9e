#pragma once

#include "platform/ReadDeadline.h"

#include <QByteArrayView>
#include <QImage>
#include <QString>

namespace readers {

// Reads the first picture of a GIF too large for the framework's reader, reduced as its rows are
// decoded. The picture is the logical screen (the first image's extent when it has no size), as
// the framework's reader decodes it, with the first image drawn on it; the rest is the background
// colour, or clear when the image has a transparent colour. Interlaced rows are
// decoded by one decoder a pass, each set at its pass's start, so that they too come top down.
class GifReader {
public:
    // True when the file is a GIF whose first picture is beyond the limits and maxBytes.
    static bool takes(QByteArrayView data, qint64 maxBytes);
    // The first picture, reduced to the largest size within maxBytes and the limits
    // (PictureLimits::fitSize): RGB32, or ARGB32_Premultiplied with a transparent colour. A null
    // picture and why when it cannot be read, or when the deadline passes first (a small file
    // may declare a screen of four gigapixels).
    static QImage read(QByteArrayView data, qint64 maxBytes, QString* reason = nullptr,
                       const platform::ReadDeadline& deadline = platform::ReadDeadline());
};

} // namespace readers
