#include "pictures/readers/PictPixMap.h"

#include "pictures/readers/PackBits.h"
#include "platform/PictureLimits.h"

#include <algorithm>
#include <vector>

namespace readers {

using platform::ByteCursor;

namespace {

QRect readBounds(ByteCursor& in)
{
    const int top = in.i16(), left = in.i16(), bottom = in.i16(), right = in.i16();
    return QRect(left, top, right - left, bottom - top);
}

} // namespace

bool PictPixMap::readHeader(ByteCursor& in, uint16_t rowBytes, bool direct)
{
    m_isPixMap = direct || (rowBytes & 0x8000);
    m_rowBytes = rowBytes & 0x3FFF;
    m_bounds = readBounds(in);
    if (m_isPixMap) {
        in.skip(2);
        m_packType = in.u16();
        in.skip(12);
        in.skip(2); // pixel type
        m_pixelSize = in.u16();
        m_cmpCount = in.u16();
        in.skip(14);
    }
    if (!in.ok() || !PictureLimits::fits(m_bounds.width(), m_bounds.height()))
        return false;
    const qint64 width = m_bounds.width();
    switch (m_pixelSize) {
    case 1: case 2: case 4: case 8:
        if (direct)
            return false;
        break;
    case 16:
        if (!direct)
            return false;
        break;
    case 32:
        if (!direct || m_cmpCount < 3 || m_cmpCount > 4)
            return false;
        break;
    default:
        return false;
    }
    // The stored row must hold the bounds' width (packing type 2 drops the pad byte).
    const qint64 needed = m_packType == 2 && m_pixelSize == 32 ? width * 3 : (width * m_pixelSize + 7) / 8;
    return m_packType == 2 || m_rowBytes >= needed;
}

// A device table (flag 0x8000) numbers its entries by position.
bool PictPixMap::readColourTable(ByteCursor& in)
{
    m_table.fill(qRgb(0, 0, 0));
    in.skip(4);
    const uint16_t flags = in.u16();
    const int count = int(in.u16()) + 1;
    if (!in.ok() || qint64(count) * 8 > in.remaining())
        return false;
    for (int i = 0; i < count; ++i) {
        const uint16_t value = in.u16();
        const int r = in.u16() >> 8, g = in.u16() >> 8, b = in.u16() >> 8;
        const int index = (flags & 0x8000) ? i : (value & 0xFF);
        if (index < 256)
            m_table[size_t(index)] = qRgb(r, g, b);
    }
    return in.ok();
}

QImage PictPixMap::readPixels(ByteCursor& in, bool packed, const QRect& keep, QRgb fg, QRgb bg) const
{
    const int width = m_bounds.width();
    const int height = m_bounds.height();
    int packType = m_packType;
    if (m_pixelSize == 32 && packType == 0)
        packType = 4;
    if (m_pixelSize == 16 && packType == 0)
        packType = 3;
    if (!packed || m_rowBytes < 8)
        packType = 1;
    if (m_pixelSize < 16 && packType != 1)
        packType = 0; // plain PackBits of bytes
    if ((packType == 2 && m_pixelSize != 32) || (packType == 3 && m_pixelSize != 16)
        || (packType == 4 && m_pixelSize != 32) || packType > 4)
        return {};

    qsizetype rowSize = m_rowBytes;
    if (packType == 2)
        rowSize = qsizetype(width) * 3;
    else if (packType == 4)
        rowSize = qsizetype(width) * m_cmpCount;
    else if (rowSize < (qsizetype(width) * m_pixelSize + 7) / 8)
        return {};
    // Every stored row takes at least one byte: refuse a claim the data cannot hold.
    if (rowSize <= 0)
        return {};
    if (((packType == 1 || packType == 2) && qint64(rowSize) * height > in.remaining()) || height > in.remaining()) {
        in.fail(); // the rows run past the data
        return {};
    }

    // `keep` in the pixmap's own coordinates, from its first row and column.
    const QRect part = keep.intersected(m_bounds).translated(-m_bounds.topLeft());
    QImage image;
    if (!part.isEmpty()) {
        image = PictureLimits::allocateImage(part.width(), part.height(), QImage::Format_RGB32);
        if (image.isNull())
            return {};
    } else {
        image = QImage(1, 1, QImage::Format_RGB32); // read only to get past the rows
    }
    std::vector<uint8_t> row(static_cast<size_t>(rowSize));
    for (int y = 0; y < height; ++y) {
        const bool wanted = y >= part.top() && y <= part.bottom() && !part.isEmpty();
        if (packType == 1 || packType == 2) {
            const QByteArrayView raw = in.sub(rowSize);
            if (!in.ok())
                return {};
            if (wanted)
                std::copy(raw.begin(), raw.end(), row.begin());
        } else {
            const qsizetype count = m_rowBytes > 250 ? in.u16() : in.u8();
            const QByteArrayView data = in.sub(count);
            // A row we do not keep is still checked: a damaged picture fails whole.
            if (!in.ok() || unpackBits(data, row, packType == 3 ? 2 : 1) < 0)
                return {};
        }
        if (wanted)
            convertRow(row.data(), packType, part, reinterpret_cast<QRgb*>(image.scanLine(y - part.top())), fg, bg);
    }
    return image;
}

// Converts the columns of `part` of one unpacked row into `line`.
void PictPixMap::convertRow(const uint8_t* r, int packType, const QRect& part, QRgb* line, QRgb fg, QRgb bg) const
{
    const int width = m_bounds.width();
    const int x0 = part.left(), x1 = part.left() + part.width();
    switch (m_pixelSize) {
    case 1: case 2: case 4: case 8: {
        const int bits = m_pixelSize;
        const int perByte = 8 / bits;
        const int mask = (1 << bits) - 1;
        for (int x = x0; x < x1; ++x) {
            const int shift = 8 - bits * (x % perByte + 1);
            const int index = (r[x / perByte] >> shift) & mask;
            // A plain bitmap draws its set bits in the foreground colour.
            line[x - x0] = m_isPixMap ? m_table[size_t(index)] : (index ? fg : bg);
        }
        break;
    }
    case 16:
        for (int x = x0; x < x1; ++x) {
            const unsigned v = (unsigned(r[2 * x]) << 8) | r[2 * x + 1];
            auto expand = [](unsigned c) { return int((c << 3) | (c >> 2)); };
            line[x - x0] = qRgb(expand((v >> 10) & 31), expand((v >> 5) & 31), expand(v & 31));
        }
        break;
    default:
        if (packType == 4) {
            // One plane per component: alpha (when four), red, green, blue.
            const uint8_t* red = r + qsizetype(m_cmpCount - 3) * width;
            for (int x = x0; x < x1; ++x)
                line[x - x0] = qRgb(red[x], red[width + x], red[2 * width + x]);
        } else if (packType == 2) {
            for (int x = x0; x < x1; ++x)
                line[x - x0] = qRgb(r[3 * x], r[3 * x + 1], r[3 * x + 2]);
        } else {
            for (int x = x0; x < x1; ++x)
                line[x - x0] = qRgb(r[4 * x + 1], r[4 * x + 2], r[4 * x + 3]);
        }
        break;
    }
}

} // namespace readers
