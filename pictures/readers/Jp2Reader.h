#pragma once

#include <QByteArrayView>
#include <QImage>

namespace platform {
class PictureBudget;
}

namespace readers {

// Decodes a JPEG 2000 picture, either a .jp2 file (boxes) or a raw .j2k codestream, through
// libopenjp2: 1 to 4 components, any precision, subsampled ones stretched, alpha kept; colours
// shown in sRGB as the reference decoder shows them (Jp2Color) and through an embedded ICC profile.
class Jp2Reader {
public:
    enum class Kind { None, Jp2, Codestream };
    static Kind sniff(QByteArrayView data);
    // The codestream's header is read here first: a tile count, component count or working
    // memory beyond the limits or the budget is refused before the library allocates. A picture
    // beyond them is read at the size PictureLimits::fitSize gives: decoded at the least of its
    // lower resolution levels (halves, quarters...) at least that large and area-reduced to it;
    // refused when the codestream has no such level. The picture is taken from the budget.
    static QImage read(QByteArrayView data, platform::PictureBudget& budget);

    // What the codestream's SIZ marker declares; valid false when it is missing or inconsistent.
    struct Header {
        bool valid = false;
        qint64 width = 0;
        qint64 height = 0;
        qint64 tiles = 0;
        qint64 components = 0;
        qint64 workingSamples = 0; // samples of the components we decode (4 bytes each in the library)
    };
    static Header header(QByteArrayView data);
};

} // namespace readers
