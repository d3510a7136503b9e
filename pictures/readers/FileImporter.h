#pragma once

#include "pictures/readers/IconFamily.h"

#include <QByteArrayView>
#include <QImage>
#include <QList>
#include <QString>

namespace platform {
class PictureBudget;
}

namespace readers {

// Reads every image of a PSD, PICT, JPEG 2000 or icon file, recognised by its content.
// An empty list means the file could not be read. Pictures with transparency come back as
// ARGB32_Premultiplied, opaque ones as RGB32.
// Within one file's budget: the file's bytes and every picture are taken from it. Each picture,
// in its normal form, goes through keep as it is decoded.
QList<QImage> ImportAllImages(QByteArrayView data, platform::PictureBudget& budget, const KeepPicture& keep = {});
QList<QImage> ImportAllImages(const QString& path, platform::PictureBudget& budget, const KeepPicture& keep = {});
// Bytes held in a QByteArray (which would otherwise convert to both forms above).
inline QList<QImage> ImportAllImages(const QByteArray& data, platform::PictureBudget& budget,
                                     const KeepPicture& keep = {})
{
    return ImportAllImages(QByteArrayView(data), budget, keep);
}

} // namespace readers
