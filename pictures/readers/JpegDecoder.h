#pragma once

#include "platform/PictureLimits.h"
#include "platform/ReadDeadline.h"

#include <QByteArrayView>
#include <QImage>

namespace platform {
class HandedFile;
}

namespace readers {

// Decodes a JPEG (baseline, progressive or arithmetic; grey, YCbCr, RGB, CMYK or YCCK) with
// libjpeg-turbo straight into an RGB32 picture, its embedded ICC profile applied (sRGB out),
// shown as the Orientation of its first Exif block says (a missing or damaged one: as stored).
// A picture beyond the limits or maxBytes (at 4 bytes a pixel) comes out at the size
// PictureLimits::fitSize gives: decoded at the least of the library's scalings (M/8) at least as
// large, and area-reduced to it as its rows come. A null image when the file is truncated or
// damaged; nothing is allocated for a picture that would not fit. `reason`, when given, says why a picture is null (the library's message
// when it gave up). Past the deadline, which it looks at every few rows, the decoding stops with
// "time limit exceeded".
class JpegDecoder {
public:
    static QImage read(QByteArrayView data, qint64 maxBytes = PictureLimits::MaxBytes, QString* reason = nullptr,
                       const platform::ReadDeadline& deadline = platform::ReadDeadline());
    // The same from the first `size` bytes of a file, read a piece at a time as the decoder needs
    // them: a large photograph is never held whole beside its picture.
    static QImage read(const platform::HandedFile& file, qint64 size, qint64 maxBytes, QString* reason = nullptr,
                       const platform::ReadDeadline& deadline = platform::ReadDeadline());
};

} // namespace readers
