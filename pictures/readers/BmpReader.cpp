#include "pictures/readers/BmpReader.h"

#include "platform/ByteCursor.h"
#include "pictures/readers/RowReducer.h"
#include "platform/PictureLimits.h"

#include <array>
#include <bit>
#include <cstdint>
#include <memory>
#include <vector>

namespace readers {

namespace {

constexpr quint32 Uncompressed = 0;
constexpr quint32 Rle8 = 1;
constexpr quint32 Rle4 = 2;
constexpr quint32 BitFields = 3;
constexpr quint32 AlphaBitFields = 6;
constexpr quint32 FileHeaderSize = 14;
constexpr quint32 CoreHeaderSize = 12;
constexpr quint32 InfoHeaderSize = 40;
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

enum class Kind { None, Fields, Palette, Rgb24, RunLength };

struct Header {
    Kind kind = Kind::None;
    quint32 pixelOffset = 0;
    qint64 width = 0;
    qint64 height = 0; // negative: the rows run top-down
    int bits = 0;
    std::array<Field, 4> fields; // red, green, blue, alpha
    // The colour of each palette index; those past the file's table are black, as the
    // framework's reader shows them.
    std::array<QRgb, 256> colours;
};

Header headerOf(QByteArrayView data)
{
    Header h;
    if (!data.startsWith("BM"))
        return h;
    h.colours.fill(qRgb(0, 0, 0));
    int paletteEntry = 4; // bytes: 3 in the core header's table
    platform::ByteCursor in(data, QSysInfo::LittleEndian);
    in.seek(10);
    h.pixelOffset = in.u32();
    const quint32 headerSize = in.u32();
    quint32 compression = Uncompressed;
    quint32 coloursUsed = 0;
    if (headerSize == CoreHeaderSize) {
        h.width = in.u16();
        h.height = in.u16();
        in.skip(2); // planes
        h.bits = in.u16();
        paletteEntry = 3;
        // Its pixels are palette indexes or 24-bit colours, never bit-fields.
        if (h.bits != 1 && h.bits != 4 && h.bits != 8 && h.bits != 24)
            return h;
    } else if (headerSize >= InfoHeaderSize) {
        h.width = in.i32();
        h.height = in.i32();
        in.skip(2); // planes
        h.bits = in.u16();
        compression = in.u32();
        in.skip(12); // the pixels' size and resolution
        coloursUsed = in.u32();
    } else {
        return h;
    }
    if (!in.ok())
        return h;
    if (h.bits == 16 && compression == Uncompressed) {
        h.fields = {Field(0x7C00), Field(0x03E0), Field(0x001F), Field()};
        h.kind = Kind::Fields;
    } else if (h.bits == 32 && compression == Uncompressed) {
        // The fourth byte is reserved, but writers put alpha there: it counts where it is not
        // all zero, as browsers read it.
        h.fields = {Field(0x00FF0000), Field(0x0000FF00), Field(0x000000FF), Field(0xFF000000)};
        h.kind = Kind::Fields;
    } else if ((h.bits == 16 || h.bits == 32) && (compression == BitFields || compression == AlphaBitFields)) {
        // The masks follow the 40 bytes of the info header, inside the longer headers or after it.
        in.seek(FileHeaderSize + InfoHeaderSize);
        const quint32 red = in.u32(), green = in.u32(), blue = in.u32();
        const bool alphaMask = compression == AlphaBitFields || headerSize >= 56;
        const quint32 alpha = alphaMask ? in.u32() : 0;
        if (!in.ok())
            return h;
        h.fields = {Field(red), Field(green), Field(blue), Field(alpha)};
        h.kind = Kind::Fields;
    } else if (h.bits == 24 && compression == Uncompressed) {
        h.kind = Kind::Rgb24;
    } else if (((h.bits == 1 || h.bits == 4 || h.bits == 8) && compression == Uncompressed)
               || (h.bits == 8 && compression == Rle8) || (h.bits == 4 && compression == Rle4)) {
        // A table of as many colours as the header says, at most one a value of the pixels.
        const quint32 most = 1u << h.bits;
        const quint32 colours = coloursUsed == 0 || coloursUsed > most ? most : coloursUsed;
        in.seek(qint64(FileHeaderSize) + headerSize);
        const QByteArrayView table = in.sub(qint64(colours) * paletteEntry);
        if (!in.ok())
            return h;
        for (quint32 i = 0; i < colours; ++i) {
            const auto* c = reinterpret_cast<const uchar*>(table.data()) + i * paletteEntry;
            h.colours[i] = qRgb(c[2], c[1], c[0]);
        }
        h.kind = compression == Uncompressed ? Kind::Palette : Kind::RunLength;
    }
    return h;
}

// The colours of one row of the file, left to right.
void decodeRow(const Header& h, const uchar* in, QRgb* out, bool alpha)
{
    switch (h.kind) {
    case Kind::Fields: {
        const int bytes = h.bits / 8;
        for (qint64 x = 0; x < h.width; ++x, in += bytes) {
            const quint32 p = bytes == 2 ? quint32(in[0] | in[1] << 8)
                                         : quint32(in[0]) | quint32(in[1]) << 8 | quint32(in[2]) << 16 | quint32(in[3]) << 24;
            out[x] = qRgba(h.fields[0].at(p), h.fields[1].at(p), h.fields[2].at(p), alpha ? h.fields[3].at(p) : 255);
        }
        break;
    }
    case Kind::Rgb24:
        for (qint64 x = 0; x < h.width; ++x, in += 3)
            out[x] = qRgb(in[2], in[1], in[0]);
        break;
    case Kind::Palette: {
        const int perByte = 8 / h.bits;
        const uint mask = (1u << h.bits) - 1;
        for (qint64 x = 0; x < h.width; ++x) {
            const int shift = 8 - h.bits * int(x % perByte + 1);
            out[x] = h.colours[(uint(in[x / perByte]) >> shift) & mask];
        }
        break;
    }
    case Kind::None:
    case Kind::RunLength:
        break;
    }
}

// Whether any pixel's alpha field is not zero.
bool anyAlpha(const Header& h, const uchar* pixels, qint64 rowBytes, qint64 rows)
{
    const int bytes = h.bits / 8;
    for (qint64 row = 0; row < rows; ++row) {
        const uchar* in = pixels + row * rowBytes;
        for (qint64 x = 0; x < h.width; ++x, in += bytes) {
            const quint32 p = bytes == 2 ? quint32(in[0] | in[1] << 8)
                                         : quint32(in[0]) | quint32(in[1]) << 8 | quint32(in[2]) << 16 | quint32(in[3]) << 24;
            if (p & h.fields[3].mask)
                return true;
        }
    }
    return false;
}

// Run-length rows, reduced to `size`. They come from the bottom row up, and may skip pixels, which
// keep the first colour as the framework's reader leaves them: they are reduced in the file's
// order and the picture turned upright after.
QImage readRunLength(const Header& h, QByteArrayView data, QSize size, QDeadlineTimer deadline)
{
    const qint64 height = h.height < 0 ? -h.height : h.height;
    RowReducer reducer(QSize(int(h.width), int(height)), size, QImage::Format_RGB32);
    if (reducer.isNull())
        return {};
    std::vector<quint8> indexes(size_t(h.width), 0);
    std::vector<QRgb> line(size_t(h.width));
    qint64 row = 0, x = 0;
    bool late = false;
    const auto nextRow = [&] {
        late = late || (row % 256 == 0 && deadline.hasExpired());
        if (row < height && !late) {
            for (size_t i = 0; i < line.size(); ++i)
                line[i] = h.colours[indexes[i]];
            reducer.add(line.data());
        }
        ++row;
        x = 0;
        std::fill(indexes.begin(), indexes.end(), quint8(0));
    };
    const auto put = [&](uint index) {
        if (x < h.width)
            indexes[size_t(x)] = quint8(index);
        ++x;
    };
    const bool four = h.bits == 4;
    const auto* d = reinterpret_cast<const uchar*>(data.data());
    const qsizetype n = data.size();
    qsizetype at = h.pixelOffset;
    // Each pair is a run (a count, then the index or two alternating indexes) or, after a zero,
    // the row's end, the picture's end, a move, or that many indexes as they are.
    while (row < height && at + 2 <= n && !late) {
        const int count = d[at], value = d[at + 1];
        at += 2;
        if (count > 0) {
            for (int i = 0; i < count; ++i)
                put(four ? (i % 2 == 0 ? value >> 4 : value & 0x0F) : uint(value));
        } else if (value == 0) {
            nextRow();
        } else if (value == 1) {
            break;
        } else if (value == 2) {
            if (at + 2 > n)
                break;
            const qint64 right = x + d[at], down = d[at + 1];
            at += 2;
            for (qint64 i = 0; i < down && row < height; ++i)
                nextRow();
            x = right;
        } else {
            const qsizetype bytes = four ? (value + 1) / 2 : value;
            if (n - at < bytes)
                break;
            for (int i = 0; i < value; ++i)
                put(four ? (i % 2 == 0 ? d[at + i / 2] >> 4 : d[at + i / 2] & 0x0F) : uint(d[at + i]));
            // Padded to an even count of bytes.
            at += std::min(n - at, (bytes + 1) & ~qsizetype(1));
        }
    }
    while (row < height && !late)
        nextRow();
    if (late)
        return {};
    QImage image = reducer.take();
    if (h.height > 0)
        for (int top = 0, bottom = image.height() - 1; top < bottom; ++top, --bottom)
            std::swap_ranges(image.scanLine(top), image.scanLine(top) + image.bytesPerLine(), image.scanLine(bottom));
    return image;
}

void say(QString* reason, const QString& what)
{
    if (reason)
        *reason = what;
}

} // namespace

bool BmpReader::takes(QByteArrayView data, qint64 maxBytes)
{
    const Header h = headerOf(data);
    const qint64 height = h.height < 0 ? -h.height : h.height;
    return h.kind == Kind::Fields || (h.kind != Kind::None && !PictureLimits::fits(h.width, height, maxBytes));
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

QImage BmpReader::read(QByteArrayView data, qint64 maxBytes, QString* reason, QDeadlineTimer deadline)
{
    const Header h = headerOf(data);
    if (h.kind == Kind::None) {
        say(reason, QStringLiteral("not a bmp file that can be read"));
        return {};
    }
    const qint64 height = h.height < 0 ? -h.height : h.height;
    if (h.width <= 0 || height == 0) {
        say(reason, QStringLiteral("bad header"));
        return {};
    }
    // Beyond the limits the rows are averaged into the largest picture that fits as they are
    // read.
    const QSize size = PictureLimits::fitSize(h.width, height, maxBytes);
    const bool reduced = !PictureLimits::fits(h.width, height, maxBytes);
    if (size.isEmpty()
        || (reduced && (h.width > PictureLimits::MaxReducedSide || height > PictureLimits::MaxReducedSide))) {
        say(reason, QStringLiteral("limit exceeded: %1 x %2 pixels").arg(h.width).arg(height));
        return {};
    }
    if (h.kind == Kind::RunLength) {
        if (qint64(h.pixelOffset) > data.size()) {
            say(reason, QStringLiteral("truncated at byte %1").arg(data.size()));
            return {};
        }
        QImage image = readRunLength(h, data, size, deadline);
        if (image.isNull())
            say(reason, deadline.hasExpired() ? QStringLiteral("time limit exceeded") : QStringLiteral("limit exceeded"));
        return image;
    }
    const qint64 rowBytes = (h.width * h.bits + 31) / 32 * 4;
    // Divided rather than multiplied: rows times height can pass 64 bits.
    if (qint64(h.pixelOffset) > data.size() || height > (data.size() - qint64(h.pixelOffset)) / rowBytes) {
        say(reason, QStringLiteral("truncated at byte %1").arg(data.size()));
        return {};
    }
    const auto* pixels = reinterpret_cast<const uchar*>(data.data()) + h.pixelOffset;
    // Alpha that is zero everywhere is a writer that left it unset, not a clear picture.
    const bool alpha = h.kind == Kind::Fields && h.fields[3].max != 0 && anyAlpha(h, pixels, rowBytes, height);
    // Reduced, colours are averaged with their alpha premultiplied.
    const QImage::Format format = !alpha ? QImage::Format_RGB32
                                  : reduced ? QImage::Format_ARGB32_Premultiplied
                                            : QImage::Format_ARGB32;
    std::unique_ptr<RowReducer> reducer;
    QImage image;
    std::vector<QRgb> line;
    if (reduced) {
        reducer = std::make_unique<RowReducer>(QSize(int(h.width), int(height)), size, format);
        line.resize(size_t(h.width));
    } else {
        image = PictureLimits::allocateImage(h.width, height, format);
    }
    if (reduced ? reducer->isNull() : image.isNull()) {
        say(reason, QStringLiteral("limit exceeded"));
        return {};
    }
    // Top to bottom, wherever the file keeps the rows.
    for (qint64 row = 0; row < height; ++row) {
        if (row % 256 == 0 && deadline.hasExpired()) {
            say(reason, QStringLiteral("time limit exceeded"));
            return {};
        }
        const uchar* in = pixels + (h.height < 0 ? row : height - 1 - row) * rowBytes;
        QRgb* out = reduced ? line.data() : reinterpret_cast<QRgb*>(image.scanLine(int(row)));
        decodeRow(h, in, out, alpha);
        if (reduced) {
            if (alpha)
                for (QRgb& p : line)
                    p = qPremultiply(p);
            reducer->add(line.data());
        }
    }
    return reduced ? reducer->take() : image;
}

} // namespace readers
