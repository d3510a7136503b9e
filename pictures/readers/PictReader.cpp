#include "pictures/readers/PictReader.h"

#include "pictures/readers/PackBits.h"
#include "platform/ByteCursor.h"
#include "platform/PictureLimits.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QRegion>

#include <algorithm>
#include <array>
#include <set>
#include <utility>
#include <vector>

namespace readers {

using platform::ByteCursor;

namespace {

constexpr qsizetype kFileHeaderSize = 512;
// A region of more rectangles than this is drawn as its bounding box.
constexpr qsizetype kMaxRegionRects = 20000;

// Opcodes we act on (the same numbers in version 1, where they take one byte).
enum Op : uint16_t {
    OpNop = 0x0000,
    OpClip = 0x0001,
    OpBkPat = 0x0002,
    OpPnSize = 0x0007,
    OpPnPat = 0x0009,
    OpFillPat = 0x000A,
    OpOvSize = 0x000B,
    OpFgColor = 0x000E,
    OpBkColor = 0x000F,
    OpVersion = 0x0011,
    OpBkPixPat = 0x0012,
    OpPnPixPat = 0x0013,
    OpFillPixPat = 0x0014,
    OpRGBFgCol = 0x001A,
    OpRGBBkCol = 0x001B,
    OpLine = 0x0020,
    OpLineFrom = 0x0021,
    OpShortLine = 0x0022,
    OpShortLineFrom = 0x0023,
    OpLongText = 0x0028,
    OpDHText = 0x0029,
    OpDVText = 0x002A,
    OpDHDVText = 0x002B,
    OpBitsRect = 0x0090,
    OpBitsRgn = 0x0091,
    OpPackBitsRect = 0x0098,
    OpPackBitsRgn = 0x0099,
    OpDirectBitsRect = 0x009A,
    OpDirectBitsRgn = 0x009B,
    OpShortComment = 0x00A0,
    OpLongComment = 0x00A1,
    OpEndPic = 0x00FF,
    OpHeader = 0x0C00,
    OpCompressedQuickTime = 0x8200,
};

// The five verbs of each shape family (frameRect, paintRect, eraseRect, invertRect, fillRect…).
enum class Verb { Frame, Paint, Erase, Invert, Fill };

struct Rect {
    int top = 0, left = 0, bottom = 0, right = 0;
    int width() const { return right - left; }
    int height() const { return bottom - top; }
    QRectF toRectF() const { return QRectF(left, top, right - left, bottom - top); }
};

Rect readRect(ByteCursor& in)
{
    Rect r;
    r.top = in.i16();
    r.left = in.i16();
    r.bottom = in.i16();
    r.right = in.i16();
    return r;
}

QPoint readPoint(ByteCursor& in)
{
    const int v = in.i16();
    const int h = in.i16();
    return QPoint(h, v);
}

QRgb readRgb(ByteCursor& in)
{
    const int r = in.u16() >> 8;
    const int g = in.u16() >> 8;
    const int b = in.u16() >> 8;
    return qRgb(r, g, b);
}

// The eight colours of the original QuickDraw, given as plane codes.
QRgb oldStyleColour(uint32_t code, QRgb fallback)
{
    switch (code) {
    case 33: return qRgb(0, 0, 0);
    case 30: return qRgb(255, 255, 255);
    case 205: return qRgb(221, 8, 6);
    case 341: return qRgb(0, 128, 17);
    case 409: return qRgb(0, 0, 212);
    case 273: return qRgb(2, 171, 234);
    case 137: return qRgb(242, 8, 132);
    case 69: return qRgb(252, 243, 5);
    default: return fallback;
    }
}

// A drawing pattern: 8 x 8 bits drawn in the foreground (1) and background (0) colours of
// the moment, or a colour pattern with colours of its own.
struct Pattern {
    std::array<uint8_t, 8> bits { 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF };
    QImage texture;     // colour pattern
    QRgb colour = 0;    // dither pattern: one RGB colour
    bool hasColour = false;

    static Pattern blank()
    {
        Pattern p;
        p.bits.fill(0);
        return p;
    }

    QBrush brush(QRgb fg, QRgb bg) const
    {
        if (!texture.isNull())
            return QBrush(texture);
        if (hasColour)
            return QBrush(QColor(colour));
        if (std::all_of(bits.begin(), bits.end(), [](uint8_t b) { return b == 0xFF; }))
            return QBrush(QColor(fg));
        if (std::all_of(bits.begin(), bits.end(), [](uint8_t b) { return b == 0; }))
            return QBrush(QColor(bg));
        QImage tile(8, 8, QImage::Format_RGB32);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                tile.setPixel(x, y, (bits[size_t(y)] & (0x80 >> x)) ? fg : bg);
        return QBrush(tile);
    }
};

// Where the picture starts: right at the beginning or after the 512-byte file header.
// A picture opens with its size, its frame, then the version opcode (0x11 0x01 for version 1,
// 0x0011 0x02FF for version 2).
qsizetype findPicture(QByteArrayView data, int* version)
{
    for (qsizetype start : { qsizetype(0), kFileHeaderSize }) {
        if (data.size() < start + 14)
            continue;
        const auto* p = reinterpret_cast<const uint8_t*>(data.data()) + start + 10;
        if (p[0] == 0x11 && p[1] == 0x01) {
            *version = 1;
            return start;
        }
        if (p[0] == 0x00 && p[1] == 0x11 && p[2] == 0x02 && p[3] == 0xFF) {
            *version = 2;
            return start;
        }
    }
    return -1;
}

// Reads a QuickDraw region: its size, bounding box, then rows of inversion points.
// `rects` receives its rectangles; false when the region is damaged.
bool readRegion(ByteCursor& in, Rect* box, QRegion* region)
{
    const uint16_t size = in.u16();
    *box = readRect(in);
    if (!in.ok() || size < 10)
        return false;
    ByteCursor points(in.sub(size - 10), QSysInfo::BigEndian);
    if (!in.ok())
        return false;
    if (size == 10) {
        if (region)
            *region = QRegion(box->toRectF().toRect());
        return true;
    }
    // Each listed row toggles the given columns on or off from that row down.
    std::set<int> toggles;
    QList<QRect> rects;
    bool tooMany = false;
    int previousRow = 0;
    bool first = true;
    while (true) {
        const int y = points.i16();
        if (!points.ok())
            return false;
        if (y == 0x7FFF)
            break;
        if (!first && y < previousRow)
            return false;
        if (!first && !tooMany) {
            for (auto it = toggles.begin(); it != toggles.end();) {
                const int x0 = *it++;
                if (it == toggles.end())
                    break;
                const int x1 = *it++;
                if (y > previousRow)
                    rects.append(QRect(x0, previousRow, x1 - x0, y - previousRow));
            }
            tooMany = rects.size() > kMaxRegionRects;
        }
        while (true) {
            const int x = points.i16();
            if (!points.ok())
                return false;
            if (x == 0x7FFF)
                break;
            if (!toggles.erase(x))
                toggles.insert(x);
        }
        previousRow = y;
        first = false;
    }
    if (region) {
        if (tooMany) {
            *region = QRegion(box->toRectF().toRect());
        } else {
            QRegion r;
            r.setRects(rects.constData(), int(rects.size()));
            *region = r;
        }
    }
    return true;
}

// How a bitmap or pixmap stores its pixels.
struct PixMapInfo {
    int rowBytes = 0;
    Rect bounds;
    bool isPixMap = false;
    uint16_t packType = 0;
    uint16_t pixelSize = 1;
    uint16_t cmpCount = 1;
};

class Interpreter {
public:
    Interpreter(QByteArrayView data, qsizetype start, int version)
        : m_in(data, QSysInfo::BigEndian), m_version(version)
    {
        m_in.seek(start);
    }

    QImage run();

private:
    bool setUpCanvas(const Rect& frame, const Rect& source);
    bool step(uint16_t op);
    bool skipData(uint16_t op);
    bool charge(double area);

    void readPattern(Pattern* pattern);
    bool readPixPat(Pattern* pattern);
    bool readColourTable(std::array<QRgb, 256>& table);
    bool readPixMapHeader(PixMapInfo& pm, bool direct);
    QImage readPixels(const PixMapInfo& pm, bool packed, const std::array<QRgb, 256>& table);
    bool bitsOp(uint16_t op);
    bool quickTimeOp();

    void shape(Verb verb, const QPainterPath& filled, const QPainterPath& outline);
    bool rectOp(uint16_t op);
    bool polyOp(uint16_t op);
    bool regionOp(uint16_t op);
    void penLine(QPoint from, QPoint to);
    QBrush verbBrush(Verb verb) const;

    ByteCursor m_in;
    int m_version = 1;
    QImage m_canvas;
    QPainter m_painter;
    qint64 m_budget = 0;

    QSize m_pen { 1, 1 };
    QPoint m_penAt;
    QSize m_ovalSize;
    QRgb m_fg = qRgb(0, 0, 0);
    QRgb m_bg = qRgb(255, 255, 255);
    Pattern m_penPattern;
    Pattern m_fillPattern;
    Pattern m_bkPattern = Pattern::blank();
    std::array<Rect, 4> m_lastShape {}; // rect, rounded rect, oval, arc
    std::array<int, 2> m_lastAngles {};
    QPolygonF m_lastPoly;
    QRegion m_lastRegion;
    bool m_ended = false;
    bool m_skipPlaceholder = false;
};

bool Interpreter::setUpCanvas(const Rect& frame, const Rect& source)
{
    if (!m_canvas.isNull())
        return true;
    if (frame.width() <= 0 || frame.height() <= 0 || source.width() <= 0 || source.height() <= 0)
        return false;
    m_canvas = PictureLimits::allocateImage(frame.width(), frame.height(), QImage::Format_RGB32);
    if (m_canvas.isNull())
        return false;
    m_canvas.fill(Qt::white);
    // Drawing is costly on a huge canvas: a hostile file repeating a big fill must not hang us.
    m_budget = 32 * qint64(m_canvas.width()) * m_canvas.height() + 64 * 1024 * 1024;
    m_painter.begin(&m_canvas);
    m_painter.setRenderHint(QPainter::Antialiasing, false);
    m_painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    m_painter.setPen(Qt::NoPen);
    // Picture coordinates (those of the source rectangle) onto the canvas.
    QTransform t;
    t.scale(double(frame.width()) / source.width(), double(frame.height()) / source.height());
    t.translate(-source.left, -source.top);
    m_painter.setTransform(t);
    return true;
}

bool Interpreter::charge(double area)
{
    const QRectF mapped = m_painter.transform().mapRect(QRectF(0, 0, 1, 1));
    const double cost = std::abs(area) * mapped.width() * mapped.height();
    if (!(cost < double(m_budget))) {
        m_in.fail(); // the whole picture fails, never half of it
        return false;
    }
    m_budget -= qint64(cost) + 1;
    return true;
}

QImage Interpreter::run()
{
    m_in.u16(); // picture size: meaningless beyond 32 KB
    const Rect frame = readRect(m_in);
    Rect source = frame;
    if (m_version == 1) {
        m_in.skip(2); // 0x11 0x01
    } else {
        m_in.skip(4); // 0x0011 0x02FF
        // The extended header gives the rectangle that opcodes' coordinates refer to.
        if (m_in.peek(2) == QByteArrayView("\x0C\x00", 2)) {
            m_in.skip(2);
            const int16_t kind = m_in.i16();
            m_in.skip(2);
            if (kind == -2) {
                m_in.skip(8); // resolution
                source = readRect(m_in);
                m_in.skip(4);
            } else {
                m_in.skip(20);
            }
        }
    }
    if (!m_in.ok() || !setUpCanvas(frame, source))
        return {};

    while (!m_ended) {
        if (m_version == 2 && (m_in.pos() & 1))
            m_in.skip(1);
        const uint16_t op = m_version == 2 ? m_in.u16() : m_in.u8();
        if (!m_in.ok() || !step(op) || !m_in.ok()) {
            m_painter.end();
            return {};
        }
    }
    m_painter.end();
    return m_canvas;
}

bool Interpreter::skipData(uint16_t op)
{
    if (op <= 0x00FF) {
        switch (op) {
        case 0x0000: case 0x0017: case 0x0018: case 0x0019: case 0x001C: case 0x001E:
            return true;
        case 0x0004:
            return m_in.skip(1);
        case 0x0003: case 0x0005: case 0x0008: case 0x000D: case 0x0015: case 0x0016: case OpShortComment:
            return m_in.skip(2);
        case 0x0006: case 0x000C:
            return m_in.skip(4);
        case 0x0010:
            return m_in.skip(8);
        case 0x001D: case 0x001F:
            return m_in.skip(6);
        case OpLongComment:
            m_in.skip(2);
            return m_in.skip(m_in.u16());
        default:
            break;
        }
        if ((op >= 0x0024 && op <= 0x0027) || (op >= 0x002C && op <= 0x002F) || (op >= 0x0092 && op <= 0x0097)
            || (op >= 0x009C && op <= 0x009F) || (op >= 0x00A2 && op <= 0x00AF))
            return m_in.skip(m_in.u16());
        if (op >= 0x00B0 && op <= 0x00CF)
            return true;
        if (op >= 0x00D0 && op <= 0x00FE)
            return m_in.skip(m_in.u32());
        return false;
    }
    if (op <= 0x7FFF)
        return m_in.skip(2 * (op >> 8));
    if (op <= 0x80FF)
        return true;
    return m_in.skip(m_in.u32());
}

bool Interpreter::step(uint16_t op)
{
    switch (op) {
    case OpEndPic:
        m_ended = true;
        return true;
    case OpClip: {
        Rect box;
        return readRegion(m_in, &box, nullptr);
    }
    case OpVersion:
        return m_in.skip(m_version == 2 ? 2 : 1);
    case OpBkPat:
        readPattern(&m_bkPattern);
        return true;
    case OpPnPat:
        readPattern(&m_penPattern);
        return true;
    case OpFillPat:
        readPattern(&m_fillPattern);
        return true;
    case OpBkPixPat:
        return readPixPat(&m_bkPattern);
    case OpPnPixPat:
        return readPixPat(&m_penPattern);
    case OpFillPixPat:
        return readPixPat(&m_fillPattern);
    case OpPnSize: {
        const QPoint p = readPoint(m_in);
        m_pen = QSize(std::max(0, p.x()), std::max(0, p.y()));
        return true;
    }
    case OpOvSize: {
        const QPoint p = readPoint(m_in);
        m_ovalSize = QSize(p.x(), p.y());
        return true;
    }
    case OpFgColor:
        m_fg = oldStyleColour(m_in.u32(), m_fg);
        return true;
    case OpBkColor:
        m_bg = oldStyleColour(m_in.u32(), m_bg);
        return true;
    case OpRGBFgCol:
        m_fg = readRgb(m_in);
        return true;
    case OpRGBBkCol:
        m_bg = readRgb(m_in);
        return true;
    case OpLine: {
        const QPoint from = readPoint(m_in);
        const QPoint to = readPoint(m_in);
        penLine(from, to);
        return true;
    }
    case OpLineFrom:
        penLine(m_penAt, readPoint(m_in));
        return true;
    case OpShortLine: {
        const QPoint from = readPoint(m_in);
        const int dh = int8_t(m_in.u8());
        const int dv = int8_t(m_in.u8());
        penLine(from, from + QPoint(dh, dv));
        return true;
    }
    case OpShortLineFrom: {
        const int dh = int8_t(m_in.u8());
        const int dv = int8_t(m_in.u8());
        penLine(m_penAt, m_penAt + QPoint(dh, dv));
        return true;
    }
    case OpLongText:
        m_in.skip(4);
        return m_in.skip(m_in.u8());
    case OpDHText:
    case OpDVText:
        m_in.skip(1);
        return m_in.skip(m_in.u8());
    case OpDHDVText:
        m_in.skip(2);
        return m_in.skip(m_in.u8());
    case OpBitsRect:
    case OpBitsRgn:
    case OpPackBitsRect:
    case OpPackBitsRgn:
    case OpDirectBitsRect:
    case OpDirectBitsRgn:
        return bitsOp(op);
    case OpCompressedQuickTime:
        return quickTimeOp();
    default:
        break;
    }
    if (m_version == 1 && op > 0xFF)
        return false;
    if (op >= 0x0030 && op <= 0x006F)
        return rectOp(op);
    if (op >= 0x0070 && op <= 0x007F)
        return polyOp(op);
    if (op >= 0x0080 && op <= 0x008F)
        return regionOp(op);
    return skipData(op);
}

void Interpreter::readPattern(Pattern* pattern)
{
    *pattern = Pattern();
    for (uint8_t& b : pattern->bits)
        b = m_in.u8();
}

// A pixel pattern: its type, the one-bit fallback, then an RGB colour (dither pattern) or a
// whole pixmap (colour pattern), which is read to get past it.
bool Interpreter::readPixPat(Pattern* pattern)
{
    const uint16_t type = m_in.u16();
    readPattern(pattern);
    if (type == 2) {
        pattern->colour = readRgb(m_in);
        pattern->hasColour = true;
        return true;
    }
    if (type != 1)
        return type == 0;
    PixMapInfo pm;
    pm.rowBytes = m_in.u16();
    pm.isPixMap = true;
    if (!readPixMapHeader(pm, false))
        return false;
    std::array<QRgb, 256> table {};
    if (!readColourTable(table))
        return false;
    const QImage tile = readPixels(pm, true, table);
    if (tile.isNull())
        return false;
    // A small tile is drawn as it is; a big one (never seen in practice) falls back on the bits.
    if (tile.width() <= 64 && tile.height() <= 64)
        pattern->texture = tile;
    return true;
}

// Colour table: seed, flags, size - 1, then (value, red, green, blue) per entry. A device table
// (flag 0x8000) numbers its entries by position.
bool Interpreter::readColourTable(std::array<QRgb, 256>& table)
{
    table.fill(qRgb(0, 0, 0));
    m_in.skip(4);
    const uint16_t flags = m_in.u16();
    const int count = int(m_in.u16()) + 1;
    if (!m_in.ok() || qint64(count) * 8 > m_in.remaining())
        return false;
    for (int i = 0; i < count; ++i) {
        const uint16_t value = m_in.u16();
        const QRgb rgb = readRgb(m_in);
        const int index = (flags & 0x8000) ? i : (value & 0xFF);
        if (index < 256)
            table[size_t(index)] = rgb;
    }
    return m_in.ok();
}

// After rowBytes: bounds, then for a pixmap version, packing, resolution, pixel layout and
// three reserved longs.
bool Interpreter::readPixMapHeader(PixMapInfo& pm, bool direct)
{
    pm.isPixMap = direct || (pm.rowBytes & 0x8000);
    pm.rowBytes &= 0x3FFF;
    pm.bounds = readRect(m_in);
    if (pm.isPixMap) {
        m_in.skip(2);
        pm.packType = m_in.u16();
        m_in.skip(12);
        m_in.skip(2); // pixel type
        pm.pixelSize = m_in.u16();
        pm.cmpCount = m_in.u16();
        m_in.skip(14);
    }
    if (!m_in.ok() || !PictureLimits::fits(pm.bounds.width(), pm.bounds.height()))
        return false;
    const qint64 width = pm.bounds.width();
    switch (pm.pixelSize) {
    case 1: case 2: case 4: case 8:
        if (direct)
            return false;
        break;
    case 16:
        if (!direct)
            return false;
        break;
    case 32:
        if (!direct || pm.cmpCount < 3 || pm.cmpCount > 4)
            return false;
        break;
    default:
        return false;
    }
    // The stored row must hold the bounds' width (packing type 2 drops the pad byte).
    const qint64 needed = pm.packType == 2 && pm.pixelSize == 32 ? width * 3 : (width * pm.pixelSize + 7) / 8;
    return pm.packType == 2 || pm.rowBytes >= needed;
}

QImage Interpreter::readPixels(const PixMapInfo& pm, bool packed, const std::array<QRgb, 256>& table)
{
    const int width = pm.bounds.width();
    const int height = pm.bounds.height();
    int packType = pm.packType;
    if (pm.pixelSize == 32 && packType == 0)
        packType = 4;
    if (pm.pixelSize == 16 && packType == 0)
        packType = 3;
    if (!packed || pm.rowBytes < 8)
        packType = 1;
    if (pm.pixelSize < 16 && packType != 1)
        packType = 0; // plain PackBits of bytes
    if ((packType == 2 && pm.pixelSize != 32) || (packType == 3 && pm.pixelSize != 16)
        || (packType == 4 && pm.pixelSize != 32) || packType > 4)
        return {};

    qsizetype rowSize = pm.rowBytes;
    if (packType == 2)
        rowSize = qsizetype(width) * 3;
    else if (packType == 4)
        rowSize = qsizetype(width) * pm.cmpCount;
    else if (rowSize < (qsizetype(width) * pm.pixelSize + 7) / 8)
        return {};
    // Every stored row takes at least one byte: refuse a claim the data cannot hold.
    if (rowSize <= 0 || ((packType == 1 || packType == 2) && qint64(rowSize) * height > m_in.remaining()) || height > m_in.remaining())
        return {};

    QImage image = PictureLimits::allocateImage(width, height, QImage::Format_RGB32);
    if (image.isNull())
        return {};
    std::vector<uint8_t> row(static_cast<size_t>(rowSize));
    for (int y = 0; y < height; ++y) {
        if (packType == 1 || packType == 2) {
            const QByteArrayView raw = m_in.sub(rowSize);
            if (!m_in.ok())
                return {};
            std::copy(raw.begin(), raw.end(), row.begin());
        } else {
            const qsizetype count = pm.rowBytes > 250 ? m_in.u16() : m_in.u8();
            const QByteArrayView data = m_in.sub(count);
            if (!m_in.ok() || unpackBits(data, row, packType == 3 ? 2 : 1) < 0)
                return {};
        }
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        const uint8_t* r = row.data();
        switch (pm.pixelSize) {
        case 1: case 2: case 4: case 8: {
            const int bits = pm.pixelSize;
            const int perByte = 8 / bits;
            const int mask = (1 << bits) - 1;
            for (int x = 0; x < width; ++x) {
                const int shift = 8 - bits * (x % perByte + 1);
                const int index = (r[x / perByte] >> shift) & mask;
                // A plain bitmap draws its set bits in the foreground colour.
                line[x] = pm.isPixMap ? table[size_t(index)] : (index ? m_fg : m_bg);
            }
            break;
        }
        case 16:
            for (int x = 0; x < width; ++x) {
                const unsigned v = (unsigned(r[2 * x]) << 8) | r[2 * x + 1];
                auto expand = [](unsigned c) { return int((c << 3) | (c >> 2)); };
                line[x] = qRgb(expand((v >> 10) & 31), expand((v >> 5) & 31), expand(v & 31));
            }
            break;
        default:
            if (packType == 4) {
                // One plane per component: alpha (when four), red, green, blue.
                const uint8_t* red = r + qsizetype(pm.cmpCount - 3) * width;
                for (int x = 0; x < width; ++x)
                    line[x] = qRgb(red[x], red[width + x], red[2 * width + x]);
            } else if (packType == 2) {
                for (int x = 0; x < width; ++x)
                    line[x] = qRgb(r[3 * x], r[3 * x + 1], r[3 * x + 2]);
            } else {
                for (int x = 0; x < width; ++x)
                    line[x] = qRgb(r[4 * x + 1], r[4 * x + 2], r[4 * x + 3]);
            }
            break;
        }
    }
    return image;
}

// BitsRect, PackBitsRect, DirectBitsRect and their region-masked forms.
bool Interpreter::bitsOp(uint16_t op)
{
    const bool direct = op == OpDirectBitsRect || op == OpDirectBitsRgn;
    const bool masked = op == OpBitsRgn || op == OpPackBitsRgn || op == OpDirectBitsRgn;
    const bool packed = op != OpBitsRect && op != OpBitsRgn;
    if (direct)
        m_in.skip(4); // base address
    PixMapInfo pm;
    pm.rowBytes = m_in.u16();
    if (!readPixMapHeader(pm, direct))
        return false;
    std::array<QRgb, 256> table {};
    if (pm.isPixMap && !direct && !readColourTable(table))
        return false;
    const Rect src = readRect(m_in);
    const Rect dst = readRect(m_in);
    m_in.skip(2); // transfer mode
    QRegion clip;
    if (masked) {
        Rect box;
        if (!readRegion(m_in, &box, &clip))
            return false;
    }
    if (!m_in.ok())
        return false;
    const QImage pixels = readPixels(pm, packed, table);
    if (pixels.isNull())
        return false;
    if (std::exchange(m_skipPlaceholder, false))
        return true;
    if (!charge(double(dst.width()) * dst.height()))
        return false;
    if (dst.width() <= 0 || dst.height() <= 0 || src.width() <= 0 || src.height() <= 0)
        return true;
    const QRectF from = src.toRectF().translated(-pm.bounds.left, -pm.bounds.top);
    if (masked)
        m_painter.setClipRegion(clip);
    const QRectF onCanvas = m_painter.transform().mapRect(dst.toRectF());
    const QRect target = onCanvas.toRect();
    if (target.width() < from.width() && target.height() < from.height() && !target.isEmpty()) {
        // A high-resolution picture shown at its frame size: average the pixels down rather
        // than sample them, so thin lines and text stay legible.
        const QImage part = pixels.copy(from.toRect());
        const QImage smaller = part.scaled(target.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        const QTransform world = m_painter.transform();
        m_painter.resetTransform();
        m_painter.drawImage(target.topLeft(), smaller);
        m_painter.setTransform(world);
    } else {
        m_painter.drawImage(dst.toRectF(), pixels, from);
    }
    if (masked)
        m_painter.setClipping(false);
    return true;
}

// Uncompressed QuickTime pixels ('raw '): rows of 24-bit RGB or 32-bit ARGB.
QImage rawQuickTimeImage(QByteArrayView data, int width, int height, int depth)
{
    if ((depth != 24 && depth != 32) || width <= 0 || height <= 0)
        return {};
    const qsizetype pixelBytes = depth / 8;
    const qsizetype rowBytes = data.size() / height;
    if (rowBytes < qsizetype(width) * pixelBytes)
        return {};
    QImage image = PictureLimits::allocateImage(width, height, QImage::Format_RGB32);
    if (image.isNull())
        return {};
    const auto* p = reinterpret_cast<const uint8_t*>(data.data());
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = p + y * rowBytes + (pixelBytes - 3);
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x)
            line[x] = qRgb(row[x * pixelBytes], row[x * pixelBytes + 1], row[x * pixelBytes + 2]);
    }
    return image;
}

// A QuickTime-compressed image: its placement, then an image description and the data, which
// Qt decodes when it knows the format (JPEG above all). Such pictures follow each image with
// a placeholder bitmap for readers without QuickTime; once the image is drawn, it is skipped.
bool Interpreter::quickTimeOp()
{
    const uint32_t length = m_in.u32();
    ByteCursor qt(m_in.sub(length), QSysInfo::BigEndian);
    if (!m_in.ok())
        return false;
    qt.skip(2); // version
    std::array<double, 9> matrix {};
    for (double& m : matrix)
        m = qt.i32() / 65536.0;
    const uint32_t matteSize = qt.u32();
    qt.skip(8 + 2); // matte rectangle, mode
    const Rect src = readRect(qt);
    qt.skip(4); // accuracy
    const uint32_t maskSize = qt.u32();
    qt.skip(matteSize);
    qt.skip(maskSize);
    // Image description: size, codec, reserved, version, vendor, quality, width, height,
    // resolution, data size, frame count, name, depth, colour table id.
    const qsizetype descriptionStart = qt.pos();
    const uint32_t descriptionSize = qt.u32();
    const uint32_t codec = qt.u32();
    qt.skip(24);
    const int width = qt.u16();
    const int height = qt.u16();
    qt.skip(8);
    const uint32_t dataSize = qt.u32();
    qt.skip(2 + 32);
    const int depth = qt.u16();
    if (!qt.ok() || descriptionSize < 86 || !qt.seek(descriptionStart + qsizetype(descriptionSize)))
        return true; // a placement we cannot follow: the placeholder will be drawn instead
    const QByteArrayView encoded = qt.sub(std::min<qint64>(dataSize, qt.remaining()));
    QImage image;
    if (codec == 0x72617720) // 'raw '
        image = rawQuickTimeImage(encoded, width, height, depth);
    else
        image.loadFromData(encoded);
    if (image.isNull())
        return true;
    const QRectF from = src.width() > 0 && src.height() > 0 ? src.toRectF() : QRectF(image.rect());
    const QTransform place(matrix[0], matrix[1], matrix[3], matrix[4], matrix[6], matrix[7]);
    const QRectF to = place.mapRect(from);
    if (!charge(to.width() * to.height()))
        return false;
    m_painter.drawImage(to, image, from);
    m_skipPlaceholder = true;
    return true;
}

QBrush Interpreter::verbBrush(Verb verb) const
{
    switch (verb) {
    case Verb::Erase:
        return m_bkPattern.brush(m_fg, m_bg);
    case Verb::Fill:
        return m_fillPattern.brush(m_fg, m_bg);
    default:
        return m_penPattern.brush(m_fg, m_bg);
    }
}

void Interpreter::shape(Verb verb, const QPainterPath& filled, const QPainterPath& outline)
{
    const QPainterPath& path = verb == Verb::Frame ? outline : filled;
    const QRectF box = path.boundingRect();
    if (!charge(box.width() * box.height()))
        return;
    if (verb == Verb::Invert) {
        m_painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        m_painter.fillPath(path, QColor(Qt::white));
        m_painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        return;
    }
    m_painter.fillPath(path, verbBrush(verb));
}

// Rectangles, rounded rectangles, ovals and arcs: a rectangle (and two angles for arcs) or
// none for the "same" forms, which reuse the last one of the family.
bool Interpreter::rectOp(uint16_t op)
{
    const int family = (op - 0x0030) >> 4; // 0 rect, 1 rounded rect, 2 oval, 3 arc
    const int low = op & 0x0F;
    const bool same = low >= 8;
    const int verbIndex = low & 7;
    if (verbIndex > 4) {
        // reserved opcodes of the family: same data as their neighbours
        if (!same)
            m_in.skip(8);
        if (family == 3)
            m_in.skip(4);
        return true;
    }
    Rect r = m_lastShape[size_t(family)];
    if (!same)
        r = readRect(m_in);
    if (family == 3) {
        m_lastAngles[0] = m_in.i16();
        m_lastAngles[1] = m_in.i16();
    }
    if (!m_in.ok())
        return false;
    m_lastShape[size_t(family)] = r;
    const QRectF rect = r.toRectF().normalized();
    const QRectF inner = rect.adjusted(m_pen.width(), m_pen.height(), -m_pen.width(), -m_pen.height());
    QPainterPath filled, outline;
    outline.setFillRule(Qt::OddEvenFill);
    auto add = [&](QPainterPath& path, const QRectF& box) {
        if (box.width() <= 0 || box.height() <= 0)
            return;
        switch (family) {
        case 0:
            path.addRect(box);
            break;
        case 1:
            path.addRoundedRect(box, m_ovalSize.width() / 2.0, m_ovalSize.height() / 2.0);
            break;
        default:
            path.addEllipse(box);
            break;
        }
    };
    if (family == 3) {
        // Arc angles start at 12 o'clock and turn clockwise; Qt's start at 3 and turn the other way.
        const double start = 90.0 - m_lastAngles[0];
        const double span = -double(m_lastAngles[1]);
        filled.moveTo(rect.center());
        filled.arcTo(rect, start, span);
        filled.closeSubpath();
        outline = filled;
        if (inner.width() > 0 && inner.height() > 0) {
            QPainterPath hole;
            hole.moveTo(rect.center());
            hole.arcTo(inner, start, span);
            hole.closeSubpath();
            outline = filled.subtracted(hole);
        }
    } else {
        add(filled, rect);
        add(outline, rect);
        add(outline, inner);
    }
    shape(Verb(verbIndex), filled, outline);
    return true;
}

// Polygons: size, bounding box, then the points; the "same" forms reuse the last one.
bool Interpreter::polyOp(uint16_t op)
{
    const int low = op & 0x0F;
    const int verbIndex = low & 7;
    if (low < 8) {
        const uint16_t size = m_in.u16();
        readRect(m_in);
        if (!m_in.ok() || size < 10 || (size - 10) % 4 != 0)
            return false;
        const int count = (size - 10) / 4;
        if (qint64(count) * 4 > m_in.remaining())
            return false;
        QPolygonF poly;
        poly.reserve(count);
        for (int i = 0; i < count; ++i)
            poly.append(readPoint(m_in));
        if (verbIndex <= 4)
            m_lastPoly = poly;
    }
    if (verbIndex > 4 || m_lastPoly.isEmpty())
        return m_in.ok();
    if (verbIndex == 0) {
        // A framed polygon is its edges drawn with the pen.
        for (qsizetype i = 1; i < m_lastPoly.size(); ++i)
            penLine(m_lastPoly[i - 1].toPoint(), m_lastPoly[i].toPoint());
        return true;
    }
    QPainterPath path;
    path.setFillRule(Qt::OddEvenFill);
    path.addPolygon(m_lastPoly);
    path.closeSubpath();
    shape(Verb(verbIndex), path, path);
    return true;
}

bool Interpreter::regionOp(uint16_t op)
{
    const int low = op & 0x0F;
    const int verbIndex = low & 7;
    if (low < 8) {
        Rect box;
        QRegion region;
        if (!readRegion(m_in, &box, &region))
            return false;
        if (verbIndex <= 4)
            m_lastRegion = region;
    }
    if (verbIndex > 4)
        return true;
    QPainterPath filled;
    filled.addRegion(m_lastRegion);
    QPainterPath outline = filled;
    if (verbIndex == 0) {
        // The frame of a region: the region less itself moved in by the pen.
        QPainterPath inner;
        inner.addRegion(m_lastRegion.intersected(m_lastRegion.translated(m_pen.width(), m_pen.height()))
                            .intersected(m_lastRegion.translated(-m_pen.width(), -m_pen.height())));
        outline = filled.subtracted(inner);
    }
    shape(Verb(verbIndex), filled, outline);
    return true;
}

// A QuickDraw line: the pen rectangle, hanging below and right of the point, swept from one
// end to the other.
void Interpreter::penLine(QPoint from, QPoint to)
{
    m_penAt = to;
    if (m_pen.isEmpty())
        return;
    const double w = m_pen.width(), h = m_pen.height();
    std::array<QPointF, 8> corners = { QPointF(from), QPointF(from) + QPointF(w, 0), QPointF(from) + QPointF(0, h),
                                       QPointF(from) + QPointF(w, h), QPointF(to), QPointF(to) + QPointF(w, 0),
                                       QPointF(to) + QPointF(0, h), QPointF(to) + QPointF(w, h) };
    // Convex hull (monotone chain) of the two pen rectangles.
    std::sort(corners.begin(), corners.end(), [](const QPointF& a, const QPointF& b) {
        return a.x() < b.x() || (a.x() == b.x() && a.y() < b.y());
    });
    auto cross = [](const QPointF& o, const QPointF& a, const QPointF& b) {
        return (a.x() - o.x()) * (b.y() - o.y()) - (a.y() - o.y()) * (b.x() - o.x());
    };
    std::vector<QPointF> hull;
    for (int pass = 0; pass < 2; ++pass) {
        const size_t base = hull.size();
        for (int i = 0; i < 8; ++i) {
            const QPointF& p = corners[size_t(pass == 0 ? i : 7 - i)];
            while (hull.size() >= base + 2 && cross(hull[hull.size() - 2], hull.back(), p) <= 0)
                hull.pop_back();
            hull.push_back(p);
        }
        hull.pop_back();
    }
    QPainterPath path;
    path.addPolygon(QPolygonF(QList<QPointF>(hull.begin(), hull.end())));
    path.closeSubpath();
    shape(Verb::Paint, path, path);
}

} // namespace

bool PictReader::canRead(QByteArrayView data)
{
    int version = 0;
    return findPicture(data, &version) >= 0;
}

QImage PictReader::read(QByteArrayView data)
{
    int version = 0;
    const qsizetype start = findPicture(data, &version);
    if (start < 0)
        return {};
    Interpreter interpreter(data, start, version);
    return interpreter.run();
}

} // namespace readers
