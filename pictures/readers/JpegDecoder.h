#pragma once

#include "platform/PictureLimits.h"

#include <QByteArrayView>
#include <QImage>

namespace readers {

// Decodes a JPEG (baseline, progressive or arithmetic; grey, YCbCr, RGB, CMYK or YCCK) with
// libjpeg-turbo straight into an RGB32 picture, its embedded ICC profile applied (sRGB out),
// shown as the Orientation of its first Exif block says (a missing or damaged one: as stored).
// A null image when the file is truncated or damaged, or its picture needs more than maxBytes
// at 4 bytes a pixel; nothing is allocated for a picture that would not fit. `reason`, when
// given, says why a picture is null (the library's message when it gave up).
class JpegDecoder {
public:
    static QImage read(QByteArrayView data, qint64 maxBytes = PictureLimits::MaxBytes, QString* reason = nullptr);
};

} // namespace readers
