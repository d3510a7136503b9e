#include "pictures/PictureIntegrity.h"

#include "platform/ByteCursor.h"

#include <cstring>

namespace PictureIntegrity {

namespace {

quint8 byteAt(QByteArrayView d, qsizetype i)
{
    return quint8(d[i]);
}

} // namespace

bool jpegIsComplete(QByteArrayView d)
{
    const qsizetype n = d.size();
    if (n < 4 || byteAt(d, 0) != 0xFF || byteAt(d, 1) != 0xD8)
        return false;
    qsizetype pos = 2;
    for (;;) {
        // Stray bytes before a marker are tolerated, as the decoder does.
        while (pos < n && byteAt(d, pos) != 0xFF)
            ++pos;
        while (pos < n && byteAt(d, pos) == 0xFF)
            ++pos;
        if (pos >= n)
            return false;
        const quint8 marker = byteAt(d, pos++);
        if (marker == 0xD9)
            return true;
        // Markers without a length: TEM and the restart markers.
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7) || marker == 0xD8 || marker == 0x00)
            continue;
        if (n - pos < 2)
            return false;
        const int length = (byteAt(d, pos) << 8) | byteAt(d, pos + 1);
        if (length < 2 || n - pos < length)
            return false;
        pos += length;
        if (marker != 0xDA)
            continue;
        // Entropy-coded data: runs until a 0xFF that is neither a stuffed zero nor a restart.
        for (;;) {
            const void* found = std::memchr(d.data() + pos, 0xFF, size_t(n - pos));
            if (!found)
                return false;
            const qsizetype ff = static_cast<const char*>(found) - d.data();
            if (ff + 1 >= n)
                return false;
            const quint8 next = byteAt(d, ff + 1);
            if (next == 0x00 || (next >= 0xD0 && next <= 0xD7) || next == 0xFF) {
                pos = ff + 1;
                continue;
            }
            pos = ff;
            break;
        }
    }
}

bool gifFirstImageIsComplete(QByteArrayView d)
{
    // Skips a chain of sub-blocks (a length byte, that many bytes, ... a zero length).
    const qsizetype n = d.size();
    auto skipSubBlocks = [&](qsizetype& pos) {
        for (;;) {
            if (pos >= n)
                return false;
            const int len = byteAt(d, pos++);
            if (len == 0)
                return true;
            if (n - pos < len)
                return false;
            pos += len;
        }
    };
    if (n < 13 || !(d.first(6) == QByteArrayView("GIF87a") || d.first(6) == QByteArrayView("GIF89a")))
        return false;
    qsizetype pos = 13;
    const quint8 screenFlags = byteAt(d, 10);
    if (screenFlags & 0x80)
        pos += 3 * (qsizetype(1) << ((screenFlags & 7) + 1));
    for (;;) {
        if (pos >= n)
            return false;
        const quint8 block = byteAt(d, pos++);
        if (block == 0x21) { // extension: label, then sub-blocks
            if (pos >= n)
                return false;
            ++pos;
            if (!skipSubBlocks(pos))
                return false;
        } else if (block == 0x2C) { // image: descriptor, colour table, code size, data
            if (n - pos < 9)
                return false;
            const quint8 imageFlags = byteAt(d, pos + 8);
            pos += 9;
            if (imageFlags & 0x80)
                pos += 3 * (qsizetype(1) << ((imageFlags & 7) + 1));
            if (pos >= n)
                return false;
            ++pos; // LZW minimum code size
            return skipSubBlocks(pos);
        } else {
            return false; // the trailer before any image, or garbage
        }
    }
}

bool bmpPixelsArePresent(QByteArrayView d)
{
    const qsizetype n = d.size();
    if (n < 26 || d[0] != 'B' || d[1] != 'M')
        return false;
    platform::ByteCursor in(d, QSysInfo::LittleEndian);
    in.seek(10);
    const quint32 pixelOffset = in.u32();
    const quint32 headerSize = in.u32();
    qint64 width = 0;
    qint64 height = 0;
    int bitCount = 0;
    quint32 compression = 0;
    // Both headers: width, height, planes, bit count; only the longer one has a compression.
    if (headerSize == 12) {
        width = in.u16();
        height = in.u16();
        in.skip(2);
        bitCount = in.u16();
    } else {
        width = in.i32();
        height = in.i32();
        in.skip(2);
        bitCount = in.u16();
        compression = in.u32();
    }
    if (!in.ok())
        return false;
    // Compressed rows (RLE, embedded JPEG or PNG) are left to the decoder.
    constexpr quint32 uncompressed = 0, bitFields = 3, alphaBitFields = 6;
    if (compression != uncompressed && compression != bitFields && compression != alphaBitFields)
        return true;
    if (width <= 0 || height == 0 || bitCount <= 0 || bitCount > 32)
        return false;
    if (height < 0)
        height = -height; // top-down rows
    const qint64 rowBytes = ((width * bitCount + 31) / 32) * 4;
    // Divided rather than multiplied: rows times height can pass 64 bits.
    if (qint64(pixelOffset) > qint64(n))
        return false;
    return height <= (qint64(n) - qint64(pixelOffset)) / rowBytes;
}

} // namespace PictureIntegrity
