#pragma once

#include <QByteArrayView>
#include <QImage>

namespace platform {
class PictureBudget;
}

namespace readers {

// Reads the merged composite picture of a Photoshop document (version 1, raw or PackBits;
// bitmap, grey, duotone, indexed, RGB and CMYK; 1, 8 and 16 bits), with its transparency when
// the document keeps one. A null image when the file is not such a document or is damaged.
class PsdReader {
public:
    static bool canRead(QByteArrayView data);
    // The picture the header declares is taken from the budget before anything is allocated; one
    // beyond the limits is reduced to the largest that fits as its rows are read.
    static QImage read(QByteArrayView data, platform::PictureBudget& budget);
};

} // namespace readers
