#include "board/TVignette.h"

#include "board/GameGlobals.h"
#include "common/UILanguage.h"
#include "platform/Conversions.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cstring>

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

bool showsAllFound(int found, int total)
{
    return found == total;
}

// Copies a rectangle between two images of the same size and format, row by row.
void copyRect(const QImage& from, QImage& to, const QRect& area)
{
    const QRect r = area.intersected(to.rect());
    if (r.isEmpty())
        return;
    const int depth = to.depth() / 8;
    const auto bytes = static_cast<size_t>(r.width() * depth);
    for (int y = r.top(); y <= r.bottom(); ++y)
        std::memcpy(to.scanLine(y) + r.left() * depth, from.constScanLine(y) + r.left() * depth, bytes);
}

} // namespace

void TVignette::setIcons(const QImage& icon, const QImage& allFound)
{
    m_icon = icon;
    m_allFound = allFound;
    ++m_generation;
    if (!Pict.isNull())
        buildLayers();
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
    buildLayers();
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

QRect TVignette::textBand() const
{
    return {20 + IconHeight, 0, Width - 20 - IconHeight, Height};
}

QRect TVignette::barRect() const
{
    return {20, IconHeight + 24, Width - 40, 10};
}

void TVignette::buildLayers()
{
    // Pict's alpha is the box's shape, whatever a score drew into it since Create.
    for (int i = 0; i < 2; ++i) {
        m_layers[i] = Pict.copy();
        QPainter p(&m_layers[i]);
        p.setCompositionMode(QPainter::CompositionMode_SourceAtop);
        p.fillRect(m_layers[i].rect(), scoreBox);
        drawIcon(p, i == 1 ? m_allFound : m_icon, QRect(20, 14, IconHeight, IconHeight));
    }
    m_layersGeneration = m_generation;
    // The first text drawn in a font rasterises its glyphs, which takes several frames; do it
    // now, not on the first score of a game.
    QImage scratch = m_layers[0].copy();
    QPainter p(&scratch);
    p.setFont(m_font);
    p.setPen(Qt::white);
    using namespace GameGlobals;
    p.drawText(QPointF(XStart, Height / 2.0),
               StrYouDiscovered + QStringLiteral("0123456789") + StrPictureNoun + QStringLiteral("s.er"));
    p.drawText(QPointF(XStart, Height / 2.0), StrThereAreStill + StrToDiscover + StrAllDiscovered);
}

void TVignette::render()
{
    if (m_wanted.generation != m_generation || m_wanted == m_drawn || Pict.isNull())
        return;
    if (m_layersGeneration != m_generation || m_layers[0].size() != Pict.size())
        buildLayers();
    const int found = m_wanted.found;
    const int total = m_wanted.total;
    const bool allFound = showsAllFound(found, total);
    const QImage& layer = m_layers[allFound ? 1 : 0];
    // The same box and icon as last time: only the texts and the bar are new.
    const bool sameIcon =
        m_drawn.generation == m_generation && showsAllFound(m_drawn.found, m_drawn.total) == allFound;
    copyRect(layer, Pict, sameIcon ? textBand() : Pict.rect());
    m_drawn = m_wanted;
    const QFontMetricsF fm(m_font);
    QPainter p(&Pict);
    p.setFont(m_font);
    p.setPen(Qt::white);
    // Text over the opaque box: drawn over it is the same as drawn atop it, and many times
    // faster. A line wider than the box's margin could reach a rounded corner, so it keeps to
    // the box's shape.
    const double room = Width - 20 - XStart;
    auto line = [&](const QString& text, double baseline) {
        p.setCompositionMode(fm.horizontalAdvance(text) <= room ? QPainter::CompositionMode_SourceOver
                                                                : QPainter::CompositionMode_SourceAtop);
        p.drawText(QPointF(XStart, baseline), text);
    };
    const QString first = firstLine(found, m_wanted.langage);
    if (!first.isEmpty())
        line(first, YStart + fm.ascent());
    line(secondLine(found, total), YStart + fm.ascent() + fm.height());
    p.setCompositionMode(QPainter::CompositionMode_SourceAtop);
    const int bar = Width - 40;
    p.fillRect(barRect(), Qt::white);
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
    const bool onlyTexts = m_onBoard && now == m_boardRect && m_shownKey.generation == showing.generation &&
                           showsAllFound(m_shownKey.found, m_shownKey.total) == showsAllFound(showing.found, showing.total);
    if (m_onBoard && now != m_boardRect)
        damage(m_boardRect);
    m_onBoard = true;
    m_boardRect = now;
    m_shownKey = showing;
    if (onlyTexts) {
        damage(textBand().translated(now.topLeft()));
        damage(barRect().translated(now.topLeft()));
    } else {
        damage(now);
    }
}

void TVignette::takeOffBoard()
{
    if (!m_onBoard)
        return;
    m_onBoard = false;
    damage(m_boardRect);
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
    if (BoardView* board = m_board.get())
        board->damage(r);
}

void TVignette::paintOnBoard(QPainter& p, const QRect& clip)
{
    if (!isOnBoard() || Pict.isNull() || !rect().intersects(clip))
        return;
    render();
    p.drawImage(QPoint(VignettePosX, VignettePosY), Pict);
}
