#include "pictures/readers/IcoReader.h"

#include "platform/ByteCursor.h"
#include "platform/PictureLimits.h"

#include <QBuffer>
#include <QImageReader>

namespace readers {

using platform::ByteCursor;

namespace {

constexpr int kDirectoryHeaderSize = 6;
constexpr int kDirectoryEntrySize = 16;
constexpr uint32_t kBitmapInfoHeaderSize = 40;
constexpr int kMaxIconSide = 1024;

struct Entry {
    uint32_t size = 0;
    uint32_t offset = 0;
};

// Directory: reserved 0, type (1 icon, 2 cursor), count; then per entry width, height,
// colours, reserved, planes/hot spot x, bit count/hot spot y, bytes, offset.
QList<Entry> readDirectory(QByteArrayView data)
{
    ByteCursor in(data, QSysInfo::LittleEndian);
    const uint16_t reserved = in.u16();
    const uint16_t type = in.u16();
    const uint16_t count = in.u16();
    if (!in.ok() || reserved != 0 || (type != 1 && type != 2) || count == 0
        || qint64(count) * kDirectoryEntrySize > in.remaining())
        return {};
    QList<Entry> entries;
    for (int i = 0; i < count; ++i) {
        in.skip(8);
        Entry e;
        e.size = in.u32();
        e.offset = in.u32();
        if (!in.ok() || e.size == 0 || e.offset < kDirectoryHeaderSize || e.offset > data.size()
            || e.size > data.size() - e.offset)
            return {};
        entries.append(e);
    }
    return entries;
}

} // namespace

bool IcoReader::canRead(QByteArrayView data)
{
    return !readDirectory(data).isEmpty();
}

QImage IcoReader::readBmp24(QByteArrayView entry, bool* hasMask)
{
    if (hasMask)
        *hasMask = false;
    ByteCursor in(entry, QSysInfo::LittleEndian);
    const uint32_t headerSize = in.u32();
    const int32_t width = in.i32();
    const int32_t doubledHeight = in.i32();
    in.skip(2);
    const uint16_t bitCount = in.u16();
    const uint32_t compression = in.u32();
    if (!in.ok() || headerSize < kBitmapInfoHeaderSize || bitCount != 24 || compression != 0 || width <= 0
        || width > kMaxIconSide || doubledHeight <= 0 || doubledHeight % 2 != 0
        || doubledHeight / 2 > kMaxIconSide || !in.seek(headerSize))
        return {};
    const int height = doubledHeight / 2;
    const qsizetype colourStride = ((qsizetype(width) * 24 + 31) / 32) * 4;
    const qsizetype maskStride = ((qsizetype(width) + 31) / 32) * 4;
    const QByteArrayView colours = in.sub(colourStride * height);
    // Some writers leave the mask out: then every pixel is opaque.
    const QByteArrayView mask = in.remaining() >= maskStride * height ? in.sub(maskStride * height) : QByteArrayView();
    if (!in.ok())
        return {};

    QImage image = PictureLimits::allocateImage(width, height, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return {};
    const auto* c = reinterpret_cast<const uint8_t*>(colours.data());
    const auto* m = reinterpret_cast<const uint8_t*>(mask.data());
    for (int y = 0; y < height; ++y) {
        const int stored = height - 1 - y; // rows are stored bottom-up
        const uint8_t* crow = c + stored * colourStride;
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const bool transparent = m && (m[stored * maskStride + (x >> 3)] & (0x80 >> (x & 7)));
            line[x] = transparent ? 0 : qRgb(crow[3 * x + 2], crow[3 * x + 1], crow[3 * x]);
        }
    }
    if (hasMask)
        *hasMask = m != nullptr;
    return image;
}

QList<QImage> IcoReader::read(QByteArrayView data)
{
    QList<QImage> images;
    for (const IconMember& m : members(data))
        images.append(m.picture);
    return images;
}

QList<IconMember> IcoReader::members(QByteArrayView data)
{
    const QList<Entry> entries = readDirectory(data);
    if (entries.isEmpty())
        return {};

    QByteArray bytes = data.toByteArray();
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "ico");
    QList<IconMember> members;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const QByteArrayView entry = data.sliced(entries[i].offset, entries[i].size);
        ByteCursor header(entry, QSysInfo::LittleEndian);
        const bool isBmp = header.u32() == kBitmapInfoHeaderSize;
        header.skip(10);
        const uint16_t bitCount = header.u16();
        IconMember m;
        if (isBmp && bitCount == 24 && header.ok()) {
            m.picture = readBmp24(entry, &m.hasMask);
        } else if (reader.jumpToImage(int(i))) {
            m.picture = reader.read();
            m.hasMask = true;
        }
        // A PNG entry keeps its colours and alpha in 32 bits.
        m.depth = isBmp && header.ok() ? bitCount : 32;
        if (!m.picture.isNull())
            members.append(m);
    }
    return members;
}

} // namespace readers
