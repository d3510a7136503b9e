#include "pictures/readers/FileImporter.h"

#include "pictures/readers/IcnsReader.h"
#include "pictures/readers/IcoReader.h"
#include "pictures/readers/Jp2Reader.h"
#include "pictures/readers/PictReader.h"
#include "pictures/readers/PsdReader.h"
#include "platform/PictureBudget.h"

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

QList<QImage> readAny(QByteArrayView data, platform::PictureBudget& budget)
{
    // The content decides, not the name: a misnamed file still reads. PICT has no signature
    // of its own, so it comes last.
    if (PsdReader::canRead(data))
        return { PsdReader::read(data, budget) };
    if (Jp2Reader::sniff(data) != Jp2Reader::Kind::None)
        return { Jp2Reader::read(data, budget) };
    if (IcnsReader::canRead(data))
        return IcnsReader::read(data, budget);
    if (IcoReader::canRead(data))
        return IcoReader::read(data, budget);
    if (PictReader::canRead(data)) {
        const QImage picture = PictReader::read(data, budget);
        if (picture.isNull())
            return {};
        return { picture };
    }
    budget.refuse(QStringLiteral("unknown picture format"));
    return {};
}

} // namespace

QList<QImage> ImportAllImages(QByteArrayView data, platform::PictureBudget& budget)
{
    // Each picture is replaced by its normal form as we go, so only one conversion is held on
    // top of the pictures at any time.
    QList<QImage> images = readAny(data, budget);
    for (QImage& image : images) {
        if (budget.expired())
            return {};
        image = normalized(image);
    }
    images.removeIf([](const QImage& image) { return image.isNull(); });
    return images;
}

QList<QImage> ImportAllImages(const QString& path, platform::PictureBudget& budget)
{
    const QByteArray bytes = budget.readFile(path);
    if (bytes.isEmpty())
        return {};
    return ImportAllImages(QByteArrayView(bytes), budget);
}

} // namespace readers
