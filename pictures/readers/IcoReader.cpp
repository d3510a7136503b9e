#include "pictures/readers/IcoReader.h"

#include "platform/ByteCursor.h"
#include "platform/PictureBudget.h"
#include "platform/PictureLimits.h"
#include "platform/ResultPixels.h"

#include <QBuffer>
#include <QImageReader>

#include <algorithm>
#include <cstdlib>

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
    int width = 0; // as the directory says (0 there means 256)
    int height = 0;
};

// Directory: reserved 0, type (1 icon, 2 cursor), count; then per entry width, height,
// colours, reserved, planes/hot spot x, bit count/hot spot y, bytes, offset. Empty, with the
// reason when one is asked for, when the directory is damaged.
QList<Entry> readDirectory(QByteArrayView data, QString* reason = nullptr)
{
    const auto refuse = [reason](const QString& why) {
        if (reason)
            *reason = why;
        return QList<Entry>();
    };
    const QString truncated = QStringLiteral("truncated at byte %1").arg(data.size());
    ByteCursor in(data, QSysInfo::LittleEndian);
    const uint16_t reserved = in.u16();
    const uint16_t type = in.u16();
    const uint16_t count = in.u16();
    if (!in.ok() || reserved != 0 || (type != 1 && type != 2))
        return refuse(QStringLiteral("not an ico file"));
    if (count == 0)
        return refuse(QStringLiteral("no members"));
    if (qint64(count) * kDirectoryEntrySize > in.remaining())
        return refuse(truncated);
    QList<Entry> entries;
    for (int i = 0; i < count; ++i) {
        Entry e;
        const uint8_t w = in.u8();
        const uint8_t h = in.u8();
        e.width = w ? w : 256;
        e.height = h ? h : 256;
        in.skip(6);
        e.size = in.u32();
        e.offset = in.u32();
        if (!in.ok() || e.size == 0 || e.offset < kDirectoryHeaderSize)
            return refuse(QStringLiteral("bad directory"));
        if (e.offset > data.size() || e.size > data.size() - e.offset)
            return refuse(truncated);
        entries.append(e);
    }
    return entries;
}

// The size an entry declares for itself (a PNG's header, a bitmap's header with its mask's half
// taken off), else the directory's; what decoding it would allocate, asked before it is decoded.
QSize declaredSize(QByteArrayView entry, const Entry& e)
{
    if (entry.startsWith("\x89PNG"))
        return IconFamily::pngDeclaredSize(entry);
    ByteCursor bmp(entry, QSysInfo::LittleEndian);
    const uint32_t headerSize = bmp.u32();
    const int32_t w = bmp.i32();
    const int32_t h = bmp.i32();
    if (bmp.ok() && headerSize >= kBitmapInfoHeaderSize) {
        const qint64 rows = std::abs(qint64(h)) / 2;
        if (w <= 0 || w > PictureLimits::MaxSide || rows <= 0 || rows > PictureLimits::MaxSide)
            return {};
        // A writer that did not double the height still gets the directory's.
        return QSize(std::max(w, e.width), std::max(int(rows), e.height));
    }
    return QSize(e.width, e.height);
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

QList<QImage> IcoReader::read(QByteArrayView data, platform::PictureBudget& budget, const KeepPicture& keep)
{
    QList<QImage> images;
    members(data, budget, [&](IconMember&& m) {
        images.append(keep ? keep(std::move(m.picture)) : platform::ResultPixels::keep(std::move(m.picture)));
    });
    return images;
}

QList<IconMember> IcoReader::members(QByteArrayView data, platform::PictureBudget& budget)
{
    QList<IconMember> all;
    members(data, budget, [&all](IconMember&& m) { all.append(std::move(m)); });
    return all;
}

void IcoReader::members(QByteArrayView data, platform::PictureBudget& budget, const MemberSink& take)
{
    QString reason;
    const QList<Entry> entries = readDirectory(data, &reason);
    if (entries.isEmpty()) {
        budget.refuse(reason);
        return;
    }

    // Read where they lie: a copy would hold the file twice beside its pictures.
    QByteArray bytes = QByteArray::fromRawData(data.data(), data.size());
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "ico");
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const QByteArrayView entry = data.sliced(entries[i].offset, entries[i].size);
        ByteCursor header(entry, QSysInfo::LittleEndian);
        const bool isBmp = header.u32() == kBitmapInfoHeaderSize;
        header.skip(10);
        const uint16_t bitCount = header.u16();
        // Asked before decoding: a directory may name one large member thousands of times.
        const QSize declared = declaredSize(entry, entries[i]);
        if (declared.isEmpty()) {
            budget.refuse(QStringLiteral("bad size of member %1").arg(i + 1));
            continue;
        }
        if (budget.expired() || !budget.take(declared.width(), declared.height()))
            break;
        IconMember m;
        if (isBmp && bitCount == 24 && header.ok()) {
            m.picture = readBmp24(entry, &m.hasMask);
        } else if (reader.jumpToImage(int(i))) {
            m.picture = reader.read();
            m.hasMask = true;
        }
        // A PNG entry keeps its colours and alpha in 32 bits.
        m.depth = isBmp && header.ok() ? bitCount : 32;
        // A decoder that made more than the entry declared is not believed.
        if (m.picture.isNull())
            budget.refuse(QStringLiteral("cannot decode member %1").arg(i + 1));
        else if (qint64(m.picture.width()) * m.picture.height() > qint64(declared.width()) * declared.height())
            budget.refuse(QStringLiteral("bad size of member %1").arg(i + 1));
        else
            take(std::move(m));
    }
}

} // namespace readers
