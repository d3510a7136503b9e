#include "pictures/readers/Orientation.h"

#include "platform/ByteCursor.h"
#include "platform/PictureLimits.h"

#include <algorithm>

namespace readers {

namespace {

constexpr int AsStored = 1;
constexpr int FlippedLeftRight = 2;
constexpr int Turned180 = 3;
constexpr int FlippedUpDown = 4;
constexpr int Transposed = 5;
constexpr int TurnedRight = 6;
constexpr int Transversed = 7;
constexpr int TurnedLeft = 8;

constexpr quint16 OrientationTag = 274;
constexpr quint16 ShortType = 3;

} // namespace

QImage Orientation::applied(QImage stored, int orientation, QString& reason)
{
    if (orientation <= AsStored || orientation > TurnedLeft || stored.isNull() || stored.depth() != 32)
        return stored;
    const int w = stored.width(), h = stored.height();
    const bool swapped = orientation >= Transposed;
    QImage shown = PictureLimits::allocateImage(swapped ? h : w, swapped ? w : h, stored.format());
    if (shown.isNull()) {
        reason = QStringLiteral("limit exceeded");
        return {};
    }
    const int outW = shown.width(), outH = shown.height();
    const auto* source = reinterpret_cast<const uchar*>(stored.constBits());
    const qsizetype sourceStride = stored.bytesPerLine();
    const auto sourceRow = [source, sourceStride](int sy) {
        return reinterpret_cast<const QRgb*>(source + sourceStride * sy);
    };
    if (!swapped) {
        // Whole rows: copied, or copied backwards.
        const bool leftRight = orientation == FlippedLeftRight || orientation == Turned180;
        const bool upDown = orientation == FlippedUpDown || orientation == Turned180;
        for (int y = 0; y < outH; ++y) {
            const QRgb* from = sourceRow(upDown ? h - 1 - y : y);
            auto* to = reinterpret_cast<QRgb*>(shown.scanLine(y));
            if (leftRight)
                std::reverse_copy(from, from + w, to);
            else
                std::copy(from, from + w, to);
        }
        return shown;
    }
    // Rows become columns: copied a square block at a time, so that the rows read and the rows
    // written stay in the cache together instead of a column being read down the whole picture.
    constexpr int Block = 64;
    // Shown column x comes from stored row sy(x); shown row y from stored column sx(y).
    const bool rowsReversed = orientation == TurnedRight || orientation == Transversed;
    const bool columnsReversed = orientation == Transversed || orientation == TurnedLeft;
    const QRgb* rows[Block];
    for (int bx = 0; bx < outW; bx += Block) {
        const int bw = std::min(Block, outW - bx);
        for (int i = 0; i < bw; ++i)
            rows[i] = sourceRow(rowsReversed ? h - 1 - (bx + i) : bx + i);
        for (int y = 0; y < outH; ++y) {
            const int sx = columnsReversed ? w - 1 - y : y;
            QRgb* to = reinterpret_cast<QRgb*>(shown.scanLine(y)) + bx;
            for (int i = 0; i < bw; ++i)
                to[i] = rows[i][sx];
        }
    }
    return shown;
}

int Orientation::ofExif(QByteArrayView exif)
{
    static constexpr char signature[] = {'E', 'x', 'i', 'f', '\0', '\0'};
    if (!exif.startsWith(QByteArrayView(signature, sizeof signature)))
        return 0;
    // Offsets count from the TIFF header that follows the signature.
    const QByteArrayView tiff = exif.sliced(sizeof signature);
    QSysInfo::Endian order;
    if (tiff.startsWith("II"))
        order = QSysInfo::LittleEndian;
    else if (tiff.startsWith("MM"))
        order = QSysInfo::BigEndian;
    else
        return 0;
    platform::ByteCursor in(tiff, order);
    in.skip(2);
    if (in.u16() != 42)
        return 0;
    const quint32 first = in.u32();
    if (!in.ok() || !in.seek(first))
        return 0;
    const quint16 entries = in.u16();
    for (quint16 i = 0; i < entries && in.ok(); ++i) {
        const quint16 tag = in.u16();
        const quint16 type = in.u16();
        const quint32 count = in.u32();
        const quint16 value = in.u16();
        in.skip(2);
        if (!in.ok())
            return 0;
        if (tag != OrientationTag)
            continue;
        // One short, as the standard has it; anything else is no orientation we can trust.
        if (type != ShortType || count != 1 || value < AsStored || value > TurnedLeft)
            return 0;
        return value;
    }
    return 0;
}

} // namespace readers
