#pragma once

#include <QCryptographicHash>
#include <QImage>
#include <QString>

namespace fixtures {

// A short fingerprint of a picture's size and pixels, the same for equal pictures whatever
// their row padding.
inline QString pictureDigest(const QImage& picture)
{
    const QImage argb = picture.convertToFormat(QImage::Format_ARGB32);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (int y = 0; y < argb.height(); ++y)
        hash.addData(QByteArrayView(reinterpret_cast<const char*>(argb.constScanLine(y)), qsizetype(argb.width()) * 4));
    return QStringLiteral("%1x%2:%3")
        .arg(picture.width())
        .arg(picture.height())
        .arg(QString::fromLatin1(hash.result().toHex().left(16)));
}

} // namespace fixtures
