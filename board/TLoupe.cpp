#include "board/TLoupe.h"

#include "board/BoardCanvas.h"
#include "board/GameGlobals.h"
#include "board/MW.h"

#include <QPainter>

namespace {

constexpr int frameSide = 512;
constexpr int captureSide = 128;

// Opaque colour outside a circle inset 2 pixels, transparent inside.
QImage makeFrame(const QColor& colour)
{
    QImage img(frameSide, frameSide, QImage::Format_ARGB32_Premultiplied);
    img.fill(colour);
    QPainter p(&img);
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
    m_frameSize = {};
    ActualWidth = GameGlobals::LoupeWidth;
    ActualHeight = GameGlobals::LoupeHeight;
    if (MW* w = MW::instanceIfExists()) {
        XPos = w->Xpos;
        YPos = w->YPos;
    }
}

const QImage& TLoupe::frame(bool red) const
{
    const QSize size(std::max(1, ActualWidth), std::max(1, ActualHeight));
    if (m_frameSize != size) {
        // Scaled once per loupe size, not on every draw.
        m_frames[0] = Monture.isNull() ? QImage() : Monture.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        m_frames[1] = MontureR.isNull() ? QImage() : MontureR.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        m_frameSize = size;
    }
    return m_frames[red ? 1 : 0];
}

void TLoupe::Draw(const QImage& pict)
{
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
    return XPos < x && x < XPos + ActualWidth && YPos < y && y < YPos + ActualHeight;
}

void TLoupe::paintContent(const std::function<void(QPainter&)>& paint)
{
    // The buffer is kept between reveals; a fresh one would cost its page faults every time.
    const QSize size(std::max(1, ActualWidth), std::max(1, ActualHeight));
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
        p.translate(-XPos, -YPos);
        paint(p);
    }
    show();
}

void TLoupe::clearFromBoard()
{
    if (m_shown)
        damage(m_onBoard);
    m_shown = false;
    m_red = false;
    m_source = QImage();
    m_hasContent = false;
}

void TLoupe::show()
{
    if (m_shown && m_onBoard != rect())
        damage(m_onBoard);
    m_shown = true;
    m_onBoard = rect();
    damage(m_onBoard);
}

void TLoupe::damage(const QRect& r) const
{
    if (MW* w = MW::instanceIfExists(); w && w->Cnvs)
        w->Cnvs->damage(r);
}

void TLoupe::paint(QPainter& p, const QRect& clip) const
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
