#include "pictures/readers/GifReader.h"

#include "pictures/readers/RowReducer.h"
#include "platform/PictureLimits.h"

#include <algorithm>
#include <array>
#include <vector>

namespace readers {

namespace {

constexpr int MaxCodes = 4096; // LZW codes are at most 12 bits

// The bytes of a chain of sub-blocks (a length byte, that many bytes, ... a zero length), read
// where they lie.
class SubBlocks {
public:
    SubBlocks(QByteArrayView data, qsizetype at) : m_data(data), m_at(at) { }

    // The next byte, or -1 at the chain's end or the file's.
    int next()
    {
        while (m_left == 0) {
            if (m_ended || m_at >= m_data.size())
                return end();
            m_left = quint8(m_data[m_at++]);
            if (m_left == 0)
                return end();
        }
        if (m_at >= m_data.size())
            return end();
        --m_left;
        return quint8(m_data[m_at++]);
    }

private:
    int end()
    {
        m_ended = true;
        return -1;
    }

    QByteArrayView m_data;
    qsizetype m_at;
    int m_left = 0;
    bool m_ended = false;
};

// An LZW decoder of a GIF image's palette indexes. A value: a copy goes on from where it was.
class Lzw {
public:
    Lzw(SubBlocks source, int minimumSize)
        : m_source(source), m_minimum(minimumSize), m_clear(1 << minimumSize)
    {
        reset();
    }

    // Up to n indexes into out; fewer when the stream ends (its end code, its data, or a code
    // that is not in the table).
    int read(quint8* out, int n)
    {
        int done = 0;
        while (done < n) {
            if (m_depth > 0) {
                out[done++] = m_stack[size_t(--m_depth)];
                continue;
            }
            if (m_ended || !expand())
                break;
        }
        return done;
    }

private:
    void reset()
    {
        m_codeSize = m_minimum + 1;
        m_next = m_clear + 2;
        m_old = -1;
    }

    int code()
    {
        while (m_bitCount < m_codeSize) {
            const int byte = m_source.next();
            if (byte < 0)
                return -1;
            m_bits |= quint32(byte) << m_bitCount;
            m_bitCount += 8;
        }
        const int c = int(m_bits & ((1u << m_codeSize) - 1));
        m_bits >>= m_codeSize;
        m_bitCount -= m_codeSize;
        return c;
    }

    // Puts the string of the next code on the stack; false at the stream's end.
    bool expand()
    {
        for (;;) {
            const int c = code();
            if (c < 0 || c == m_clear + 1)
                return stop();
            if (c == m_clear) {
                reset();
                continue;
            }
            if (m_old < 0) {
                if (c > m_clear)
                    return stop();
                m_stack[size_t(m_depth++)] = quint8(c);
                m_first = quint8(c);
                m_old = c;
                return true;
            }
            if (c > m_next || (c == m_next && m_next >= MaxCodes))
                return stop();
            // A code not yet in the table is the previous string and its own first index.
            int walk = c;
            if (c == m_next) {
                m_stack[size_t(m_depth++)] = m_first;
                walk = m_old;
            }
            while (walk >= m_clear + 2) {
                m_stack[size_t(m_depth++)] = m_suffix[size_t(walk)];
                walk = m_prefix[size_t(walk)];
            }
            m_stack[size_t(m_depth++)] = quint8(walk);
            m_first = quint8(walk);
            if (m_next < MaxCodes) {
                m_prefix[size_t(m_next)] = quint16(m_old);
                m_suffix[size_t(m_next)] = m_first;
                ++m_next;
                if (m_next == (1 << m_codeSize) && m_codeSize < 12)
                    ++m_codeSize;
            }
            m_old = c;
            return true;
        }
    }

    bool stop()
    {
        m_ended = true;
        return false;
    }

    SubBlocks m_source;
    int m_minimum;
    int m_clear;
    int m_codeSize = 0;
    int m_next = 0;
    int m_old = -1;
    quint8 m_first = 0;
    quint32 m_bits = 0;
    int m_bitCount = 0;
    bool m_ended = false;
    std::array<quint16, MaxCodes> m_prefix {};
    std::array<quint8, MaxCodes> m_suffix {};
    // A string is at most one a table entry past the literals, and a code not yet in the table
    // one more.
    std::array<quint8, MaxCodes + 1> m_stack {};
    int m_depth = 0;
};

// The first image and what it is drawn on.
struct First {
    qint64 width = 0, height = 0; // the picture
    int left = 0, top = 0, frameWidth = 0, frameHeight = 0;
    bool interlaced = false;
    QByteArrayView colours; // the image's colour table, else the global one: RGB triples
    int transparent = -1;
    QRgb background = 0;
    int minimumCodeSize = 0;
    qsizetype data = 0; // where the image's sub-blocks begin
    QString error;
};

int u16At(QByteArrayView d, qsizetype at)
{
    return quint8(d[at]) | quint8(d[at + 1]) << 8;
}

First firstOf(QByteArrayView d)
{
    First f;
    const qsizetype n = d.size();
    const auto truncated = [&f, n] {
        f.error = QStringLiteral("truncated at byte %1").arg(n);
        return f;
    };
    if (n < 13 || !(d.first(6) == QByteArrayView("GIF87a") || d.first(6) == QByteArrayView("GIF89a"))) {
        f.error = QStringLiteral("not a gif file");
        return f;
    }
    qint64 screenWidth = u16At(d, 6), screenHeight = u16At(d, 8);
    const quint8 screenFlags = quint8(d[10]);
    const int backgroundIndex = quint8(d[11]);
    qsizetype at = 13;
    QByteArrayView global;
    if (screenFlags & 0x80) {
        const qsizetype bytes = 3 * (qsizetype(1) << ((screenFlags & 7) + 1));
        if (n - at < bytes)
            return truncated();
        global = d.sliced(at, bytes);
        at += bytes;
    }
    const auto skipSubBlocks = [&d, n](qsizetype& pos) {
        for (;;) {
            if (pos >= n)
                return false;
            const int length = quint8(d[pos++]);
            if (length == 0)
                return true;
            if (n - pos < length)
                return false;
            pos += length;
        }
    };
    for (;;) {
        if (at >= n)
            return truncated();
        const quint8 block = quint8(d[at++]);
        if (block == 0x21) {
            if (at >= n)
                return truncated();
            const quint8 label = quint8(d[at++]);
            // A graphic control: its flags, delay, then the transparent colour's index.
            if (label == 0xF9 && at + 5 <= n && quint8(d[at]) >= 4)
                f.transparent = (quint8(d[at + 1]) & 1) ? quint8(d[at + 4]) : -1;
            if (!skipSubBlocks(at))
                return truncated();
        } else if (block == 0x2C) {
            if (n - at < 9)
                return truncated();
            f.left = u16At(d, at);
            f.top = u16At(d, at + 2);
            f.frameWidth = u16At(d, at + 4);
            f.frameHeight = u16At(d, at + 6);
            const quint8 flags = quint8(d[at + 8]);
            at += 9;
            f.interlaced = flags & 0x40;
            f.colours = global;
            if (flags & 0x80) {
                const qsizetype bytes = 3 * (qsizetype(1) << ((flags & 7) + 1));
                if (n - at < bytes)
                    return truncated();
                f.colours = d.sliced(at, bytes);
                at += bytes;
            }
            if (at >= n)
                return truncated();
            f.minimumCodeSize = quint8(d[at++]);
            f.data = at;
            if (!skipSubBlocks(at))
                return truncated();
            break;
        } else {
            f.error = QStringLiteral("no picture");
            return f;
        }
    }
    if (f.minimumCodeSize < 1 || f.minimumCodeSize > 8) {
        f.error = QStringLiteral("bad code size %1").arg(f.minimumCodeSize);
        return f;
    }
    // A screen of no size is the image's extent.
    if (screenWidth == 0)
        screenWidth = qint64(f.left) + f.frameWidth;
    if (screenHeight == 0)
        screenHeight = qint64(f.top) + f.frameHeight;
    if (screenWidth == 0 || screenHeight == 0) {
        f.error = QStringLiteral("bad header");
        return f;
    }
    f.width = screenWidth;
    f.height = screenHeight;
    // What the image leaves uncovered: clear with a transparent colour, else the background
    // colour of the global table (white past its end, as a clear pixel shows without alpha).
    if (f.transparent < 0 && !global.isEmpty()) {
        const qsizetype c = qsizetype(backgroundIndex) * 3;
        f.background = c + 3 <= global.size() ? qRgb(quint8(global[c]), quint8(global[c + 1]), quint8(global[c + 2]))
                                               : qRgb(255, 255, 255);
    } else {
        f.background = f.transparent >= 0 ? 0 : qRgb(0, 0, 0);
    }
    return f;
}

// Where the image's rows begin in each pass of an interlaced image, and how far apart they lie.
constexpr std::array<int, 4> PassStart = {0, 4, 2, 1};
constexpr std::array<int, 4> PassStep = {8, 8, 4, 2};

int passOf(int row)
{
    return row % 8 == 0 ? 0 : row % 8 == 4 ? 1 : row % 4 == 2 ? 2 : 3;
}

} // namespace

bool GifReader::takes(QByteArrayView data, qint64 maxBytes)
{
    const First f = firstOf(data);
    return f.error.isEmpty() && !PictureLimits::fits(f.width, f.height, maxBytes);
}

QImage GifReader::read(QByteArrayView data, qint64 maxBytes, QString* reason, const platform::ReadDeadline& deadline)
{
    const auto refuse = [reason](const QString& why) {
        if (reason)
            *reason = why;
        return QImage();
    };
    const First f = firstOf(data);
    if (!f.error.isEmpty())
        return refuse(f.error);
    if (f.width > PictureLimits::MaxReducedSide || f.height > PictureLimits::MaxReducedSide)
        return refuse(QStringLiteral("limit exceeded: %1 x %2 pixels").arg(f.width).arg(f.height));
    const QSize size = PictureLimits::fitSize(f.width, f.height, maxBytes);
    if (size.isEmpty())
        return refuse(QStringLiteral("limit exceeded: %1 x %2 pixels").arg(f.width).arg(f.height));
    const bool clear = f.transparent >= 0;
    RowReducer reducer(QSize(int(f.width), int(f.height)), size,
                       clear ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    if (reducer.isNull())
        return refuse(QStringLiteral("limit exceeded"));

    // One decoder a pass: the first from the image's start, each next from where the one
    // before it ends.
    const Lzw start(SubBlocks(data, f.data), f.minimumCodeSize);
    std::vector<Lzw> passes(f.interlaced ? 4 : 1, start);
    std::vector<quint8> indexes(size_t(f.frameWidth) + 1);
    for (size_t p = 1; p < passes.size(); ++p) {
        passes[p] = passes[p - 1];
        for (int row = PassStart[p - 1]; row < f.frameHeight; row += PassStep[p - 1]) {
            if (row % 256 == 0 && deadline.hasExpired())
                return refuse(QStringLiteral("time limit exceeded"));
            passes[p].read(indexes.data(), f.frameWidth);
        }
    }

    const qsizetype entries = f.colours.size() / 3;
    const auto* table = reinterpret_cast<const uchar*>(f.colours.data());
    // A clear pixel, and one whose index is past the table, which shows white without alpha.
    const QRgb none = clear ? 0 : qRgb(255, 255, 255);
    std::vector<QRgb> line(size_t(f.width));
    // The rows above and below the image are the background alone, a run of them at once.
    const qint64 above = std::min<qint64>(f.top, f.height);
    const qint64 below = std::min<qint64>(f.height, qint64(f.top) + f.frameHeight);
    reducer.addUniform(f.background, above);
    for (qint64 y = above; y < below; ++y) {
        if ((y - above) % 256 == 0 && deadline.hasExpired())
            return refuse(QStringLiteral("time limit exceeded"));
        std::fill(line.begin(), line.end(), f.background);
        const qint64 row = y - f.top;
        Lzw& decoder = passes[f.interlaced ? size_t(passOf(int(row))) : 0];
        const int got = decoder.read(indexes.data(), f.frameWidth);
        const int shown = int(std::clamp<qint64>(f.width - f.left, 0, got));
        for (int x = 0; x < shown; ++x) {
            const int index = indexes[size_t(x)];
            if (index == f.transparent)
                continue;
            const uchar* c = table + qsizetype(index) * 3;
            line[size_t(f.left + x)] = index < entries ? qRgb(c[0], c[1], c[2]) : none;
        }
        reducer.add(line.data());
    }
    reducer.addUniform(f.background, f.height - below);
    return reducer.take();
}

} // namespace readers
