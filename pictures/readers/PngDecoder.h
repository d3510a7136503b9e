#pragma once

#include "platform/PictureLimits.h"
#include "platform/ReadDeadline.h"

#include <QByteArrayView>
#include <QImage>

namespace readers {

// Decodes a PNG with libpng: any bit depth and colour type, interlaced or not, a transparent
// colour (tRNS) turned into alpha at full precision before 16-bit samples are scaled to 8 bits,
// the embedded ICC profile applied (sRGB out). ARGB32 when the picture has alpha, else RGB32;
// a picture beyond the limits or maxBytes (at 4 bytes a pixel) reduced to the largest that
// fits as its rows are decoded (an area average; never held whole, but for an interlaced one,
// whose passes cover the whole picture: that is decoded whole first when it is within one
// picture's bytes). A null image when the file is truncated or damaged, or an interlaced picture
// is beyond that, refused before anything is allocated for it. `reason`, when given, says
// why a picture is null (the library's message when it gave up). Past the deadline, which it
// looks at every few rows, the decoding stops with "time limit exceeded".
class PngDecoder {
public:
    static QImage read(QByteArrayView data, qint64 maxBytes = PictureLimits::MaxBytes, QString* reason = nullptr,
                       const platform::ReadDeadline& deadline = platform::ReadDeadline());
};

} // namespace readers
