#include "pictures/readers/FileImporter.h"

#include "pictures/readers/IcnsReader.h"
#include "pictures/readers/IcoReader.h"
#include "pictures/readers/Jp2Reader.h"
#include "pictures/readers/PictReader.h"
#include "pictures/readers/PsdReader.h"
#include "platform/PictureLimits.h"

#include <QFile>

namespace readers {

namespace {

// Pictures with transparency as ARGB32_Premultiplied, opaque ones as RGB32.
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

QList<QImage> readAny(QByteArrayView data)
{
    // The content decides, not the name: a misnamed file still reads. PICT has no signature
    // of its own, so it comes last.
    if (PsdReader::canRead(data))
        return { PsdReader::read(data) };
    if (Jp2Reader::sniff(data) != Jp2Reader::Kind::None)
        return { Jp2Reader::read(data) };
    if (IcnsReader::canRead(data))
        return IcnsReader::read(data);
    if (IcoReader::canRead(data))
        return IcoReader::read(data);
    if (PictReader::canRead(data))
        return { PictReader::read(data) };
    return {};
}

} // namespace

QList<QImage> ImportAllImages(QByteArrayView data)
{
    QList<QImage> images;
    for (const QImage& image : readAny(data)) {
        QImage n = normalized(image);
        if (!n.isNull())
            images.append(n);
    }
    return images;
}

QList<QImage> ImportAllImages(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly) || f.size() > PictureLimits::MaxFileBytes)
        return {};
    const QByteArray bytes = f.readAll();
    return ImportAllImages(QByteArrayView(bytes));
}

} // namespace readers
