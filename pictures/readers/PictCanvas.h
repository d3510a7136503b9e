#pragma once

#include "pictures/readers/PictText.h"

#include <QBrush>
#include <QImage>
#include <QPainter>
#include <QPolygon>
#include <QRegion>

#include <array>
#include <cstdint>

namespace readers {

// A drawing pattern: 8 x 8 bits drawn in the foreground (1) and background (0) colours of the
// moment, or a colour pattern with colours of its own.
struct PictPattern {
    std::array<uint8_t, 8> bits { 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF };
    QImage texture;  // colour pattern
    QRgb colour = 0; // dither pattern: one RGB colour
    bool hasColour = false;

    static PictPattern blank();
    QBrush brush(QRgb fg, QRgb bg) const;
};

// What the opcodes set and the drawing uses.
struct PictState {
    QSize pen { 1, 1 };
    QSize ovalSize;
    QRgb fg = qRgb(0, 0, 0);
    QRgb bg = qRgb(255, 255, 255);
    PictPattern penPattern;
    PictPattern fillPattern;
    PictPattern bkPattern = PictPattern::blank();
    QRegion clip;          // in picture coordinates
    bool clipped = false;  // false: the whole plane
    PictTextStyle text;
};

// The picture's canvas and QuickDraw's geometry on it: the pen hangs below and to the right of
// its point, frames lie inside their shape, ovals are the pixels whose centres lie inside the
// ellipse, bit copies map their source rectangle onto their destination. Everything is clipped
// to the clip region. Each drawing is charged against a budget so that a hostile picture
// repeating big fills cannot hang us; once spent, the canvas has failed.
class PictCanvas {
public:
    enum class Verb { Frame, Paint, Erase, Invert, Fill };
    enum class Shape { Rect, RoundRect, Oval };

    ~PictCanvas();

    // `frame` is the canvas's size, `source` the rectangle the opcodes' coordinates refer to.
    bool begin(const QRect& frame, const QRect& source);
    QImage finish();
    bool failed() const { return m_failed; }

    PictState& state() { return m_state; }

    void line(QPoint from, QPoint to);
    void shape(Verb verb, Shape kind, const QRect& rect);
    void arc(Verb verb, const QRect& rect, int startAngle, int arcAngle);
    void polygon(Verb verb, const QPolygon& points);
    void region(Verb verb, const QRegion& area);
    void text(QPointF origin, const QString& text);

    // The part of a pixmap's `bounds` worth decoding for a copy of `src` onto `dst`: within
    // both, and seen through the canvas, the clip region and `mask` (when given). Empty when
    // nothing would show.
    QRect visibleSource(const QRect& bounds, const QRect& src, const QRect& dst, const QRegion* mask = nullptr) const;
    // Draws `pixels`, the `part` of the source decoded, where it falls when `src` maps onto `dst`,
    // clipped to `dst`, the clip region and `mask` (when given).
    void copyBits(const QImage& pixels, const QRect& part, const QRect& src, const QRect& dst, const QRegion* mask);
    // An image already decoded (QuickTime), placed on a rectangle.
    void drawImage(const QRectF& to, const QImage& image, const QRectF& from);

private:
    bool charge(double area);
    void applyClip();
    void fill(Verb verb, const QRegion& area);
    void fillPath(Verb verb, const QPainterPath& path);
    void fillClipped(Verb verb, const QRect& box);
    QBrush verbBrush(Verb verb) const;

    QImage m_canvas;
    QPainter m_painter;
    QRect m_view; // the canvas in picture coordinates
    qint64 m_budget = 0;
    bool m_failed = false;
    PictState m_state;
};

// The pixels of an oval, round rectangle or rectangle within `within`: per row, those whose
// centres lie inside.
QRegion pictShapeRegion(PictCanvas::Shape kind, const QRect& rect, QSize ovalSize, const QRect& within);

} // namespace readers
