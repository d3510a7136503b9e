#pragma once

#include <QByteArrayView>
#include <QImage>
#include <QString>

namespace readers {

// The Orientation of TIFF and Exif (tag 274): how the stored rows and columns of a picture are
// shown. 1 is as stored; 2 to 4 flip it; 5 to 8 also swap its rows and columns.
class Orientation {
public:
    // The stored 32-bit picture as the value says it is shown (5 to 8 swap its width and height).
    // 1 and any value outside 1 to 8 leave it as stored. A null picture and why when the shown
    // one cannot be allocated.
    static QImage applied(QImage stored, int orientation, QString& reason);
    // The Orientation an Exif block holds (an APP1 segment's data, from "Exif\0\0" on): 1 to 8,
    // or 0 when the block holds none or it is damaged, so that the picture shows as stored.
    static int ofExif(QByteArrayView exif);
};

} // namespace readers
