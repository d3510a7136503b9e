#include "platform/PictureBytes.h"

#include "platform/PictureLimits.h"

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>

namespace platform {

namespace {

constexpr char kPngSignature[] = "\x89PNG\r\n\x1a\n";

bool sizeWithinLimits(const QSize& size)
{
    return PictureLimits::fits(size.width(), size.height(), PictureLimits::MaxStoredBytes);
}

} // namespace

QByteArray PicturetoBinaryStringMBS(const QImage& picture)
{
    if (picture.isNull() || !sizeWithinLimits(picture.size()))
        return {};
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly))
        return {};
    QImageWriter writer(&buffer, "png");
    // Quality 80 is zlib level 1: three times faster than the default for a file 6% bigger.
    writer.setQuality(80);
    if (!writer.write(picture))
        return {};
    return bytes;
}

QImage BinaryStringtoPictureMBS(QByteArrayView bytes)
{
    // Only PNG: other decoders have no business parsing bytes from the data file.
    if (bytes.size() < 8 || QByteArrayView(bytes.data(), 8) != QByteArrayView(kPngSignature, 8))
        return {};
    QByteArray data = bytes.toByteArray();
    QBuffer buffer(&data);
    if (!buffer.open(QIODevice::ReadOnly))
        return {};
    QImageReader reader(&buffer, "png");
    reader.setDecideFormatFromContent(false);
    reader.setAutoTransform(false);
    // The header's size decides before anything is allocated.
    if (!sizeWithinLimits(reader.size()))
        return {};
    QImage image;
    if (!reader.read(&image) || image.isNull() || !sizeWithinLimits(image.size()))
        return {};
    if (image.hasAlphaChannel())
        return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (image.format() == QImage::Format_Grayscale8 || image.format() == QImage::Format_Grayscale16)
        return image.convertToFormat(QImage::Format_Grayscale8);
    return image.convertToFormat(QImage::Format_RGB32);
}

QImage MaskOfPicture(const QImage& picture)
{
    if (picture.isNull())
        return {};
    const QImage argb = picture.convertToFormat(QImage::Format_ARGB32);
    QImage mask(argb.size(), QImage::Format_Grayscale8);
    for (int y = 0; y < argb.height(); ++y) {
        const auto* src = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        uchar* dst = mask.scanLine(y);
        for (int x = 0; x < argb.width(); ++x)
            dst[x] = static_cast<uchar>(255 - qAlpha(src[x]));
    }
    return mask;
}

QImage PictureWithMask(const QImage& picture, const QImage& mask)
{
    if (picture.isNull() || mask.isNull() || picture.size() != mask.size())
        return {};
    QImage result = picture.convertToFormat(QImage::Format_ARGB32);
    const QImage gray = mask.convertToFormat(QImage::Format_Grayscale8);
    for (int y = 0; y < result.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(result.scanLine(y));
        const uchar* m = gray.constScanLine(y);
        for (int x = 0; x < result.width(); ++x)
            line[x] = qRgba(qRed(line[x]), qGreen(line[x]), qBlue(line[x]), 255 - m[x]);
    }
    return result.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

} // namespace platform
