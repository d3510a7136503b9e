#include "pictures/readers/BmpReader.h"

#include "pictures/readers/RowReducer.h"
#include "platform/ByteCursor.h"
#include "platform/HandedFile.h"
#include "platform/PictureLimits.h"

#include <array>
#include <algorithm>
#include <bit>
#include <cstdint>
#include <memory>
#include <utility>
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
        // Fields of 8 bits are the common case, and a division a channel costs more than the rest.
        if (max == 255)
            return int(v);
        return int((v * 255 + max / 2) / max);
    }
};

// The file's bytes: in memory, or an open file read a piece at a time where they lie.
class Source {
public:
    explicit Source(QByteArrayView data) : m_data(data), m_size(data.size()) { }
    Source(const platform::HandedFile& file, qint64 size) : m_file(&file), m_size(size) { }

    qint64 size() const { return m_size; }
    // n bytes from offset: where they lie in memory, or read into `buffer`; null when the file
    // ends first.
    const uchar* at(qint64 offset, qint64 n, std::vector<uchar>& buffer) const
    {
        if (offset < 0 || n < 0 || offset > m_size || n > m_size - offset)
            return nullptr;
        if (!m_file)
            return reinterpret_cast<const uchar*>(m_data.data()) + offset;
        buffer.resize(size_t(n));
        if (m_file->read(offset, reinterpret_cast<char*>(buffer.data()), n) != n)
            return nullptr;
        return buffer.data();
    }

private:
    QByteArrayView m_data;
    const platform::HandedFile* m_file = nullptr;
    qint64 m_size = 0;
};

// The bytes of a source read forward a window at a time, for the run-length rows.
class Forward {
public:
    explicit Forward(const Source& source) : m_source(source) { }

    // n bytes (at most a window) from offset, offsets only growing; null past the file's end.
    const uchar* need(qint64 offset, qint64 n)
    {
        if (offset < m_start || offset + n > m_start + m_length) {
            constexpr qint64 Window = qint64(1) << 20;
            m_start = offset;
            m_length = std::min(Window, m_source.size() - offset);
            m_at = m_length >= n ? m_source.at(offset, m_length, m_buffer) : nullptr;
            if (!m_at)
                m_length = 0;
        }
        return m_at && n <= m_length - (offset - m_start) ? m_at + (offset - m_start) : nullptr;
    }

private:
    const Source& m_source;
    std::vector<uchar> m_buffer;
    const uchar* m_at = nullptr;
    qint64 m_start = 0;
    qint64 m_length = 0;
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

// Whether any pixel of a row has an alpha field that is not zero.
bool anyAlpha(const Header& h, const uchar* in)
{
    const int bytes = h.bits / 8;
    for (qint64 x = 0; x < h.width; ++x, in += bytes) {
        const quint32 p = bytes == 2 ? quint32(in[0] | in[1] << 8)
                                     : quint32(in[0]) | quint32(in[1]) << 8 | quint32(in[2]) << 16 | quint32(in[3]) << 24;
        if (p & h.fields[3].mask)
            return true;
    }
    return false;
}

// Run-length rows, reduced to `size`. They come from the bottom row up, and may skip pixels, which
// keep the first colour as the framework's reader leaves them: they are reduced in the file's
// order and the picture turned upright after.
QImage readRunLength(const Header& h, const Source& source, QSize size, const platform::ReadDeadline& deadline)
{
    const qint64 height = h.height < 0 ? -h.height : h.height;
    RowReducer reducer(QSize(int(h.width), int(height)), size, QImage::Format_RGB32);
    if (reducer.isNull())
        return {};
    std::vector<quint8> indexes(size_t(h.width), 0);
    std::vector<QRgb> line(size_t(h.width));
    qint64 row = 0, x = 0;
    bool late = false;
    bool touched = false; // whether the row has a pixel of its own
    // Rows that no run reached are of the first colour throughout: they are added a run at once.
    qint64 untouched = 0;
    const auto nextRow = [&] {
        late = late || (row % 256 == 0 && deadline.hasExpired());
        if (row < height && !late) {
            if (touched) {
                reducer.addUniform(h.colours[0], std::exchange(untouched, 0));
                for (size_t i = 0; i < line.size(); ++i)
                    line[i] = h.colours[indexes[i]];
                reducer.add(line.data());
            } else {
                ++untouched;
            }
        }
        ++row;
        x = 0;
        if (touched)
            std::fill(indexes.begin(), indexes.end(), quint8(0));
        touched = false;
    };
    const auto put = [&](uint index) {
        if (x < h.width) {
            indexes[size_t(x)] = quint8(index);
            touched = true;
        }
        ++x;
    };
    const bool four = h.bits == 4;
    Forward in(source);
    qint64 at = h.pixelOffset;
    // Each pair is a run (a count, then the index or two alternating indexes) or, after a zero,
    // the row's end, the picture's end, a move, or that many indexes as they are.
    while (row < height && !late) {
        const uchar* pair = in.need(at, 2);
        if (!pair)
            break;
        const int count = pair[0], value = pair[1];
        at += 2;
        if (count > 0) {
            for (int i = 0; i < count; ++i)
                put(four ? (i % 2 == 0 ? value >> 4 : value & 0x0F) : uint(value));
        } else if (value == 0) {
            nextRow();
        } else if (value == 1) {
            break;
        } else if (value == 2) {
            const uchar* move = in.need(at, 2);
            if (!move)
                break;
            const qint64 right = x + move[0], down = move[1];
            at += 2;
            for (qint64 i = 0; i < down && row < height; ++i)
                nextRow();
            x = right;
        } else {
            const qint64 bytes = four ? (value + 1) / 2 : value;
            const uchar* d = in.need(at, bytes);
            if (!d)
                break;
            for (int i = 0; i < value; ++i)
                put(four ? (i % 2 == 0 ? d[i / 2] >> 4 : d[i / 2] & 0x0F) : uint(d[i]));
            // Padded to an even count of bytes.
            at += std::min(source.size() - at, (bytes + 1) & ~qint64(1));
        }
    }
    // The rows after the picture's end, or after the data's, all at once.
    if (row < height && !late)
        nextRow();
    if (row < height && !late)
        untouched += height - row;
    reducer.addUniform(h.colours[0], untouched);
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

bool BmpReader::profileRange(QByteArrayView head, qint64* offset, qint64* size)
{
    if (!head.startsWith("BM"))
        return false;
    platform::ByteCursor in(head, QSysInfo::LittleEndian);
    in.seek(FileHeaderSize);
    const quint32 headerSize = in.u32();
    in.seek(FileHeaderSize + 56);
    const quint32 colourSpace = in.u32();
    in.seek(FileHeaderSize + 112);
    // Counted from the start of the info header.
    const quint32 at = in.u32();
    const quint32 length = in.u32();
    if (!in.ok() || headerSize < V5HeaderSize || colourSpace != ProfileEmbedded || length == 0)
        return false;
    *offset = qint64(FileHeaderSize) + at;
    *size = length;
    return true;
}

QByteArrayView BmpReader::embeddedProfile(QByteArrayView data)
{
    qint64 offset = 0, size = 0;
    if (!profileRange(data, &offset, &size) || offset > data.size() || size > data.size() - offset)
        return {};
    return data.sliced(offset, size);
}

namespace {

// The picture of the file whose first bytes are `head` (the header and colour table within).
QImage readFrom(const Source& source, QByteArrayView head, qint64 maxBytes, QString* reason, const platform::ReadDeadline& deadline)
{
    const Header h = headerOf(head);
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
        if (qint64(h.pixelOffset) > source.size()) {
            say(reason, QStringLiteral("truncated at byte %1").arg(source.size()));
            return {};
        }
        QImage image = readRunLength(h, source, size, deadline);
        if (image.isNull())
            say(reason, deadline.hasExpired() ? QStringLiteral("time limit exceeded") : QStringLiteral("limit exceeded"));
        return image;
    }
    const qint64 rowBytes = (h.width * h.bits + 31) / 32 * 4;
    // Divided rather than multiplied: rows times height can pass 64 bits.
    if (qint64(h.pixelOffset) > source.size() || height > (source.size() - qint64(h.pixelOffset)) / rowBytes) {
        say(reason, QStringLiteral("truncated at byte %1").arg(source.size()));
        return {};
    }
    // Rows come half a megabyte at a time (while they are in the cache), top to bottom, wherever
    // the file keeps them.
    const qint64 chunkRows = std::clamp<qint64>((qint64(512) << 10) / rowBytes, 1, 256);
    std::vector<uchar> buffer;
    // Alpha that is zero everywhere is a writer that left it unset, not a clear picture: the rows
    // are read opaque until one shows alpha, and then again from the top with it.
    const bool mayHaveAlpha = h.kind == Kind::Fields && h.fields[3].max != 0;
    for (bool alpha : {false, true}) {
        if (alpha && !mayHaveAlpha)
            break;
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
        bool shownAlpha = false;
        for (qint64 top = 0; top < height && !shownAlpha; top += chunkRows) {
            if (deadline.hasExpired()) {
                say(reason, QStringLiteral("time limit exceeded"));
                return {};
            }
            const qint64 rows = std::min(chunkRows, height - top);
            const qint64 first = h.height < 0 ? top : height - top - rows; // in the file's order
            const uchar* chunk = source.at(h.pixelOffset + first * rowBytes, rows * rowBytes, buffer);
            if (!chunk) {
                say(reason, QStringLiteral("truncated at byte %1").arg(source.size()));
                return {};
            }
            for (qint64 r = 0; r < rows; ++r) {
                const uchar* in = chunk + (h.height < 0 ? r : rows - 1 - r) * rowBytes;
                if (!alpha && mayHaveAlpha && anyAlpha(h, in)) {
                    shownAlpha = true;
                    break;
                }
                QRgb* out = reduced ? line.data() : reinterpret_cast<QRgb*>(image.scanLine(int(top + r)));
                decodeRow(h, in, out, alpha);
                if (reduced) {
                    if (alpha)
                        for (QRgb& p : line)
                            p = qPremultiply(p);
                    reducer->add(line.data());
                }
            }
        }
        if (!shownAlpha)
            return reduced ? reducer->take() : image;
    }
    return {};
}

} // namespace

QImage BmpReader::read(QByteArrayView data, qint64 maxBytes, QString* reason, const platform::ReadDeadline& deadline)
{
    return readFrom(Source(data), data, maxBytes, reason, deadline);
}

QImage BmpReader::read(const platform::HandedFile& file, qint64 size, qint64 maxBytes, QString* reason,
                       const platform::ReadDeadline& deadline)
{
    const QByteArray head = file.read(0, std::min(size, HeadBytes));
    return readFrom(Source(file, size), head, maxBytes, reason, deadline);
}

} // namespace readers
