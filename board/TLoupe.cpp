/*
 * Implements the magnifier as one board layer. It shows an enlarged capture, anything painted over
 * it through paintContent, and then a circular frame, all inside a single square. Draw, DrawR,
 * paintContent and clearFromBoard only change state and call show or damage, which ask the board
 * to repaint the square's old and new places. paint then either draws the layers one by one, or
 * copies a cached composition. That cache is built from a column/row map that reproduces the
 * painter's own scaling of the capture. m_stale and the cached sizes decide when the frames, the
 * map or the composition must be rebuilt.
 */
#include "board/TLoupe.h"

#include "board/GameGlobals.h"

#include <QPaintEngine>
#include <QPainter>
#include <cmath>
#include <cstring>

namespace {

// frameSide is the size at which each frame is drawn before it is scaled to the loupe; captureSide
// is the size of the capture's top-left square that gets enlarged.
constexpr int frameSide = 512;
constexpr int captureSide = 128;

// Opaque colour outside a circle inset 2 pixels, transparent inside.
QImage makeFrame(const QColor& colour)
{
    QImage img(frameSide, frameSide, QImage::Format_ARGB32_Premultiplied);
    img.fill(colour);
    QPainter p(&img);
    // Clear mode makes every pixel the ellipse covers transparent, whatever the brush colour, so
    // the colour survives only outside the circle.
    p.setCompositionMode(QPainter::CompositionMode_Clear);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    p.drawEllipse(QRect(2, 2, frameSide - 4, frameSide - 4));
    return img;
}

} // namespace

void TLoupe::Create()
{
    Monture = makeFrame(Qt::black);
    MontureR = makeFrame(QColor(255, 0, 0));
    // An empty size makes frame() rescale the new frames on its next call.
    m_frameSize = {};
    m_stale = true;
    ActualWidth = GameGlobals::LoupeWidth;
    ActualHeight = GameGlobals::LoupeHeight;
    // Without a board the loupe keeps its previous place.
    if (const BoardView* board = m_board.get()) {
        XPos = board->loupePlace().x();
        YPos = board->loupePlace().y();
    }
}

const QImage& TLoupe::frame(bool red) const
{
    // The size is at least 1 × 1, so scaling is never asked for an empty size before the size is
    // set.
    const QSize size(std::max(1, ActualWidth), std::max(1, ActualHeight));
    if (m_frameSize != size) {
        // Scaled once per loupe size, not on every draw.
        m_frames[0] = Monture.isNull() ? QImage() : Monture.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        m_frames[1] = MontureR.isNull() ? QImage() : MontureR.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        m_frameSize = size;
    }
    // Index 0 holds the black frame and index 1 the red one.
    return m_frames[red ? 1 : 0];
}

void TLoupe::Draw(const QImage& pict)
{
    // A new capture drops whatever paintContent drew over the previous one and goes back to the
    // black frame.
    m_source = pict;
    m_hasContent = false;
    m_red = false;
    show();
}

void TLoupe::DrawR(const QImage& pict)
{
    Q_UNUSED(pict);
    // Every move over a character asks for the red frame again; only a change repaints.
    if (m_red && m_shown && m_onBoard == rect())
        return;
    m_red = true;
    show();
}

bool TLoupe::IsCursorInside(int x, int y) const
{
    // The comparisons are strict, so a cursor exactly on the border, such as x == XPos, counts as
    // outside.
    return XPos < x && x < XPos + ActualWidth && YPos < y && y < YPos + ActualHeight;
}

void TLoupe::paintContent(const std::function<void(QPainter&)>& paint)
{
    // The buffer is kept between reveals; a fresh one would cost its page faults every time.
    const QSize size(std::max(1, ActualWidth), std::max(1, ActualHeight));
    // A new size reallocates the buffer, so the old content is dropped with it.
    if (m_content.size() != size) {
        m_content = QImage(size, QImage::Format_ARGB32_Premultiplied);
        m_hasContent = false;
    }
    if (!m_hasContent) {
        m_content.fill(Qt::transparent);
        m_hasContent = true;
    }
    {
        QPainter p(&m_content);
        // Shifting by the loupe's place lets the caller paint in window coordinates while the
        // buffer's origin stays at the square's top-left.
        p.translate(-XPos, -YPos);
        paint(p);
    }
    // show also marks the cache stale, so the next compose includes this content.
    show();
}

void TLoupe::clearFromBoard()
{
    // Only the place where the loupe was last shown needs repainting. m_stale makes the next
    // showing rebuild the cache.
    if (m_shown)
        damage(m_onBoard);
    m_shown = false;
    m_red = false;
    m_source = QImage();
    m_hasContent = false;
    m_stale = true;
}

void TLoupe::show()
{
    m_stale = true;
    // A square that moved is repainted both at its old place and at its new one.
    if (m_shown && m_onBoard != rect())
        damage(m_onBoard);
    m_shown = true;
    m_onBoard = rect();
    damage(m_onBoard);
}

void TLoupe::damage(const QRect& r) const
{
    if (BoardView* board = m_board.get())
        board->damage(r);
}

void TLoupe::paintLayers(QPainter& p, const QRect& clip) const
{
    const QRect r = rect();
    if (!m_shown || !r.intersects(clip))
        return;
    if (!m_source.isNull())
        p.drawImage(r, m_source, QRect(0, 0, captureSide, captureSide));
    if (m_hasContent)
        p.drawImage(r.topLeft(), m_content);
    const QImage& f = frame(m_red);
    if (!f.isNull())
        p.drawImage(r.topLeft(), f);
}

bool TLoupe::composable(const QPainter& p) const
{
    // The cache holds the picture at one loupe pixel per device pixel over an opaque capture;
    // anything else is drawn layer by layer.
    if (!m_shown || ActualWidth < 1 || ActualHeight < 1 || m_source.format() != QImage::Format_RGB32
        || m_source.width() < captureSide || m_source.height() < captureSide)
        return false;
    // Content painted at another size would not line up with the composed square.
    if (m_hasContent && m_content.size() != rect().size())
        return false;
    const QPaintEngine* engine = p.paintEngine();
    // Only a raster engine on a device at least 24 bits deep takes the cached RGB32 pixels; any
    // other device is drawn layer by layer.
    if (!engine || engine->type() != QPaintEngine::Raster || !p.device() || p.device()->depth() < 24)
        return false;
    const QTransform t = p.deviceTransform();
    // Only a whole-pixel translation keeps one loupe pixel on one device pixel. A scale, a
    // rotation or a fractional offset falls back to layers.
    if (t.type() > QTransform::TxTranslate || t.dx() != std::round(t.dx()) || t.dy() != std::round(t.dy()))
        return false;
    // Partial opacity or smooth scaling would blend the pixels in a way the plain copy in compose
    // cannot reproduce.
    if (p.opacity() != 1.0 || p.testRenderHint(QPainter::SmoothPixmapTransform))
        return false;
    return enlargementMap();
}

bool TLoupe::enlargementMap() const
{
    const QSize size(ActualWidth, ActualHeight);
    // The map is built once per size. Because m_mapSize is set even when building fails, a failure
    // is remembered as an empty map.
    if (m_mapSize == size)
        return !m_fromColumn.isEmpty();
    m_mapSize = size;
    m_fromColumn.clear();
    m_fromRow.clear();
    // Each capture pixel carries its own column and row; the painter's enlargement of it shows
    // which it picks for every loupe pixel.
    QImage index(captureSide, captureSide, QImage::Format_RGB32);
    // Red carries the column and green the row; both stay below 128, so each fits in one channel.
    for (int y = 0; y < captureSide; ++y) {
        auto* line = reinterpret_cast<QRgb*>(index.scanLine(y));
        for (int x = 0; x < captureSide; ++x)
            line[x] = qRgb(x, y, 0);
    }
    QImage picked(size, QImage::Format_RGB32);
    {
        QPainter q(&picked);
        // Source mode writes the index pixels without blending them with what is underneath.
        q.setCompositionMode(QPainter::CompositionMode_Source);
        q.drawImage(QRect(QPoint(0, 0), size), index, QRect(0, 0, captureSide, captureSide));
    }
    QList<int> columns(size.width());
    QList<int> rows(size.height());
    for (int x = 0; x < size.width(); ++x)
        columns[x] = qRed(picked.pixel(x, 0));
    for (int y = 0; y < size.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(picked.constScanLine(y));
        rows[y] = qGreen(line[0]);
        for (int x = 0; x < size.width(); ++x) {
            // Every pixel must carry its column's x and its row's y. A pixel that mixes
            // neighbours, as a smoothing scaler would make, rejects the map for this size.
            if (qRed(line[x]) != columns[x] || qGreen(line[x]) != rows[y])
                return false;
        }
    }
    m_fromColumn = std::move(columns);
    m_fromRow = std::move(rows);
    return true;
}

void TLoupe::compose() const
{
    const QSize size = rect().size();
    // The composition is rebuilt only when it is stale or the square has changed size.
    if (!m_stale && m_composed.size() == size)
        return;
    if (m_composed.size() != size)
        m_composed = QImage(size, QImage::Format_RGB32);
    const int w = size.width();
    const auto rowBytes = static_cast<size_t>(w) * sizeof(QRgb);
    for (int y = 0; y < size.height(); ++y) {
        auto* out = reinterpret_cast<QRgb*>(m_composed.scanLine(y));
        // Enlarged rows repeat: at 350 loupe rows for 128 capture rows, each capture row fills two
        // or three loupe rows, so most rows are a copy of the row above.
        if (y > 0 && m_fromRow[y] == m_fromRow[y - 1]) {
            std::memcpy(out, m_composed.constScanLine(y - 1), rowBytes);
            continue;
        }
        // composable has already checked that the source is RGB32 and at least 128 × 128, so every
        // index in the map lies inside it.
        const auto* in = reinterpret_cast<const QRgb*>(m_source.constScanLine(m_fromRow[y]));
        for (int x = 0; x < w; ++x)
            out[x] = in[m_fromColumn[x]];
    }
    // The content and then the frame go over the enlargement, in the same order paintLayers uses.
    QPainter q(&m_composed);
    if (m_hasContent)
        q.drawImage(0, 0, m_content);
    const QImage& f = frame(m_red);
    if (!f.isNull())
        q.drawImage(0, 0, f);
    m_stale = false;
}

bool TLoupe::hidesBoard(const QPainter& p, const QRect& clip) const
{
    // The composed image covers only rect, so the whole clip must lie inside it.
    return rect().contains(clip) && composable(p);
}

void TLoupe::paint(QPainter& p, const QRect& clip) const
{
    const QRect r = rect();
    if (!m_shown || !r.intersects(clip))
        return;
    // Only source-over takes the cached composition; any other composition mode is drawn layer by
    // layer.
    if (p.compositionMode() != QPainter::CompositionMode_SourceOver || !composable(p)) {
        paintLayers(p, clip);
        return;
    }
    compose();
    const QRect part = r.intersected(clip);
    // Only the clipped part is copied, read from the cache at its offset within the square.
    p.drawImage(part.topLeft(), m_composed, part.translated(-r.topLeft()));
}
