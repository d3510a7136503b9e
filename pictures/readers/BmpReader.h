#pragma once

#include "platform/ReadDeadline.h"

#include <QByteArrayView>
#include <QImage>
#include <QString>

namespace platform {
class HandedFile;
}

namespace readers {

// Reads the BMPs whose pixels are bit-fields: 16 bits a pixel (the 5-5-5 default, or masks) and
// 32 bits (8-8-8 with the fourth byte as alpha, or masks). Each field is scaled to the full range
// (v × 255 / its largest value): the framework's reader shifts fields of fewer than 8 bits up
// without filling the low bits, so that white comes out 248, 252, 248. Alpha comes as ARGB32 when
// the header has an alpha mask or the pixels are 32-bit without masks, unless every pixel's alpha
// is zero; else the picture is RGB32. The other BMPs are left to the framework's reader, but for
// those beyond the limits, which it refuses: 1-, 4-, 8- and 24-bit pixels, run-length encoded or
// not, are read here, reduced.
class BmpReader {
public:
    // True when the file is a BMP whose pixels are bit-fields or of 32 bits, or one whose picture
    // is beyond the limits and maxBytes.
    static bool takes(QByteArrayView data, qint64 maxBytes);
    // The picture, within maxBytes at 4 bytes a pixel; beyond that, reduced to the largest size
    // that fits (PictureLimits::fitSize) as the rows are read, alpha then premultiplied. A null
    // picture and why when it cannot be read, or when the deadline passes first (run-length rows
    // of a small file may declare four gigapixels).
    static QImage read(QByteArrayView data, qint64 maxBytes, QString* reason = nullptr,
                       const platform::ReadDeadline& deadline = platform::ReadDeadline());
    // The same from the first `size` bytes of an open file, its rows read a few megabytes at a
    // time where they lie: a large file is never held whole beside its picture.
    static QImage read(const platform::HandedFile& file, qint64 size, qint64 maxBytes, QString* reason = nullptr,
                       const platform::ReadDeadline& deadline = platform::ReadDeadline());
    // The first bytes of a file, within which lie the headers and colour table that `takes` and
    // `read` look at.
    static constexpr qint64 HeadBytes = 64 * 1024;
    // The colour profile a V5 header embeds (PROFILE_EMBEDDED), which lies in the file after the
    // header; empty when there is none, when it lies beyond the file, and when the header only
    // names a profile's file (PROFILE_LINKED), which is never opened.
    static QByteArrayView embeddedProfile(QByteArrayView data);
    // Where that profile lies in the file (its offset and size), whether or not the file holds
    // it; false when the header embeds none.
    static bool profileRange(QByteArrayView head, qint64* offset, qint64* size);
};

} // namespace readers
