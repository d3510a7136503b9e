#include "pictures/readers/IcnsReader.h"

#include "pictures/readers/Jp2Reader.h"
#include "pictures/readers/PackBits.h"
#include "platform/ByteCursor.h"
#include "platform/PictureBudget.h"
#include "platform/PictureLimits.h"
#include "platform/ResultPixels.h"

#include <QBuffer>
#include <QHash>
#include <QImageReader>

#include <utility>
#include <vector>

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

// The colour depth of a classic member and whether its mask is in the file: the group's 8-bit
// mask, else its 1-bit icon-and-mask (which a 1-bit member is itself). Depth 0 for a type that
// is no classic member of the thumbnail, huge, large or small group.
struct Classic {
    int depth = 0;
    bool hasMask = false;
    // The mask to apply here: an 8-bit mask block, or an icon-and-mask block whose second half is
    // the 1-bit mask.
    QByteArrayView mask;
    int maskBits = 0;
    int side = 0;
};

Classic classicMember(const QByteArray& type, const QHash<QByteArray, QByteArrayView>& blocks)
{
    struct Group {
        const char* colours[4]; // 32, 8, 4 and 1 bit
        const char* mask8;
        int side;
    };
    static const Group groups[] = {
        {{"it32", nullptr, nullptr, nullptr}, "t8mk", 128},
        {{"ih32", "ich8", "ich4", "ich#"}, "h8mk", 48},
        {{"il32", "icl8", "icl4", "ICN#"}, "l8mk", 32},
        {{"is32", "ics8", "ics4", "ics#"}, "s8mk", 16},
    };
    static constexpr int depths[] = {32, 8, 4, 1};
    for (const Group& g : groups) {
        for (int i = 0; i < 4; ++i) {
            if (!g.colours[i] || type != g.colours[i])
                continue;
            Classic c{depths[i], false, {}, 0, g.side};
            if (i == 3) {
                c.hasMask = true; // the block holds its own mask
                return c;
            }
            const auto mask8 = blocks.constFind(g.mask8);
            const auto mask1 = g.colours[3] ? blocks.constFind(g.colours[3]) : blocks.cend();
            if (mask8 != blocks.cend()) {
                c.hasMask = true;
                c.mask = *mask8;
                c.maskBits = 8;
            } else if (mask1 != blocks.cend()) {
                c.hasMask = true;
                c.mask = *mask1;
                c.maskBits = 1;
            }
            return c;
        }
    }
    return {};
}

// Takes a mask block as the picture's transparency: 8 bits, one byte a pixel (its alpha), or
// the second half of an icon-and-mask block, one bit a pixel (set opaque). The picture is kept
// as it is when the block is too short for it.
QImage withMask(const QImage& picture, QByteArrayView block, int bits, int side)
{
    const qsizetype pixels = qsizetype(side) * side;
    const qsizetype offset = bits == 1 ? pixels / 8 : 0;
    const qsizetype needed = bits == 1 ? 2 * pixels / 8 : pixels;
    if (picture.width() != side || picture.height() != side || block.size() < needed)
        return picture;
    QImage result = picture.convertToFormat(QImage::Format_ARGB32);
    const auto* mask = reinterpret_cast<const uint8_t*>(block.data()) + offset;
    for (int y = 0; y < side; ++y) {
        auto* line = reinterpret_cast<QRgb*>(result.scanLine(y));
        for (int x = 0; x < side; ++x) {
            const qsizetype at = qsizetype(y) * side + x;
            const uint alpha = bits == 1 ? ((mask[at >> 3] & (0x80 >> (at & 7))) ? 255u : 0u) : mask[at];
            line[x] = (line[x] & 0x00FFFFFFu) | (alpha << 24);
        }
    }
    return result.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// The 8-bit mask of a 24-bit member's group ("tile-s8mk" for "tile-is32"), as the member's own
// alpha; empty for another type.
QByteArray maskOfRgb(const QByteArray& type)
{
    static const QHash<QByteArray, QByteArray> masks = {
        {"is32", "s8mk"}, {"il32", "l8mk"}, {"ih32", "h8mk"}, {"it32", "t8mk"},
    };
    const QByteArray mask = masks.value(type.right(4));
    return mask.isEmpty() ? mask : type.chopped(4) + mask;
}

// The colours of a 24-bit member (is32, il32, ih32, it32), opaque: four bytes a pixel (the first
// unused, then red, green and blue) when the data are as long as that, else the red, the green
// and the blue channel one after the other, each packed by the family's runs. Only it32's packed
// data begin with four bytes of their own (zero as every writer puts them), which are skipped.
QImage rgbMember(const QByteArray& type, QByteArrayView data, int side)
{
    const qsizetype pixels = qsizetype(side) * side;
    QImage image(side, side, QImage::Format_RGB32);
    if (image.isNull())
        return {};
    if (data.size() == 4 * pixels) {
        const auto* in = reinterpret_cast<const uint8_t*>(data.data());
        for (int y = 0; y < side; ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < side; ++x, in += 4)
                line[x] = qRgb(in[1], in[2], in[3]);
        }
        return image;
    }
    if (type.endsWith("it32")) {
        if (data.size() < 4)
            return {};
        data = data.sliced(4);
    }
    std::vector<uint8_t> channels(size_t(pixels) * 3);
    for (int c = 0; c < 3; ++c) {
        const qsizetype used = unpackIconRuns(data, std::span(channels).subspan(size_t(c) * size_t(pixels), size_t(pixels)));
        if (used < 0)
            return {};
        data = data.sliced(used);
    }
    const uint8_t* red = channels.data();
    const uint8_t* green = red + pixels;
    const uint8_t* blue = green + pixels;
    for (int y = 0; y < side; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < side; ++x, ++red, ++green, ++blue)
            line[x] = qRgb(*red, *green, *blue);
    }
    return image;
}

// The side a member's type stands for; 0 for a type Qt does not decode by its type.
int sideOfType(const QByteArray& type)
{
    static const QHash<QByteArray, int> sides = {
        {"ics#", 16}, {"ics4", 16}, {"ics8", 16}, {"is32", 16}, {"icp4", 16}, {"ic04", 16},
        {"icm#", 16}, {"icm4", 16}, {"icm8", 16}, {"ICON", 32}, {"ICN#", 32}, {"icl4", 32},
        {"icl8", 32}, {"il32", 32}, {"icp5", 32}, {"ic05", 32}, {"ic11", 32}, {"ich#", 48},
        {"ich4", 48}, {"ich8", 48}, {"ih32", 48}, {"icp6", 64}, {"ic12", 64}, {"it32", 128},
        {"ic07", 128}, {"ic08", 256}, {"ic13", 256}, {"ic09", 512}, {"ic14", 512}, {"ic10", 1024},
    };
    return sides.value(type.right(4), 0);
}

// What decoding a member would allocate, from what it declares: a PNG's header, else its type.
QSize declaredSize(const QByteArray& type, QByteArrayView payload)
{
    if (payload.startsWith("\x89PNG"))
        return IconFamily::pngDeclaredSize(payload);
    // A type we do not know is taken as the largest there is.
    const int side = sideOfType(type);
    return side > 0 ? QSize(side, side) : QSize(1024, 1024);
}

// Why the file's blocks cannot be read; empty when they can.
QString scanFile(QByteArrayView data, QHash<QByteArray, QByteArrayView>& blocks)
{
    ByteCursor in(data, QSysInfo::BigEndian);
    const uint32_t magic = in.u32();
    const uint32_t length = in.u32();
    if (!in.ok() || magic != kIcns)
        return QStringLiteral("not an icns file");
    if (length < kBlockHeaderSize)
        return QStringLiteral("bad length");
    if (qint64(length) > data.size())
        return QStringLiteral("truncated at byte %1").arg(data.size());
    if (!scanBlocks(data.sliced(kBlockHeaderSize, length - kBlockHeaderSize), {}, blocks, 0))
        return QStringLiteral("bad block length");
    return {};
}

} // namespace

bool IcnsReader::canRead(QByteArrayView data)
{
    return data.startsWith("icns");
}

QList<QImage> IcnsReader::read(QByteArrayView data, platform::PictureBudget& budget, const KeepPicture& keep)
{
    QList<QImage> images;
    decode(data, false, budget, [&](IconMember&& m) {
        images.append(keep ? keep(std::move(m.picture)) : platform::ResultPixels::keep(std::move(m.picture)));
    });
    return images;
}

QList<IconMember> IcnsReader::members(QByteArrayView data, platform::PictureBudget& budget)
{
    QList<IconMember> all;
    members(data, budget, [&all](IconMember&& m) { all.append(std::move(m)); });
    return all;
}

void IcnsReader::members(QByteArrayView data, platform::PictureBudget& budget, const MemberSink& take)
{
    decode(data, true, budget, take);
}

void IcnsReader::decode(QByteArrayView data, bool familyMasks, platform::PictureBudget& budget, const MemberSink& take)
{
    QHash<QByteArray, QByteArrayView> blocks;
    if (const QString refusal = scanFile(data, blocks); !refusal.isEmpty()) {
        budget.refuse(refusal);
        return;
    }

    // Read where they lie: a copy would hold the file twice beside its pictures.
    QByteArray bytes = QByteArray::fromRawData(data.data(), data.size());
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "icns");
    const int count = reader.imageCount();
    if (count <= 0)
        budget.refuse(QStringLiteral("no members"));
    for (int i = 0; i < count; ++i) {
        if (!reader.jumpToImage(i))
            break;
        const QByteArray type = reader.subType();
        const auto payload = blocks.constFind(type);
        const bool jp2 = payload != blocks.cend() && Jp2Reader::sniff(*payload) != Jp2Reader::Kind::None;
        // Asked before decoding: thousands of large members may each compress to a few bytes.
        if (budget.expired() || budget.picturesLeft() == 0)
            break;
        QImage image;
        if (jp2) {
            image = Jp2Reader::read(*payload, budget);
        } else {
            const QSize declared = declaredSize(type, payload != blocks.cend() ? *payload : QByteArrayView());
            if (declared.isEmpty()) {
                budget.refuse(QStringLiteral("bad size of member %1").arg(QString::fromLatin1(type)));
                continue;
            }
            if (!budget.take(declared.width(), declared.height()))
                break;
            // The 24-bit members are ours: Qt's plugin takes a leading zero count byte (a
            // literal of one byte) for it32's four-byte header in every member.
            const QByteArray rgbMask = maskOfRgb(type);
            if (!rgbMask.isEmpty() && !(payload != blocks.cend() && payload->startsWith("\x89PNG"))) {
                if (payload != blocks.cend())
                    image = rgbMember(type, *payload, declared.width());
                // As Qt pairs them: the 8-bit mask of the same group and variant.
                const auto mask = blocks.constFind(rgbMask);
                if (!familyMasks && mask != blocks.cend())
                    image = withMask(image, *mask, 8, declared.width());
            } else {
                image = reader.read();
            }
            if (qint64(image.width()) * image.height() > qint64(declared.width()) * declared.height()) {
                budget.refuse(QStringLiteral("bad size of member %1").arg(QString::fromLatin1(type)));
                continue;
            }
        }
        if (image.isNull()) {
            budget.refuse(QStringLiteral("cannot decode member %1").arg(QString::fromLatin1(type)));
            continue;
        }
        const Classic classic = classicMember(type, blocks);
        if (familyMasks && !classic.mask.isEmpty())
            image = withMask(image, classic.mask, classic.maskBits, classic.side);
        // PNG, JPEG 2000 and ARGB members carry their alpha in their own bytes.
        const bool coded = jp2
            || (payload != blocks.cend() && (payload->startsWith("\x89PNG") || payload->startsWith("ARGB")));
        take({std::exchange(image, QImage()), coded ? 32 : classic.depth, coded || classic.hasMask});
    }
}

} // namespace readers
