#pragma once

#include <QByteArrayView>
#include <QImage>
#include <QList>

namespace readers {

// Reads every entry of a Windows icon (or cursor) file, each with its transparency. Qt decodes
// most entries; 24-bit entries are decoded here because Qt ignores their AND mask.
class IcoReader {
public:
    static bool canRead(QByteArrayView data);
    static QList<QImage> read(QByteArrayView data);
    // One 24-bit BMP entry (header, BGR rows bottom-up, then the 1-bit AND mask).
    static QImage readBmp24(QByteArrayView entry);
};

} // namespace readers
