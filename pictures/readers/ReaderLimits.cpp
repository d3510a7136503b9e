#include "pictures/readers/ReaderLimits.h"

namespace readers {

bool sizeAllowed(qint64 w, qint64 h)
{
    if (w <= 0 || h <= 0 || w > kMaxSide || h > kMaxSide)
        return false;
    qint64 bytes = 0;
    if (qMulOverflow(w * h, qint64(4), &bytes))
        return false;
    return bytes <= kMaxImageBytes;
}

QImage allocateImage(qint64 w, qint64 h, QImage::Format format)
{
    if (!sizeAllowed(w, h))
        return {};
    QImage image(int(w), int(h), format);
    return image; // null when the allocation failed
}

QImage normalized(const QImage& image)
{
    if (image.isNull())
        return {};
    if (image.hasAlphaChannel()) {
        QImage premultiplied = image.format() == QImage::Format_ARGB32_Premultiplied
            ? image
            : image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        // A picture whose alpha is opaque everywhere is an opaque picture.
        for (int y = 0; y < premultiplied.height(); ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(premultiplied.constScanLine(y));
            for (int x = 0; x < premultiplied.width(); ++x)
                if (qAlpha(line[x]) != 255)
                    return premultiplied;
        }
        return premultiplied.convertToFormat(QImage::Format_RGB32);
    }
    if (image.format() == QImage::Format_RGB32)
        return image;
    return image.convertToFormat(QImage::Format_RGB32);
}

} // namespace readers
