#include "pictures/readers/FileImporter.h"

#include "pictures/readers/IcnsReader.h"
#include "pictures/readers/IcoReader.h"
#include "pictures/readers/Jp2Reader.h"
#include "pictures/readers/PictReader.h"
#include "pictures/readers/PsdReader.h"
#include "pictures/readers/ReaderLimits.h"

#include <QFile>

namespace readers {

namespace {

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
    // No picture within our size bounds needs more bytes than this, however it is stored.
    constexpr qint64 kMaxFileBytes = qint64(1) << 30;
    if (!f.open(QIODevice::ReadOnly) || f.size() > kMaxFileBytes)
        return {};
    const QByteArray bytes = f.readAll();
    return ImportAllImages(QByteArrayView(bytes));
}

} // namespace readers
