#include "pictures/readers/FileImporter.h"

#include "pictures/readers/IcnsReader.h"
#include "pictures/readers/IcoReader.h"
#include "pictures/readers/Jp2Reader.h"
#include "pictures/readers/PictReader.h"
#include "pictures/readers/PsdReader.h"
#include "platform/PictureBudget.h"
#include "platform/ResultPixels.h"

#include <utility>

namespace readers {

namespace {

// Pictures with transparency as ARGB32_Premultiplied, opaque ones as RGB32: converted where
// they lie when the picture is given up to it.
QImage normalized(QImage image)
{
    if (image.isNull())
        return {};
    if (image.hasAlphaChannel()) {
        platform::ResultPixels::convert(image, QImage::Format_ARGB32_Premultiplied);
        // A picture whose alpha is opaque everywhere is an opaque picture.
        for (int y = 0; y < image.height(); ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            for (int x = 0; x < image.width(); ++x)
                if (qAlpha(line[x]) != 255)
                    return image;
        }
    }
    platform::ResultPixels::convert(image, QImage::Format_RGB32);
    return image;
}

QList<QImage> readAny(QByteArrayView data, platform::PictureBudget& budget, const KeepPicture& keep)
{
    // The content decides, not the name: a misnamed file still reads. PICT has no signature
    // of its own, so it comes last.
    if (PsdReader::canRead(data))
        return { keep(PsdReader::read(data, budget)) };
    if (Jp2Reader::sniff(data) != Jp2Reader::Kind::None)
        return { keep(Jp2Reader::read(data, budget)) };
    if (IcnsReader::canRead(data))
        return IcnsReader::read(data, budget, keep);
    if (IcoReader::canRead(data))
        return IcoReader::read(data, budget, keep);
    if (PictReader::canRead(data)) {
        const QImage picture = keep(PictReader::read(data, budget));
        if (picture.isNull())
            return {};
        return { picture };
    }
    budget.refuse(QStringLiteral("unknown picture format"));
    return {};
}

} // namespace

QList<QImage> ImportAllImages(QByteArrayView data, platform::PictureBudget& budget, const KeepPicture& keep)
{
    // Each picture is replaced by its normal form, and kept, as it is decoded: only it and its
    // conversion are held on top of the pictures kept before it.
    QList<QImage> images = readAny(data, budget, [&](QImage decoded) {
        QImage picture = normalized(std::exchange(decoded, QImage()));
        return keep ? keep(std::move(picture)) : platform::ResultPixels::keep(std::move(picture));
    });
    if (budget.expired())
        return {};
    images.removeIf([](const QImage& image) { return image.isNull(); });
    return images;
}

QList<QImage> ImportAllImages(const QString& path, platform::PictureBudget& budget, const KeepPicture& keep)
{
    const QByteArray bytes = budget.readFile(path);
    if (bytes.isEmpty())
        return {};
    return ImportAllImages(QByteArrayView(bytes), budget, keep);
}

} // namespace readers
