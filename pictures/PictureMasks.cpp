#include "pictures/PictureMasks.h"

#include "platform/PictureLimits.h"
#include "platform/ResultPixels.h"

#include <QPainter>

namespace PictureMasks {

QImage opaqueCopy(const QImage& image)
{
    if (!image.hasAlphaChannel())
        return image.convertToFormat(QImage::Format_RGB32);
    // Keep the colours and drop the alpha: a bitmap whose alpha bytes are all zero is still meant
    // to be seen.
    QImage result = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < result.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(result.scanLine(y));
        for (int x = 0; x < result.width(); ++x)
            line[x] |= 0xFF000000u;
    }
    return result.convertToFormat(QImage::Format_RGB32);
}

QImage onWhite(const QImage& image, QSize size)
{
    // In the decoding child, drawn straight into its result.
    QImage result = PictureLimits::allocateImage(size.width(), size.height(), QImage::Format_RGB32);
    if (result.isNull())
        return {};
    result.fill(Qt::white);
    QPainter p(&result);
    p.drawImage(0, 0, image);
    return result;
}

// The importer's pictures come this way, whatever transparency their file holds.
QImage overWhite(const QImage& image)
{
    if (!image.hasAlphaChannel())
        return image.convertToFormat(QImage::Format_RGB32);
    return onWhite(image, image.size());
}

QImage withMaskRule(QImage image, MaskRule rule)
{
    switch (rule) {
    case MaskRule::None:
        return opaqueCopy(image);
    case MaskRule::FromAlpha:
        platform::ResultPixels::convert(image, image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                                       : QImage::Format_RGB32);
        return image;
    case MaskRule::Always:
        platform::ResultPixels::convert(image, QImage::Format_ARGB32_Premultiplied);
        return image;
    }
    return {};
}

} // namespace PictureMasks

QImage FirstNonNil(const QImage& first, const QImage& second)
{
    return first.isNull() ? second : first;
}
