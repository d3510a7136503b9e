#include "pictures/readers/PictOpcodes.h"

#include "pictures/readers/PictPixMap.h"
#include "pictures/readers/PictText.h"
#include "platform/PictureLimits.h"

#include <QPolygon>

#include <algorithm>
#include <set>
#include <utility>

namespace readers {

using platform::ByteCursor;

namespace {

// A region of more rectangles than this is taken as its bounding box.
constexpr qsizetype kMaxRegionRects = 20000;

// Opcodes we act on (the same numbers in version 1, where they take one byte).
enum Op : uint16_t {
    OpClip = 0x0001,
    OpBkPat = 0x0002,
    OpTxFont = 0x0003,
    OpTxFace = 0x0004,
    OpTxMode = 0x0005,
    OpPnSize = 0x0007,
    OpPnPat = 0x0009,
    OpFillPat = 0x000A,
    OpOvSize = 0x000B,
    OpTxSize = 0x000D,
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
    OpFontName = 0x002C,
    OpBitsRect = 0x0090,
    OpBitsRgn = 0x0091,
    OpPackBitsRect = 0x0098,
    OpPackBitsRgn = 0x0099,
    OpDirectBitsRect = 0x009A,
    OpDirectBitsRgn = 0x009B,
    OpShortComment = 0x00A0,
    OpLongComment = 0x00A1,
    OpEndPic = 0x00FF,
    OpCompressedQuickTime = 0x8200,
};

QRect readRect(ByteCursor& in)
{
    const int top = in.i16(), left = in.i16(), bottom = in.i16(), right = in.i16();
    return QRect(left, top, right - left, bottom - top);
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

} // namespace

PictOpcodes::PictOpcodes(QByteArrayView data, qsizetype start, int version)
    : m_in(data, QSysInfo::BigEndian), m_version(version)
{
    m_in.seek(start);
}

QImage PictOpcodes::run()
{
    m_in.u16(); // picture size: meaningless beyond 32 KB
    const QRect frame = readRect(m_in);
    QRect source = frame;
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
    const QString truncated = QStringLiteral("truncated at byte %1").arg(m_in.size());
    if (!m_in.ok()) {
        fail(truncated);
        return {};
    }
    if (frame.isEmpty() || source.isEmpty()) {
        fail(QStringLiteral("bad frame"));
        return {};
    }
    if (!m_canvas.begin(frame, source)) {
        fail(QStringLiteral("limit exceeded"));
        return {};
    }

    while (!m_ended) {
        if (m_version == 2 && (m_in.pos() & 1))
            m_in.skip(1);
        const uint16_t op = m_version == 2 ? m_in.u16() : m_in.u8();
        const bool stepped = m_in.ok() && step(op);
        if (!stepped || !m_in.ok() || m_canvas.failed()) {
            // The file running out, then the drawing budget, say more than what the step made of it.
            if (!m_in.ok())
                m_reason = truncated;
            else if (m_canvas.failed())
                m_reason = QStringLiteral("limit exceeded");
            fail(QStringLiteral("bad opcode 0x%1").arg(op, 4, 16, QLatin1Char('0')));
            m_canvas.finish();
            return {};
        }
    }
    return m_canvas.finish();
}

bool PictOpcodes::fail(const QString& reason)
{
    if (m_reason.isEmpty())
        m_reason = reason;
    return false;
}

bool PictOpcodes::skipData(uint16_t op)
{
    if (op <= 0x00FF) {
        switch (op) {
        case 0x0000: case 0x0017: case 0x0018: case 0x0019: case 0x001C: case 0x001E:
            return true;
        case 0x0008: case 0x0015: case 0x0016: case OpShortComment:
            return m_in.skip(2);
        case 0x0006: case 0x000C:
            return m_in.skip(4);
        case 0x0010:
            return m_in.skip(8);
        case 0x001D: case 0x001F:
            return m_in.skip(6);
        case OpLongComment:
            // No comment kind changes what is drawn: text and font comments only repeat what
            // the opcodes around them say.
            m_in.skip(2);
            return m_in.skip(m_in.u16());
        default:
            break;
        }
        if ((op >= 0x0024 && op <= 0x0027) || (op >= 0x002D && op <= 0x002F) || (op >= 0x0092 && op <= 0x0097)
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

bool PictOpcodes::step(uint16_t op)
{
    PictState& state = m_canvas.state();
    switch (op) {
    case OpEndPic:
        m_ended = true;
        return true;
    case OpClip: {
        QRegion clip;
        if (!readRegion(&clip))
            return false;
        state.clip = clip;
        state.clipped = true;
        return true;
    }
    case OpVersion:
        return m_in.skip(m_version == 2 ? 2 : 1);
    case OpBkPat:
        readPattern(&state.bkPattern);
        return true;
    case OpPnPat:
        readPattern(&state.penPattern);
        return true;
    case OpFillPat:
        readPattern(&state.fillPattern);
        return true;
    case OpBkPixPat:
        return readPixPat(&state.bkPattern);
    case OpPnPixPat:
        return readPixPat(&state.penPattern);
    case OpFillPixPat:
        return readPixPat(&state.fillPattern);
    case OpPnSize: {
        const QPoint p = readPoint(m_in);
        state.pen = QSize(std::max(0, p.x()), std::max(0, p.y()));
        return true;
    }
    case OpOvSize: {
        const QPoint p = readPoint(m_in);
        state.ovalSize = QSize(p.x(), p.y());
        return true;
    }
    case OpTxFont:
        state.text.fontNumber = m_in.i16();
        state.text.fontName = m_fontNames.value(state.text.fontNumber);
        return true;
    case OpTxFace:
        state.text.face = m_in.u8();
        return true;
    case OpTxMode:
        state.text.mode = m_in.u16();
        return true;
    case OpTxSize:
        state.text.size = m_in.i16();
        return true;
    case OpFontName:
        return fontNameOp();
    case OpFgColor:
        state.fg = oldStyleColour(m_in.u32(), state.fg);
        return true;
    case OpBkColor:
        state.bg = oldStyleColour(m_in.u32(), state.bg);
        return true;
    case OpRGBFgCol:
        state.fg = readRgb(m_in);
        return true;
    case OpRGBBkCol:
        state.bg = readRgb(m_in);
        return true;
    case OpLine: {
        const QPoint from = readPoint(m_in);
        m_penAt = readPoint(m_in);
        m_canvas.line(from, m_penAt);
        return true;
    }
    case OpLineFrom: {
        const QPoint from = m_penAt;
        m_penAt = readPoint(m_in);
        m_canvas.line(from, m_penAt);
        return true;
    }
    case OpShortLine: {
        const QPoint from = readPoint(m_in);
        const int dh = int8_t(m_in.u8());
        const int dv = int8_t(m_in.u8());
        m_penAt = from + QPoint(dh, dv);
        m_canvas.line(from, m_penAt);
        return true;
    }
    case OpShortLineFrom: {
        const QPoint from = m_penAt;
        const int dh = int8_t(m_in.u8());
        const int dv = int8_t(m_in.u8());
        m_penAt = from + QPoint(dh, dv);
        m_canvas.line(from, m_penAt);
        return true;
    }
    case OpLongText:
    case OpDHText:
    case OpDVText:
    case OpDHDVText:
        return textOp(op);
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

// Text at a point, or moved from the last text's point (not from where its last character
// ended) by an unsigned offset.
bool PictOpcodes::textOp(uint16_t op)
{
    switch (op) {
    case OpLongText:
        m_textAt = readPoint(m_in);
        break;
    case OpDHText:
        m_textAt.rx() += m_in.u8();
        break;
    case OpDVText:
        m_textAt.ry() += m_in.u8();
        break;
    default:
        m_textAt.rx() += m_in.u8();
        m_textAt.ry() += m_in.u8();
        break;
    }
    const QByteArrayView text = m_in.sub(m_in.u8());
    if (!m_in.ok())
        return false;
    m_canvas.text(QPointF(m_textAt), PictText::decode(text));
    return true;
}

// Data length, the font's number, then its name as a Pascal string.
bool PictOpcodes::fontNameOp()
{
    const uint16_t length = m_in.u16();
    ByteCursor data(m_in.sub(length), QSysInfo::BigEndian);
    if (!m_in.ok())
        return false;
    const int number = data.i16();
    const QByteArrayView name = data.sub(data.u8());
    if (!data.ok())
        return true; // a name we cannot read leaves the font to its number
    PictTextStyle& style = m_canvas.state().text;
    m_fontNames.insert(number, PictText::decode(name));
    if (m_fontNames.size() > 4096)
        m_fontNames.clear();
    if (style.fontNumber == number)
        style.fontName = m_fontNames.value(number);
    return true;
}

void PictOpcodes::readPattern(PictPattern* pattern)
{
    *pattern = PictPattern();
    for (uint8_t& b : pattern->bits)
        b = m_in.u8();
}

// A pixel pattern: its type, the one-bit fallback, then an RGB colour (dither pattern) or a
// whole pixmap (colour pattern).
bool PictOpcodes::readPixPat(PictPattern* pattern)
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
    PictPixMap pm;
    if (!pm.readHeader(m_in, m_in.u16() | 0x8000, false))
        return fail(QStringLiteral("unsupported pixel pattern"));
    if (!pm.readColourTable(m_in))
        return fail(QStringLiteral("bad colour table"));
    // A small tile is drawn as it is; a big one (never seen in practice) falls back on the bits.
    const bool small = pm.bounds().width() <= 64 && pm.bounds().height() <= 64;
    const PictState& state = m_canvas.state();
    const QImage tile = pm.readPixels(m_in, true, small ? pm.bounds() : QRect(), state.fg, state.bg);
    if (tile.isNull())
        return fail(QStringLiteral("bad pixel data"));
    if (small)
        pattern->texture = tile;
    return true;
}

// A QuickDraw region: its size, bounding box, then rows of inversion points, each listed row
// toggling the given columns from that row down.
bool PictOpcodes::readRegion(QRegion* region)
{
    const uint16_t size = m_in.u16();
    const QRect box = readRect(m_in);
    if (!m_in.ok() || size < 10)
        return fail(QStringLiteral("bad region"));
    ByteCursor points(m_in.sub(size - 10), QSysInfo::BigEndian);
    if (!m_in.ok())
        return false;
    if (size == 10) {
        *region = box.isEmpty() ? QRegion() : QRegion(box);
        return true;
    }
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
            return fail(QStringLiteral("bad region"));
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
    if (tooMany) {
        *region = box.isEmpty() ? QRegion() : QRegion(box);
    } else {
        QRegion r;
        r.setRects(rects.constData(), int(rects.size()));
        *region = r;
    }
    return true;
}

// BitsRect, PackBitsRect, DirectBitsRect and their region-masked forms. The source and
// destination rectangles are cut to the pixmap, the canvas and the clip before any pixel is
// decoded.
bool PictOpcodes::bitsOp(uint16_t op)
{
    const bool direct = op == OpDirectBitsRect || op == OpDirectBitsRgn;
    const bool masked = op == OpBitsRgn || op == OpPackBitsRgn || op == OpDirectBitsRgn;
    const bool packed = op != OpBitsRect && op != OpBitsRgn;
    if (direct)
        m_in.skip(4); // base address
    PictPixMap pm;
    if (!pm.readHeader(m_in, m_in.u16(), direct))
        return fail(QStringLiteral("unsupported pixmap"));
    if (pm.isPixMap() && !direct && !pm.readColourTable(m_in))
        return fail(QStringLiteral("bad colour table"));
    const QRect src = readRect(m_in);
    const QRect dst = readRect(m_in);
    m_in.skip(2); // transfer mode
    QRegion mask;
    if (masked && !readRegion(&mask))
        return false;
    if (!m_in.ok())
        return false;
    const bool placeholder = std::exchange(m_skipPlaceholder, false);
    const QRect part = placeholder ? QRect() : m_canvas.visibleSource(pm.bounds(), src, dst, masked ? &mask : nullptr);
    const PictState& state = m_canvas.state();
    const QImage pixels = pm.readPixels(m_in, packed, part, state.fg, state.bg);
    if (pixels.isNull())
        return fail(QStringLiteral("bad pixel data"));
    m_canvas.copyBits(pixels, part, src, dst, masked ? &mask : nullptr);
    return true;
}

// A QuickTime-compressed image: its placement, then an image description and the data, which
// Qt decodes when it knows the format (JPEG above all). Such pictures follow each image with
// a placeholder bitmap for readers without QuickTime; once the image is drawn, it is skipped.
bool PictOpcodes::quickTimeOp()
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
    const QRect src = readRect(qt);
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
    const QRectF from = !src.isEmpty() ? QRectF(src) : QRectF(image.rect());
    const QTransform place(matrix[0], matrix[1], matrix[3], matrix[4], matrix[6], matrix[7]);
    m_canvas.drawImage(place.mapRect(from), image, from);
    m_skipPlaceholder = true;
    return true;
}

// Rectangles, rounded rectangles, ovals and arcs: a rectangle (and two angles for arcs) or
// none for the "same" forms, which reuse the last one of the family.
bool PictOpcodes::rectOp(uint16_t op)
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
    QRect r = m_lastShape[size_t(family)];
    if (!same)
        r = readRect(m_in);
    if (family == 3) {
        m_lastAngles[0] = m_in.i16();
        m_lastAngles[1] = m_in.i16();
    }
    if (!m_in.ok())
        return false;
    m_lastShape[size_t(family)] = r;
    const auto verb = PictCanvas::Verb(verbIndex);
    switch (family) {
    case 0: m_canvas.shape(verb, PictCanvas::Shape::Rect, r); break;
    case 1: m_canvas.shape(verb, PictCanvas::Shape::RoundRect, r); break;
    case 2: m_canvas.shape(verb, PictCanvas::Shape::Oval, r); break;
    default: m_canvas.arc(verb, r, m_lastAngles[0], m_lastAngles[1]); break;
    }
    return true;
}

// Polygons: size, bounding box, then the points; the "same" forms reuse the last one.
bool PictOpcodes::polyOp(uint16_t op)
{
    const int low = op & 0x0F;
    const int verbIndex = low & 7;
    if (low < 8) {
        const uint16_t size = m_in.u16();
        readRect(m_in);
        if (!m_in.ok() || size < 10 || (size - 10) % 4 != 0)
            return fail(QStringLiteral("bad polygon"));
        const int count = (size - 10) / 4;
        if (qint64(count) * 4 > m_in.remaining())
            return false;
        QPolygon poly;
        poly.reserve(count);
        for (int i = 0; i < count; ++i)
            poly.append(readPoint(m_in));
        if (verbIndex <= 4)
            m_lastPoly = poly;
    }
    if (verbIndex > 4)
        return m_in.ok();
    m_canvas.polygon(PictCanvas::Verb(verbIndex), m_lastPoly);
    return true;
}

bool PictOpcodes::regionOp(uint16_t op)
{
    const int low = op & 0x0F;
    const int verbIndex = low & 7;
    if (low < 8) {
        QRegion region;
        if (!readRegion(&region))
            return false;
        if (verbIndex <= 4)
            m_lastRegion = region;
    }
    if (verbIndex <= 4)
        m_canvas.region(PictCanvas::Verb(verbIndex), m_lastRegion);
    return true;
}

} // namespace readers
