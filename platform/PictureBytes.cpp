#include "platform/PictureBytes.h"

#include "platform/PictureLimits.h"

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>
#include <QtEndian>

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
    // Read in place: the bytes outlive the reader.
    QByteArray data = QByteArray::fromRawData(bytes.data(), bytes.size());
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

qint64 StoredPictureDecodeBytes(QByteArrayView bytes)
{
    // Signature, then the IHDR chunk, which a PNG must start with: length 13, type, width,
    // height (big-endian), bit depth.
    constexpr qsizetype kHeader = 8 + 4 + 4 + 13;
    if (bytes.size() < kHeader || QByteArrayView(bytes.data(), 8) != QByteArrayView(kPngSignature, 8)
        || qFromBigEndian<quint32>(bytes.data() + 8) != 13 || QByteArrayView(bytes.data() + 12, 4) != "IHDR")
        return -1;
    const qint64 w = qFromBigEndian<quint32>(bytes.data() + 16);
    const qint64 h = qFromBigEndian<quint32>(bytes.data() + 20);
    const int depth = static_cast<uchar>(bytes.at(24));
    if (!PictureLimits::fits(w, h, PictureLimits::MaxStoredBytes))
        return -1;
    return w * h * ((depth > 8 ? 8 : 4) + 4);
}

QImage MaskOfPicture(const QImage& picture)
{
    if (picture.isNull())
        return {};
    // Alpha is the same premultiplied or not: the 32-bit formats are read as they are, without
    // a conversion that unpremultiplies every pixel.
    const QImage::Format format = picture.format();
    const bool asIs = format == QImage::Format_ARGB32_Premultiplied || format == QImage::Format_ARGB32
        || format == QImage::Format_RGB32;
    const QImage argb = asIs ? picture : picture.convertToFormat(QImage::Format_ARGB32);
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
