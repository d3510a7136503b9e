#include "board/TVignette.h"

#include "board/BoardCanvas.h"
#include "board/GameGlobals.h"
#include "board/MW.h"
#include "common/UILanguage.h"
#include "platform/Conversions.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

namespace {

constexpr int iconSource = 128;
const QColor scoreBox(0x11, 0x3C, 0x1C);

QPainterPath roundedBox(int w, int h)
{
    QPainterPath path;
    path.addRoundedRect(QRectF(0, 0, w, h), 20, 20);
    return path;
}

void drawIcon(QPainter& p, const QImage& icon, const QRect& target)
{
    if (!icon.isNull())
        p.drawImage(target, icon, QRect(0, 0, iconSource, iconSource));
}

} // namespace

void TVignette::setIcons(const QImage& icon, const QImage& allFound)
{
    m_icon = icon;
    m_allFound = allFound;
    ++m_generation;
}

QFont TVignette::font() const
{
    QFont f(QStringLiteral("Arial"));
    f.setBold(true);
    f.setItalic(true);
    // Sizes are 72-dpi points, that is pixels; the first Create at start-up has size 0.
    f.setPixelSize(std::max(1, GameGlobals::VignetteTextSize));
    return f;
}

void TVignette::Create()
{
    using namespace GameGlobals;
    IconHeight = std::max(0, VignetteIconHeight);
    m_font = font();
    const QFont& f = m_font;
    const QFontMetricsF fm(f);
    const double widest = std::max(fm.horizontalAdvance(StrYouDiscovered + QStringLiteral("100") + StrPictureNoun +
                                                        QStringLiteral("er.")),
                                   fm.horizontalAdvance(StrAllDiscovered));
    const int tw = platform::toInt(widest);
    Width = 20 + IconHeight + 10 + tw + 20;
    Height = 14 + IconHeight + 10 + 10 + 20;

    Pict = QImage(Width, Height, QImage::Format_ARGB32_Premultiplied);
    Pict.fill(Qt::transparent);
    {
        QPainter p(&Pict);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillPath(roundedBox(Width, Height), Qt::black);
        // Everything else lands inside the box only: its corners stay transparent.
        p.setCompositionMode(QPainter::CompositionMode_SourceAtop);
        p.setRenderHint(QPainter::Antialiasing, false);
        drawIcon(p, m_icon, QRect(20, 14, 64, 64));
        p.setFont(f);
        p.setPen(Qt::white);
        XStart = 20 + IconHeight + 10;
        YStart = platform::toInt((IconHeight - 2.0 * fm.height()) / 2.0 + 14.0);
        p.drawText(QPointF(XStart, YStart + fm.ascent()),
                   StrYouDiscovered + QStringLiteral("100") + StrPictureNoun);
        p.drawText(QPointF(XStart, YStart + fm.ascent() + fm.height()), StrAllDiscovered);
        p.fillRect(QRect(20, IconHeight + 24, Width - 40, 10), Qt::white);
        p.fillRect(QRect(20, IconHeight + 24, platform::toInt((Width - 40) / 5.0), 10), QColor(255, 0, 0));
    }
    VignettePosX = VignetteX;
    VignettePosY = VignetteY;
    ++m_generation;
    m_drawn = {};
    m_wanted = {};
    // Once a score was shown, the rebuilt box (a new language, a new fit) shows that score
    // again rather than the sample with its count of 100 and its congratulations.
    if (m_scored)
        m_wanted = {m_generation, LastNbrDec, LastNbrTotal, Langage};
    if (m_onBoard)
        placeChanged();
}

QString TVignette::firstLine(int found, int langage)
{
    using namespace GameGlobals;
    if (found <= 0)
        return {};
    QString ending;
    if (found == 1)
        ending = StrPictureNoun + QStringLiteral(".");
    else if (langage == 0 || langage == 1)
        ending = StrPictureNoun + QStringLiteral("s.");
    else if (langage == 2)
        ending = StrPictureNoun + QStringLiteral("er.");
    return StrYouDiscovered + QString::number(found) + ending;
}

QString TVignette::secondLine(int found, int total)
{
    using namespace GameGlobals;
    if (found == total)
        return StrAllDiscovered;
    return StrThereAreStill + QString::number(total - found) + StrToDiscover;
}

const QImage& TVignette::picture()
{
    render();
    return Pict;
}

void TVignette::render()
{
    if (m_wanted.generation != m_generation || m_wanted == m_drawn || Pict.isNull())
        return;
    m_drawn = m_wanted;
    const int found = m_wanted.found;
    const int total = m_wanted.total;
    const QFont& f = m_font;
    const QFontMetricsF fm(f);
    QPainter p(&Pict);
    // The box's shape (its alpha) stays as Create made it.
    p.setCompositionMode(QPainter::CompositionMode_SourceAtop);
    p.fillRect(Pict.rect(), scoreBox);
    drawIcon(p, found == total ? m_allFound : m_icon, QRect(20, 14, IconHeight, IconHeight));
    p.setFont(f);
    p.setPen(Qt::white);
    const QString first = firstLine(found, m_wanted.langage);
    if (!first.isEmpty())
        p.drawText(QPointF(XStart, YStart + fm.ascent()), first);
    p.drawText(QPointF(XStart, YStart + fm.ascent() + fm.height()), secondLine(found, total));
    const int bar = Width - 40;
    p.fillRect(QRect(20, IconHeight + 24, bar, 10), Qt::white);
    // All found (none to find included) fills the bar; otherwise its share, never past the end.
    int red = bar;
    if (found != total && total > 0)
        red = std::clamp(platform::toInt(static_cast<double>(qint64(found) * bar) / total), 0, std::max(0, bar));
    p.fillRect(QRect(20, IconHeight + 24, red, 10), QColor(255, 0, 0));
}

void TVignette::ShowScore(int found, int total)
{
    LastNbrDec = found;
    LastNbrTotal = total;
    m_scored = true;
    m_wanted = {m_generation, found, total, Langage};
    if (GameGlobals::ShowResults)
        putOnBoard();
    GameGlobals::VignetteX = VignettePosX;
    GameGlobals::VignetteY = VignettePosY;
}

void TVignette::ShowLastScore()
{
    ShowScore(LastNbrDec, LastNbrTotal);
}

bool TVignette::IsCursorInside(int x, int y) const
{
    return VignettePosX < x && x < VignettePosX + Width && VignettePosY < y && y < VignettePosY + Height;
}

bool TVignette::grabsAt(int x, int y) const
{
    return GameGlobals::ShowResults && IsCursorInside(x, y);
}

bool TVignette::isOnBoard() const
{
    return m_onBoard && GameGlobals::ShowResults;
}

void TVignette::putOnBoard()
{
    const QRect now = rect();
    const Key showing = m_wanted.generation == m_generation ? m_wanted : m_drawn;
    if (m_onBoard && now == m_boardRect && m_shownKey == showing)
        return;
    if (m_onBoard && now != m_boardRect)
        damage(m_boardRect);
    m_onBoard = true;
    m_boardRect = now;
    m_shownKey = showing;
    damage(now);
}

void TVignette::placeChanged()
{
    if (m_onBoard) {
        damage(m_boardRect);
        m_boardRect = rect();
        damage(m_boardRect);
    }
}

void TVignette::damage(const QRect& r) const
{
    if (MW* w = MW::instanceIfExists(); w && w->Cnvs)
        w->Cnvs->damage(r);
}

void TVignette::paintOnBoard(QPainter& p, const QRect& clip)
{
    if (!isOnBoard() || Pict.isNull() || !rect().intersects(clip))
        return;
    render();
    p.drawImage(QPoint(VignettePosX, VignettePosY), Pict);
}
