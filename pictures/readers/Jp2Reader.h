#pragma once

#include <QByteArrayView>
#include <QImage>

namespace readers {

// Decodes a JPEG 2000 picture, either a .jp2 file (boxes) or a raw .j2k codestream, through
// libopenjp2: 1 to 4 components, any precision, subsampled and sYCC ones converted, alpha kept.
class Jp2Reader {
public:
    enum class Kind { None, Jp2, Codestream };
    static Kind sniff(QByteArrayView data);
    static QImage read(QByteArrayView data);
};

} // namespace readers
