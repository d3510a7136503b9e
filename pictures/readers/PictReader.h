#pragma once

#include <QByteArrayView>
#include <QImage>

namespace platform {
class PictureBudget;
}

namespace readers {

// Reads a QuickDraw picture (PICT version 1 or 2, with or without the 512-byte file header):
// its bitmaps and pixmaps, embedded JPEG images, shapes and text, drawn at the size of the
// picture frame on white (text only when the process has a QGuiApplication). A null image when
// the picture is damaged.
class PictReader {
public:
    static bool canRead(QByteArrayView data);
    // The reader bounds its own picture; the budget counts it once it is made and keeps the
    // reason of a refusal.
    static QImage read(QByteArrayView data, platform::PictureBudget& budget);
};

} // namespace readers
