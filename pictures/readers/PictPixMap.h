#pragma once

#include "platform/ByteCursor.h"

#include <QImage>
#include <QRect>

#include <array>
#include <cstdint>

namespace readers {

// The pixels of a QuickDraw bit copy: a bitmap (1 bit, foreground on background) or a pixmap
// (indexed through its colour table, or direct 16 and 32 bits), packed or not. Only the part of
// the rows that will be seen is converted, so what is allocated follows the visible part and not
// what the header claims.
class PictPixMap {
public:
    // The header after rowBytes: bounds, then for a pixmap version, packing, resolution, pixel
    // layout. False when damaged or beyond what we read.
    bool readHeader(platform::ByteCursor& in, uint16_t rowBytes, bool direct);
    // Seed, flags, size - 1, then (value, red, green, blue) per entry.
    bool readColourTable(platform::ByteCursor& in);

    // Reads every row (to get past them) and converts those of `keep`, a part of the bounds.
    // A null image when the data is damaged; an empty `keep` reads without allocating.
    QImage readPixels(platform::ByteCursor& in, bool packed, const QRect& keep, QRgb fg, QRgb bg) const;

    QRect bounds() const { return m_bounds; }
    bool isPixMap() const { return m_isPixMap; }

private:
    void convertRow(const uint8_t* row, int packType, const QRect& keep, QRgb* line, QRgb fg, QRgb bg) const;

    QRect m_bounds;
    int m_rowBytes = 0;
    bool m_isPixMap = false;
    uint16_t m_packType = 0;
    uint16_t m_pixelSize = 1;
    uint16_t m_cmpCount = 1;
    std::array<QRgb, 256> m_table {};
};

} // namespace readers
