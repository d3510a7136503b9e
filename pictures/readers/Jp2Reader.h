#pragma once

#include <QByteArrayView>
#include <QImage>

namespace readers {

// Decodes a JPEG 2000 picture, either a .jp2 file (boxes) or a raw .j2k codestream, through
// libopenjp2: 1 to 4 components, any precision, subsampled ones stretched, alpha kept; colours
// shown in sRGB as the reference decoder shows them (Jp2Color) and through an embedded ICC profile.
class Jp2Reader {
public:
    enum class Kind { None, Jp2, Codestream };
    static Kind sniff(QByteArrayView data);
    static QImage read(QByteArrayView data);
};

} // namespace readers
