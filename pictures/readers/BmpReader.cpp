#include "pictures/readers/BmpReader.h"

#include "platform/ByteCursor.h"
#include "platform/PictureLimits.h"

#include <array>
#include <bit>
#include <cstdint>

namespace readers {

namespace {

constexpr quint32 Uncompressed = 0;
constexpr quint32 BitFields = 3;
constexpr quint32 AlphaBitFields = 6;
constexpr quint32 FileHeaderSize = 14;
constexpr quint32 V5HeaderSize = 124;
constexpr quint32 ProfileEmbedded = 0x4D424544; // 'MBED'

// One field of a pixel: where it lies and its largest value.
struct Field {
    quint32 mask = 0;
    int shift = 0;
    quint32 max = 0;

    explicit Field(quint32 m = 0) : mask(m), shift(m ? std::countr_zero(m) : 0), max(m ? m >> shift : 0) { }

    int at(quint32 pixel) const
    {
        if (max == 0)
            return 0;
        const quint64 v = (pixel & mask) >> shift;
        return int((v * 255 + max / 2) / max);
    }
};

struct Header {
    quint32 pixelOffset = 0;
    qint64 width = 0;
    qint64 height = 0; // negative: the rows run top-down
    int bits = 0;
    std::array<Field, 4> fields; // red, green, blue, alpha
    bool ok = false;
};

Header headerOf(QByteArrayView data)
{
    Header h;
    if (!data.startsWith("BM"))
        return h;
    platform::ByteCursor in(data, QSysInfo::LittleEndian);
    in.seek(10);
    h.pixelOffset = in.u32();
    const quint32 headerSize = in.u32();
    // The info header and its longer versions; the core header of 12 bytes has no bit-fields.
    if (headerSize < 40)
        return h;
    h.width = in.i32();
    h.height = in.i32();
    in.skip(2); // planes
    h.bits = in.u16();
    const quint32 compression = in.u32();
    if (!in.ok())
        return h;
    if (h.bits == 16 && compression == Uncompressed) {
        h.fields = {Field(0x7C00), Field(0x03E0), Field(0x001F), Field()};
    } else if (h.bits == 32 && compression == Uncompressed) {
        // The fourth byte is reserved, but writers put alpha there: it counts where it is not
        // all zero, as browsers read it.
        h.fields = {Field(0x00FF0000), Field(0x0000FF00), Field(0x000000FF), Field(0xFF000000)};
    } else if ((h.bits == 16 || h.bits == 32) && (compression == BitFields || compression == AlphaBitFields)) {
        // The masks follow the 40 bytes of the info header, inside the longer headers or after it.
        in.seek(14 + 40);
        const quint32 red = in.u32(), green = in.u32(), blue = in.u32();
        const bool alphaMask = compression == AlphaBitFields || headerSize >= 56;
        const quint32 alpha = alphaMask ? in.u32() : 0;
        if (!in.ok())
            return h;
        h.fields = {Field(red), Field(green), Field(blue), Field(alpha)};
    } else {
        return h;
    }
    h.ok = true;
    return h;
}

void say(QString* reason, const QString& what)
{
    if (reason)
        *reason = what;
}

} // namespace

bool BmpReader::takes(QByteArrayView data)
{
    return headerOf(data).ok;
}

QByteArrayView BmpReader::embeddedProfile(QByteArrayView data)
{
    if (!data.startsWith("BM"))
        return {};
    platform::ByteCursor in(data, QSysInfo::LittleEndian);
    in.seek(FileHeaderSize);
    const quint32 headerSize = in.u32();
    in.seek(FileHeaderSize + 56);
    const quint32 colourSpace = in.u32();
    in.seek(FileHeaderSize + 112);
    // Counted from the start of the info header.
    const quint32 offset = in.u32();
    const quint32 size = in.u32();
    if (!in.ok() || headerSize < V5HeaderSize || colourSpace != ProfileEmbedded || size == 0
        || !in.seek(qint64(FileHeaderSize) + offset))
        return {};
    const QByteArrayView profile = in.sub(size);
    return in.ok() ? profile : QByteArrayView();
}

QImage BmpReader::read(QByteArrayView data, qint64 maxBytes, QString* reason)
{
    const Header h = headerOf(data);
    if (!h.ok) {
        say(reason, QStringLiteral("not a bmp file with bit-fields"));
        return {};
    }
    const qint64 height = h.height < 0 ? -h.height : h.height;
    if (h.width <= 0 || height == 0) {
        say(reason, QStringLiteral("bad header"));
        return {};
    }
    if (!PictureLimits::fits(h.width, height, maxBytes)) {
        say(reason, QStringLiteral("limit exceeded"));
        return {};
    }
    const qint64 rowBytes = (h.width * h.bits + 31) / 32 * 4;
    // Divided rather than multiplied: rows times height can pass 64 bits.
    if (qint64(h.pixelOffset) > data.size() || height > (data.size() - qint64(h.pixelOffset)) / rowBytes) {
        say(reason, QStringLiteral("truncated at byte %1").arg(data.size()));
        return {};
    }
    const bool alpha = h.fields[3].max != 0;
    QImage image = PictureLimits::allocateImage(h.width, height, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (image.isNull()) {
        say(reason, QStringLiteral("limit exceeded"));
        return {};
    }
    const auto* pixels = reinterpret_cast<const uchar*>(data.data()) + h.pixelOffset;
    const int bytes = h.bits / 8;
    bool seen = false; // an alpha that is not zero
    for (qint64 row = 0; row < height; ++row) {
        const uchar* in = pixels + row * rowBytes;
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(int(h.height < 0 ? row : height - 1 - row)));
        for (qint64 x = 0; x < h.width; ++x, in += bytes) {
            const quint32 p = bytes == 2 ? quint32(in[0] | in[1] << 8)
                                         : quint32(in[0]) | quint32(in[1]) << 8 | quint32(in[2]) << 16 | quint32(in[3]) << 24;
            const int a = alpha ? h.fields[3].at(p) : 255;
            seen = seen || a != 0;
            out[x] = qRgba(h.fields[0].at(p), h.fields[1].at(p), h.fields[2].at(p), a);
        }
    }
    // Alpha that is zero everywhere is a writer that left it unset, not a clear picture.
    if (alpha && !seen) {
        for (int y = 0; y < image.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x)
                line[x] |= 0xFF000000u;
        }
        image.reinterpretAsFormat(QImage::Format_RGB32);
    }
    return image;
}

} // namespace readers
