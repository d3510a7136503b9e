#include "pictures/readers/IcnsReader.h"

#include "pictures/readers/Jp2Reader.h"
#include "platform/ByteCursor.h"

#include <QBuffer>
#include <QHash>
#include <QImageReader>

namespace readers {

using platform::ByteCursor;

namespace {

constexpr uint32_t kIcns = 0x69636E73; // 'icns'
constexpr qsizetype kBlockHeaderSize = 8;
// Containers of icon variants ('tile', 'over', 'open', 'drop', 'odrp') hold blocks themselves.
const QList<QByteArray> kVariantContainers = { "tile", "over", "open", "drop", "odrp" };

QByteArray typeName(uint32_t type)
{
    QByteArray name(4, '\0');
    for (int i = 0; i < 4; ++i)
        name[i] = char((type >> (24 - 8 * i)) & 0xFF);
    return name;
}

// The payload of each block, by type name ("ic08", or "tile-ic08" inside a variant
// container). False when the blocks do not tile the file exactly.
bool scanBlocks(QByteArrayView data, const QByteArray& prefix, QHash<QByteArray, QByteArrayView>& blocks, int depth)
{
    ByteCursor in(data, QSysInfo::BigEndian);
    while (!in.atEnd()) {
        const uint32_t type = in.u32();
        const uint32_t length = in.u32();
        if (!in.ok() || length < kBlockHeaderSize || qint64(length) - kBlockHeaderSize > in.remaining())
            return false;
        const QByteArrayView payload = in.sub(length - kBlockHeaderSize);
        const QByteArray name = typeName(type);
        if (depth == 0 && kVariantContainers.contains(name)) {
            if (!scanBlocks(payload, name + '-', blocks, depth + 1))
                return false;
        } else if (!blocks.contains(prefix + name)) {
            blocks.insert(prefix + name, payload);
        }
    }
    return in.ok();
}

bool scanFile(QByteArrayView data, QHash<QByteArray, QByteArrayView>& blocks)
{
    ByteCursor in(data, QSysInfo::BigEndian);
    const uint32_t magic = in.u32();
    const uint32_t length = in.u32();
    if (!in.ok() || magic != kIcns || length < kBlockHeaderSize || qint64(length) > data.size())
        return false;
    return scanBlocks(data.sliced(kBlockHeaderSize, length - kBlockHeaderSize), {}, blocks, 0);
}

} // namespace

bool IcnsReader::canRead(QByteArrayView data)
{
    return data.startsWith("icns");
}

QList<QImage> IcnsReader::read(QByteArrayView data)
{
    QHash<QByteArray, QByteArrayView> blocks;
    if (!scanFile(data, blocks))
        return {};

    QByteArray bytes = data.toByteArray();
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "icns");
    QList<QImage> images;
    const int count = reader.imageCount();
    for (int i = 0; i < count; ++i) {
        if (!reader.jumpToImage(i))
            break;
        const auto payload = blocks.constFind(reader.subType());
        QImage image;
        if (payload != blocks.cend() && Jp2Reader::sniff(*payload) != Jp2Reader::Kind::None)
            image = Jp2Reader::read(*payload);
        else
            image = reader.read();
        if (!image.isNull())
            images.append(image);
    }
    return images;
}

} // namespace readers
