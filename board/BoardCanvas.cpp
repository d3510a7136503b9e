#include "board/BoardCanvas.h"

#include "board/GameGlobals.h"
#include "board/MW.h"
#include "board/TLoupe.h"
#include "board/TVignette.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace {
// How long a size must hold before the board is scaled smoothly.
constexpr int settleMs = 150;
} // namespace

BoardCanvas::BoardCanvas(MW* owner) : QWidget(owner), m_owner(owner)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_StaticContents);
    setFocusPolicy(Qt::NoFocus);
    setMouseTracking(true);
    m_settle.setSingleShot(true);
    m_settle.setInterval(settleMs);
    connect(&m_settle, &QTimer::timeout, this, &BoardCanvas::smoothBoard);
}

void BoardCanvas::fitBoard(const QImage& board, const BoardFit& fit, int w, int h)
{
    if (!fit.valid || board.isNull() || w < 1 || h < 1)
        return;
    // The same board at the same fit (a new game, start-up's second fit): the built board
    // stands, smooth if it was, and only needs showing again.
    if (!m_boardWin.isNull() && board.cacheKey() == m_board.cacheKey() && m_size == QSize(w, h)
        && fit.cx == m_fit.cx && fit.cy == m_fit.cy && fit.cw == m_fit.cw && fit.ch == m_fit.ch
        && fit.scale == m_fit.scale) {
        damage(rect());
        return;
    }
    m_board = board;
    m_fit = fit;
    m_size = QSize(w, h);
    build(Qt::FastTransformation);
    m_settle.start();
    damage(rect());
}

void BoardCanvas::smoothBoard()
{
    m_settle.stop();
    if (m_board.isNull() || m_smooth)
        return;
    build(Qt::SmoothTransformation);
    damage(rect());
}

void BoardCanvas::build(Qt::TransformationMode mode)
{
    // The whole picture at window scale, so a ring capture near the edge still finds board.
    // The crop's origin lands on a whole pixel, and the scaled picture reaches at least to the
    // canvas's last row and column (the exact real size can fall a fraction short).
    const BoardMapping mapping = m_fit.mapping();
    m_origin = QPoint(static_cast<int>(std::lround(mapping.toWindowLength(m_fit.cx))),
                      static_cast<int>(std::lround(mapping.toWindowLength(m_fit.cy))));
    const int tw = std::max(static_cast<int>(std::ceil(mapping.toWindowLength(m_board.width()))),
                            m_origin.x() + m_size.width());
    const int th = std::max(static_cast<int>(std::ceil(mapping.toWindowLength(m_board.height()))),
                            m_origin.y() + m_size.height());
    m_boardWin = m_board.scaled(tw, th, Qt::IgnoreAspectRatio, mode).convertToFormat(QImage::Format_RGB32);
    m_smooth = mode == Qt::SmoothTransformation;
}

QImage BoardCanvas::capture(const QRect& windowRect) const
{
    if (m_boardWin.isNull() || windowRect.isEmpty())
        return {};
    return m_boardWin.copy(windowRect.translated(m_origin));
}

QImage BoardCanvas::backdrop() const
{
    return capture(QRect(QPoint(0, 0), m_size));
}

void BoardCanvas::setThumbnail(int index, const QImage& pict, QPoint topLeft)
{
    if (index < 0)
        return;
    if (index >= m_thumbs.size())
        m_thumbs.resize(index + 1);
    Thumb& t = m_thumbs[index];
    // The recount stamps every found thumbnail on every move: only a change repaints.
    if (t.shown && t.pos == topLeft && t.pict.cacheKey() == pict.cacheKey())
        return;
    if (t.shown)
        damage(t.rect());
    t.pict = pict;
    t.pos = topLeft;
    t.shown = !pict.isNull();
    if (t.shown)
        damage(t.rect());
}

void BoardCanvas::removeThumbnail(int index)
{
    if (index < 0 || index >= m_thumbs.size() || !m_thumbs[index].shown)
        return;
    damage(m_thumbs[index].rect());
    m_thumbs[index] = {};
}

void BoardCanvas::clearThumbnails()
{
    for (int i = 0; i < m_thumbs.size(); ++i)
        removeThumbnail(i);
}

bool BoardCanvas::thumbnailShown(int index) const
{
    return index >= 0 && index < m_thumbs.size() && m_thumbs[index].shown;
}

QPoint BoardCanvas::thumbnailPos(int index) const
{
    return thumbnailShown(index) ? m_thumbs[index].pos : QPoint();
}

QRect BoardCanvas::readoutRect() const
{
    const int h = QFontMetrics(font()).height();
    return {100, 100 - h, 300, h + 5};
}

void BoardCanvas::setReadout(const QString& text)
{
    if (!m_readout.isEmpty())
        damage(readoutRect());
    m_readout = text;
    if (!m_readout.isEmpty())
        damage(readoutRect());
}

void BoardCanvas::damage(const QRect& r)
{
    const QRect clipped = r.intersected(rect());
    if (clipped.isEmpty())
        return;
    ++m_log.calls;
    m_log.area += qint64(clipped.width()) * clipped.height();
    m_log.region += clipped;
    update(clipped);
}

void BoardCanvas::paintEvent(QPaintEvent* event)
{
    QPainter p(this);
    const TLoupe* loupe = m_owner ? m_owner->myLoupe.get() : nullptr;
    TVignette* vignette = GameGlobals::MyVignette.get();
    for (const QRect& r : event->region()) {
        p.setClipRect(r);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        // Under the loupe the board would only be painted over.
        if (!loupe || !loupe->hidesBoard(p, r)) {
            if (m_boardWin.isNull())
                p.fillRect(r, Qt::black);
            else
                p.drawImage(r.topLeft(), m_boardWin, r.translated(m_origin));
        }
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
        if (loupe)
            loupe->paint(p, r);
        for (const Thumb& t : std::as_const(m_thumbs)) {
            if (t.shown && t.rect().intersects(r))
                p.drawImage(t.pos, t.pict);
        }
        if (vignette)
            vignette->paintOnBoard(p, r);
        if (!m_readout.isEmpty() && readoutRect().intersects(r)) {
            p.fillRect(readoutRect(), Qt::white);
            p.setPen(Qt::black);
            p.drawText(QPoint(100, 100), m_readout);
        }
    }
}

// A press goes to the canvas's handler first; one it declines goes on to the window's own.
// Moves with no button are plain moves, moves after a grab are drags, and the release after a
// grab ends it.
void BoardCanvas::mousePressEvent(QMouseEvent* event)
{
    if (!m_owner)
        return;
    // Another button pressed during a drag belongs to that drag: taken as a new press it would
    // drop the grab, and the release would never end the drag nor save its place. A press with
    // no other button down starts afresh, even if the release of a drag got lost.
    if (m_grabbed && (event->buttons() & ~event->button()) != Qt::NoButton)
        return;
    const QPoint pt = event->position().toPoint();
    m_grabbed = m_owner->Cnvs_MouseDown(pt.x(), pt.y());
    if (!m_grabbed)
        m_owner->Event_MouseDown(pt.x(), pt.y());
}

void BoardCanvas::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_owner)
        return;
    const QPoint pt = event->position().toPoint();
    if (event->buttons() == Qt::NoButton)
        m_owner->Cnvs_MouseMove(pt.x(), pt.y());
    else if (m_grabbed)
        m_owner->Cnvs_MouseDrag(pt.x(), pt.y());
}

void BoardCanvas::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_owner || !m_grabbed || event->buttons() != Qt::NoButton)
        return;
    m_grabbed = false;
    const QPoint pt = event->position().toPoint();
    m_owner->Cnvs_MouseUp(pt.x(), pt.y());
}

// The second click of a double click has already come as a press; the double-click event after
// it is not a click of its own.
void BoardCanvas::mouseDoubleClickEvent(QMouseEvent* event)
{
    event->accept();
}
