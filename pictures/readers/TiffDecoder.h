#pragma once

#include "platform/PictureLimits.h"
#include "platform/ReadDeadline.h"

#include <QByteArrayView>
#include <QImage>
#include <QList>

namespace platform {
class HandedFile;
}

namespace readers {

// Decodes the pages of a TIFF with libtiff's RGBA interface, which reads what libtiff reads
// (fax groups 3 and 4, LZW, JPEG, Deflate, PackBits; bilevel to 16 bits; grey, palette, RGB,
// CMYK, YCbCr), extra alpha samples included, each page's ICC profile applied (sRGB out). CMYK
// with a profile or with alpha (8 or 16 bits, in any layout) and CIE L*a*b* are read as stored
// and converted by LittleCMS; grey and RGB of other unsigned samples up to 32 bits through the
// scanline interface, scaled to 8 bits. Every page is shown as its Orientation says (5 to 8 swap
// its width and height). The pages are the directories that are pictures of their own:
// reduced-resolution copies and transparency masks are left out, unless the file holds nothing
// else (then its first directory is its page). A page beyond one picture's limits is reduced to
// the largest that fits as its lines are decoded. Pages come in file order as
// ARGB32_Premultiplied when they have alpha, else RGB32. Reading stops at the first page that
// cannot be read, at maxPages, or at the first page that would take the pages beyond totalBytes
// at 4 bytes a pixel; nothing is allocated for that page.
// `reason`, when given, says why reading stopped before maxPages (the library's first message
// when it gave up); a page read reduced stops at the deadline ("time limit exceeded").
// Each reading comes from the file's bytes in memory, or from the first `size` bytes of an open
// file, which libtiff reads where it needs them: the file is never held whole beside its pages.
class TiffDecoder {
public:
    static QList<QImage> read(QByteArrayView data, qint64 totalBytes = PictureLimits::MaxTotalBytes,
                              int maxPages = int(PictureLimits::MaxTotalBytes / PictureLimits::MinShareBytes),
                              QString* reason = nullptr, const platform::ReadDeadline& deadline = platform::ReadDeadline());
    static QList<QImage> read(const platform::HandedFile& file, qint64 size, qint64 totalBytes, int maxPages,
                              QString* reason = nullptr, const platform::ReadDeadline& deadline = platform::ReadDeadline());
    // The number of pages, at most maxPages; 0 when the file is no TIFF libtiff opens.
    static int pageCount(QByteArrayView data, int maxPages);
    static int pageCount(const platform::HandedFile& file, qint64 size, int maxPages);
    // The page at index (from 0) alone, within maxBytes; a null picture and why when it cannot
    // be read.
    static QImage readPage(QByteArrayView data, int index, qint64 maxBytes, QString* reason = nullptr,
                           const platform::ReadDeadline& deadline = platform::ReadDeadline());
    static QImage readPage(const platform::HandedFile& file, qint64 size, int index, qint64 maxBytes,
                           QString* reason = nullptr, const platform::ReadDeadline& deadline = platform::ReadDeadline());
};

} // namespace readers
