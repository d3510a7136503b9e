#include "pictures/readers/PictCanvas.h"

#include "platform/PictureLimits.h"

#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace readers {

namespace {

// Row `row` of a w x h oval holds the pixels [k, w - k) whose centres lie inside the ellipse:
// (2x + 1 - w)^2 h^2 + (2 row + 1 - h)^2 w^2 <= w^2 h^2. Returns k, or -1 for an empty row.
// Sides are below 2^16, so every term fits in 64 unsigned bits.
int ovalRowInset(int w, int h, int row)
{
    const uint64_t W = uint64_t(w), H = uint64_t(h);
    const uint64_t d = uint64_t(std::abs(2 * row + 1 - h));
    const uint64_t all = W * W * H * H;
    const uint64_t used = d * d * W * W;
    if (used > all)
        return -1;
    const uint64_t rem = all - used;
    // m: the largest |2x + 1 - w| that fits.
    auto m = uint64_t(std::sqrt(double(rem)) / double(h));
    while (m > 0 && m * m * H * H > rem)
        --m;
    while (m < W && (m + 1) * (m + 1) * H * H <= rem)
        ++m;
    // |2x + 1 - w| has the parity of w - 1.
    if ((m & 1) != ((W - 1) & 1)) {
        if (m == 0)
            return -1;
        --m;
    }
    return int((W - 1 - std::min(m, W - 1)) / 2);
}

QBrush tileBrush(const std::array<uint8_t, 8>& bits, QRgb fg, QRgb bg)
{
    QImage tile(8, 8, QImage::Format_RGB32);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            tile.setPixel(x, y, (bits[size_t(y)] & (0x80 >> x)) ? fg : bg);
    return QBrush(tile);
}

} // namespace

PictPattern PictPattern::blank()
{
    PictPattern p;
    p.bits.fill(0);
    return p;
}

QBrush PictPattern::brush(QRgb fg, QRgb bg) const
{
    if (!texture.isNull())
        return QBrush(texture);
    if (hasColour)
        return QBrush(QColor(colour));
    if (std::all_of(bits.begin(), bits.end(), [](uint8_t b) { return b == 0xFF; }))
        return QBrush(QColor(fg));
    if (std::all_of(bits.begin(), bits.end(), [](uint8_t b) { return b == 0; }))
        return QBrush(QColor(bg));
    return tileBrush(bits, fg, bg);
}

QRegion pictShapeRegion(PictCanvas::Shape kind, const QRect& rect, QSize ovalSize, const QRect& within)
{
    if (rect.isEmpty() || !rect.intersects(within))
        return {};
    if (kind == PictCanvas::Shape::Rect)
        return QRegion(rect.intersected(within));
    const int w = rect.width(), h = rect.height();
    int ow = w, oh = h;
    if (kind == PictCanvas::Shape::RoundRect) {
        ow = std::min(ovalSize.width(), w);
        oh = std::min(ovalSize.height(), h);
        if (ow <= 0 || oh <= 0)
            return QRegion(rect.intersected(within));
    }
    QList<QRect> rows;
    // Only the rows that can show: a huge shape costs what it covers of the canvas.
    const int firstRow = std::max(0, within.top() - rect.top());
    const int lastRow = std::min(h - 1, within.bottom() - rect.top());
    for (int y = firstRow; y <= lastRow; ++y) {
        int k = 0;
        if (kind == PictCanvas::Shape::Oval) {
            k = ovalRowInset(w, h, y);
            if (k < 0)
                continue;
        } else {
            // The corners are the quarters of an ow x oh oval; between them the row is whole.
            const int fromEdge = std::min(y, h - 1 - y);
            if (2 * fromEdge + 1 < oh) {
                k = ovalRowInset(ow, oh, fromEdge);
                if (k < 0)
                    k = ow / 2;
            }
        }
        const QRect span = QRect(rect.left() + k, rect.top() + y, w - 2 * k, 1).intersected(within);
        if (!span.isEmpty())
            rows.append(span);
    }
    QRegion region;
    region.setRects(rows.constData(), int(rows.size()));
    return region;
}

PictCanvas::~PictCanvas()
{
    if (m_painter.isActive())
        m_painter.end();
}

bool PictCanvas::begin(const QRect& frame, const QRect& source)
{
    if (frame.width() <= 0 || frame.height() <= 0 || source.width() <= 0 || source.height() <= 0)
        return false;
    m_canvas = PictureLimits::allocateImage(frame.width(), frame.height(), QImage::Format_RGB32);
    if (m_canvas.isNull())
        return false;
    m_canvas.fill(Qt::white);
    m_budget = 32 * qint64(m_canvas.width()) * m_canvas.height() + 64 * 1024 * 1024;
    m_painter.begin(&m_canvas);
    m_painter.setRenderHint(QPainter::Antialiasing, false);
    m_painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    m_painter.setPen(Qt::NoPen);
    // Picture coordinates (those of the source rectangle) onto the canvas.
    QTransform t;
    t.scale(double(frame.width()) / source.width(), double(frame.height()) / source.height());
    t.translate(-source.left(), -source.top());
    m_painter.setTransform(t);
    // The canvas in picture coordinates, a pixel wider each way against rounding.
    m_view = t.inverted().mapRect(QRectF(m_canvas.rect())).toAlignedRect().adjusted(-1, -1, 1, 1);
    return true;
}

QImage PictCanvas::finish()
{
    m_painter.end();
    return m_failed ? QImage() : m_canvas;
}

bool PictCanvas::charge(double area)
{
    const QRectF mapped = m_painter.transform().mapRect(QRectF(0, 0, 1, 1));
    const double cost = std::abs(area) * mapped.width() * mapped.height();
    if (m_failed || !(cost < double(m_budget))) {
        m_failed = true; // the whole picture fails, never half of it
        return false;
    }
    m_budget -= qint64(cost) + 1;
    return true;
}

void PictCanvas::applyClip()
{
    if (m_state.clipped)
        m_painter.setClipRegion(m_state.clip);
    else
        m_painter.setClipping(false);
}

QBrush PictCanvas::verbBrush(Verb verb) const
{
    switch (verb) {
    case Verb::Erase:
        return m_state.bkPattern.brush(m_state.fg, m_state.bg);
    case Verb::Fill:
        return m_state.fillPattern.brush(m_state.fg, m_state.bg);
    default:
        return m_state.penPattern.brush(m_state.fg, m_state.bg);
    }
}

void PictCanvas::fill(Verb verb, const QRegion& area)
{
    const QRect box = area.boundingRect().intersected(m_view);
    if (box.isEmpty() || !charge(double(box.width()) * box.height()))
        return;
    applyClip();
    m_painter.setClipRegion(area, m_state.clipped ? Qt::IntersectClip : Qt::ReplaceClip);
    fillClipped(verb, box);
}

void PictCanvas::fillPath(Verb verb, const QPainterPath& path)
{
    const QRectF box = path.boundingRect().intersected(QRectF(m_view));
    if (box.isEmpty() || !charge(box.width() * box.height()))
        return;
    applyClip();
    m_painter.setClipPath(path, m_state.clipped ? Qt::IntersectClip : Qt::ReplaceClip);
    fillClipped(verb, box.toAlignedRect());
}

// Fills `box` through the painter's clip as the verb says, then lifts the clip.
void PictCanvas::fillClipped(Verb verb, const QRect& box)
{
    if (verb == Verb::Invert) {
        m_painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        m_painter.fillRect(box, QColor(Qt::white));
        m_painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    } else {
        m_painter.fillRect(box, verbBrush(verb));
    }
    m_painter.setClipping(false);
}

// The pen rectangle stamped at each point of the line, the points rounded to the nearest pixel
// along the longer axis. Stamps in one row (or column) merge into one rectangle. Only the steps
// whose stamps can reach the canvas are walked.
void PictCanvas::line(QPoint from, QPoint to)
{
    const QSize pen = m_state.pen;
    if (pen.isEmpty())
        return;
    const int dx = to.x() - from.x(), dy = to.y() - from.y();
    const int n = std::max(std::abs(dx), std::abs(dy));
    double first = 0, last = n;
    auto keepSteps = [&](int start, int delta, int low, int high) {
        // start + i * delta / n must lie within [low, high]; a step of margin covers rounding.
        if (delta == 0) {
            if (start < low || start > high)
                last = -1;
            return;
        }
        double a = (double(low) - 1 - start) * n / delta, b = (double(high) + 1 - start) * n / delta;
        if (a > b)
            std::swap(a, b);
        first = std::max(first, std::floor(a));
        last = std::min(last, std::ceil(b));
    };
    keepSteps(from.x(), dx, m_view.left() - pen.width(), m_view.right());
    keepSteps(from.y(), dy, m_view.top() - pen.height(), m_view.bottom());
    if (first > last)
        return;
    const bool horizontal = std::abs(dx) >= std::abs(dy);
    auto point = [&](int i) {
        auto along = [n, i](int d) {
            if (n == 0)
                return 0;
            const qint64 twice = 2 * qint64(i) * d;
            return int((twice + (twice >= 0 ? n : -n)) / (2 * qint64(n))); // half away from zero
        };
        return from + QPoint(along(dx), along(dy));
    };
    QList<QRect> stamps;
    double covered = 0;
    const int begin = int(first), end = int(last);
    QPoint runStart = point(begin), runEnd = runStart;
    for (int i = begin + 1; i <= end + 1; ++i) {
        const QPoint p = i <= end ? point(i) : QPoint();
        if (i <= end && (horizontal ? p.y() == runStart.y() : p.x() == runStart.x())) {
            runEnd = p;
            continue;
        }
        const QRect stamp = QRect(runStart, pen).united(QRect(runEnd, pen)).intersected(m_view);
        if (!stamp.isEmpty()) {
            stamps.append(stamp);
            covered += double(stamp.width()) * stamp.height();
        }
        runStart = runEnd = p;
    }
    if (stamps.isEmpty() || !charge(covered))
        return;
    applyClip();
    const QBrush brush = verbBrush(Verb::Paint);
    for (const QRect& stamp : stamps)
        m_painter.fillRect(stamp, brush);
    m_painter.setClipping(false);
}

void PictCanvas::shape(Verb verb, Shape kind, const QRect& rect)
{
    const QRect& r = rect; // an inverted rectangle is empty: QuickDraw draws nothing
    const QRegion outer = pictShapeRegion(kind, r, m_state.ovalSize, m_view);
    if (verb != Verb::Frame) {
        fill(verb, outer);
        return;
    }
    const QSize pen = m_state.pen;
    if (pen.isEmpty())
        return;
    // A frame lies inside its shape: the shape less the same shape moved in by the pen.
    const QRect inner = r.adjusted(pen.width(), pen.height(), -pen.width(), -pen.height());
    const QSize innerOval(m_state.ovalSize.width() - 2 * pen.width(), m_state.ovalSize.height() - 2 * pen.height());
    fill(verb, inner.isEmpty() ? outer : outer.subtracted(pictShapeRegion(kind, inner, innerOval, m_view)));
}

// Arc angles start at 12 o'clock and turn clockwise; the arc is the oval (or its frame) within
// the wedge.
void PictCanvas::arc(Verb verb, const QRect& rect, int startAngle, int arcAngle)
{
    const QRect& r = rect; // an inverted rectangle is empty: QuickDraw draws nothing
    if (r.isEmpty())
        return;
    QPainterPath wedge;
    const QRectF big = QRectF(r).adjusted(-r.width(), -r.height(), r.width(), r.height());
    wedge.moveTo(QRectF(r).center());
    wedge.arcTo(big, 90.0 - startAngle, -double(arcAngle));
    wedge.closeSubpath();
    // Cut to the canvas first: a region made from a polygon costs its whole height.
    QPainterPath view;
    view.addRect(QRectF(m_view));
    const QRegion within(wedge.intersected(view).toFillPolygon().toPolygon());
    QRegion area = pictShapeRegion(Shape::Oval, r, {}, m_view);
    if (verb == Verb::Frame) {
        const QSize pen = m_state.pen;
        if (pen.isEmpty())
            return;
        const QRect inner = r.adjusted(pen.width(), pen.height(), -pen.width(), -pen.height());
        if (!inner.isEmpty())
            area -= pictShapeRegion(Shape::Oval, inner, {}, m_view);
    }
    fill(verb, area.intersected(within));
}

void PictCanvas::polygon(Verb verb, const QPolygon& points)
{
    if (points.isEmpty())
        return;
    if (verb == Verb::Frame) {
        // A framed polygon is its edges drawn with the pen.
        for (qsizetype i = 1; i < points.size(); ++i)
            line(points[i - 1], points[i]);
        return;
    }
    QPainterPath path;
    path.setFillRule(Qt::OddEvenFill);
    path.addPolygon(QPolygonF(points));
    path.closeSubpath();
    fillPath(verb, path);
}

void PictCanvas::region(Verb verb, const QRegion& area)
{
    if (verb != Verb::Frame) {
        fill(verb, area);
        return;
    }
    // The frame of a region: the region less itself moved in by the pen.
    const QSize pen = m_state.pen;
    if (pen.isEmpty())
        return;
    const QRegion inner = area.intersected(area.translated(pen.width(), pen.height()))
                              .intersected(area.translated(-pen.width(), -pen.height()));
    fill(verb, area.subtracted(inner));
}

void PictCanvas::text(QPointF origin, const QString& text)
{
    if (text.isEmpty() || !PictText::available())
        return;
    const int size = std::max(m_state.text.size, 12);
    if (!charge(double(size) * size * double(text.size() + 1)))
        return;
    applyClip();
    PictText::draw(m_painter, origin, text, m_state.text, m_state.fg, m_state.bg);
    m_painter.setClipping(false);
}

QRect PictCanvas::visibleSource(const QRect& bounds, const QRect& src, const QRect& dst, const QRegion* mask) const
{
    if (src.isEmpty() || dst.isEmpty())
        return {};
    QRectF seen = QRectF(dst).intersected(m_painter.transform().inverted().mapRect(QRectF(m_canvas.rect())));
    if (m_state.clipped)
        seen = seen.intersected(QRectF(m_state.clip.boundingRect()));
    if (mask)
        seen = seen.intersected(QRectF(mask->boundingRect()));
    if (seen.isEmpty())
        return {};
    const double sx = double(src.width()) / dst.width(), sy = double(src.height()) / dst.height();
    const QRectF back(src.left() + (seen.left() - dst.left()) * sx, src.top() + (seen.top() - dst.top()) * sy,
                      seen.width() * sx, seen.height() * sy);
    const QRect whole(QPoint(int(std::floor(back.left())), int(std::floor(back.top()))),
                      QPoint(int(std::ceil(back.right())) - 1, int(std::ceil(back.bottom())) - 1));
    return whole.intersected(src).intersected(bounds);
}

void PictCanvas::copyBits(const QImage& pixels, const QRect& part, const QRect& src, const QRect& dst, const QRegion* mask)
{
    if (part.isEmpty() || src.isEmpty() || dst.isEmpty())
        return;
    const double sx = double(dst.width()) / src.width(), sy = double(dst.height()) / src.height();
    const QRectF target(dst.left() + (part.left() - src.left()) * sx, dst.top() + (part.top() - src.top()) * sy,
                        part.width() * sx, part.height() * sy);
    if (!charge(target.width() * target.height()))
        return;
    QRegion clip(dst);
    if (m_state.clipped)
        clip &= m_state.clip;
    if (mask)
        clip &= *mask;
    m_painter.setClipRegion(clip);
    const QRect onCanvas = m_painter.transform().mapRect(target).toRect();
    if (onCanvas.width() < part.width() && onCanvas.height() < part.height() && !onCanvas.isEmpty()) {
        // A high-resolution picture shown at its frame size: average the pixels down rather
        // than sample them, so thin lines and text stay legible. The target lies on the canvas
        // but for a pixel, as the part was cut to what shows.
        const QImage smaller = pixels.scaled(onCanvas.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        const QTransform world = m_painter.transform();
        m_painter.resetTransform();
        m_painter.setClipRegion(world.map(clip));
        m_painter.drawImage(onCanvas.topLeft(), smaller);
        m_painter.setTransform(world);
    } else {
        // Stretched as QuickDraw stretches: each pixel repeated, never blended.
        m_painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
        m_painter.drawImage(target, pixels);
        m_painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    }
    m_painter.setClipping(false);
}

void PictCanvas::drawImage(const QRectF& to, const QImage& image, const QRectF& from)
{
    const QRectF seen = to.intersected(QRectF(m_view));
    if (seen.isEmpty() || !charge(seen.width() * seen.height()))
        return;
    applyClip();
    m_painter.drawImage(to, image, from);
    m_painter.setClipping(false);
}

} // namespace readers
