#pragma once

#include <QByteArrayView>
#include <QImage>
#include <QList>

namespace readers {

// Reads every member of an icon family (.icns), each with its mask. Qt decodes the classic and
// PNG members; the JPEG 2000 members, which Qt cannot decode, go through our own decoder.
class IcnsReader {
public:
    static bool canRead(QByteArrayView data);
    static QList<QImage> read(QByteArrayView data);
};

} // namespace readers
